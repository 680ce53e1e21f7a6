#include "engine/input/InputConfig.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/LoadError.h"

namespace engine {

namespace {

using nlohmann::json;

struct Failure {
    std::string pointer;
    std::string message;
};

std::string Pointer(std::string_view base, std::string_view token) {
    return json_pointer::Join(base, token);
}

std::string TypeName(const json& value) {
    return value.type_name();
}

void ReadBindings(const json& list, const std::string& at, std::vector<InputBinding>& out) {
    if (!list.is_array()) {
        throw Failure{at, "expected an array of key or mouse button names, got " + TypeName(list)};
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& item = list[i];
        const std::string itemAt = Pointer(at, std::to_string(i));
        if (!item.is_string()) {
            throw Failure{itemAt, "expected a key or mouse button name, got " + TypeName(item)};
        }
        const auto& name = item.get_ref<const std::string&>();
        if (auto key = KeyCodeFromName(name)) {
            out.push_back(InputBinding::Of(*key));
        } else if (auto button = MouseButtonFromName(name)) {
            out.push_back(InputBinding::Of(*button));
        } else {
            throw Failure{itemAt, fmt::format("unknown key or mouse button \"{}\"", name)};
        }
    }
}

float ReadNumber(const json& value, const std::string& at, float min) {
    if (!value.is_number()) {
        throw Failure{at, "expected a number, got " + TypeName(value)};
    }
    const double v = value.get<double>();
    if (!(v >= min) || v > 1e9) {
        throw Failure{at, fmt::format("expected a number from {} to 1e9, got {}", min, v)};
    }
    return static_cast<float>(v);
}

bool ReadBool(const json& value, const std::string& at) {
    if (!value.is_boolean()) {
        throw Failure{at, "expected true or false, got " + TypeName(value)};
    }
    return value.get<bool>();
}

InputDefinition ReadInput(const std::string& name, const json& body, const std::string& at) {
    if (!body.is_object()) {
        throw Failure{at, "expected an object describing the input, got " + TypeName(body)};
    }
    InputDefinition def;
    def.name = name;
    bool minSet = false;
    for (const auto& [field, value] : body.items()) {
        const std::string fieldAt = Pointer(at, field);
        if (field == "positive") {
            ReadBindings(value, fieldAt, def.positive);
        } else if (field == "negative") {
            ReadBindings(value, fieldAt, def.negative);
        } else if (field == "mouse") {
            const std::string text = value.is_string() ? value.get<std::string>() : "";
            if (text == "X") {
                def.mouse = MouseAxis::X;
            } else if (text == "Y") {
                def.mouse = MouseAxis::Y;
            } else if (text == "Wheel") {
                def.mouse = MouseAxis::Wheel;
            } else {
                throw Failure{fieldAt, "expected \"X\", \"Y\" or \"Wheel\", got " + value.dump()};
            }
        } else if (field == "sensitivity") {
            def.sensitivity = ReadNumber(value, fieldAt, 0.0f);
        } else if (field == "gravity") {
            def.gravity = ReadNumber(value, fieldAt, 0.0f);
        } else if (field == "dead") {
            def.dead = ReadNumber(value, fieldAt, 0.0f);
        } else if (field == "snap") {
            def.snap = ReadBool(value, fieldAt);
        } else if (field == "invert") {
            def.invert = ReadBool(value, fieldAt);
        } else if (field == "min") {
            def.min = ReadNumber(value, fieldAt, -1e9f);
            minSet = true;
        } else if (field == "max") {
            def.max = ReadNumber(value, fieldAt, -1e9f);
        } else {
            throw Failure{fieldAt,
                          fmt::format("unknown field \"{}\" (expected positive, negative, mouse, "
                                      "sensitivity, gravity, dead, snap, invert, min or max)",
                                      field)};
        }
    }
    const bool hasButtons = !def.positive.empty() || !def.negative.empty();
    if (hasButtons == (def.mouse != MouseAxis::None)) {
        throw Failure{at,
                      "expected either key or mouse button bindings (\"positive\", "
                      "\"negative\") or a mouse axis (\"mouse\"), not both or neither"};
    }
    if (!(def.min < def.max)) {
        throw Failure{Pointer(at, minSet ? "min" : "max"),
                      fmt::format("expected min below max, got {} and {}", def.min, def.max)};
    }
    return def;
}

InputConfig ReadConfig(const json& root) {
    if (!root.is_object()) {
        throw Failure{"", "expected an object with \"inputs\", got " + TypeName(root)};
    }
    for (const auto& [field, value] : root.items()) {
        if (field != "inputs") {
            throw Failure{Pointer("", field), fmt::format("unknown field \"{}\"", field)};
        }
    }
    auto inputs = root.find("inputs");
    if (inputs == root.end()) {
        throw Failure{"", "missing \"inputs\""};
    }
    if (!inputs->is_object()) {
        throw Failure{"/inputs", "expected an object of named inputs, got " + TypeName(*inputs)};
    }
    InputConfig config;
    for (const auto& [name, body] : inputs->items()) {
        const std::string at = Pointer("/inputs", name);
        if (name.empty()) {
            throw Failure{at, "an input needs a name"};
        }
        config.inputs.push_back(ReadInput(name, body, at));
    }
    return config;
}

}  // namespace

std::string InputConfigError::ToString() const {
    return fmt::format("{}: {}: {}", file, pointer.empty() ? "/" : pointer, message);
}

std::optional<InputConfig> ParseInputConfig(std::string_view text, std::string_view file,
                                            InputConfigError& error) {
    error = {std::string(file), "", ""};
    json root;
    try {
        root = json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const json::parse_error& e) {
        error.message = fmt::format("not valid JSON (at byte {}): {}", e.byte, e.what());
        return std::nullopt;
    }
    try {
        return ReadConfig(root);
    } catch (const Failure& f) {
        error.pointer = f.pointer;
        error.message = f.message;
        return std::nullopt;
    }
}

std::optional<InputConfig> LoadInputConfig(const std::string& path, InputConfigError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = {path, "", "cannot open the file"};
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = {path, "", "cannot read the file"};
        return std::nullopt;
    }
    return ParseInputConfig(text.str(), path, error);
}

std::string DefaultInputConfigPath() {
    return std::string(RS_ASSETS_DIR) + "/config/input.json";
}

}  // namespace engine
