/*
 * Turns the JSON text of the named inputs into an InputConfig and converts single bindings to and
 * from their names. LoadInputConfig and the asset loader each fetch the text their own way and
 * hand it to ParseInputConfig, where a ConfigReader walks the document from the root through the
 * inputs and their fields to the binding names. The reader stops at the first problem, notes it in
 * the caller's LoadError and passes false straight up, so a caller gets either a complete config
 * or none.
 */
#include "engine/input/InputConfig.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/assets/Assets.h"
#include "engine/core/LoadError.h"

namespace engine {

namespace {

using nlohmann::json;

// Controller button names in the KeyCode tables carry this prefix already, axis names do not:
// BindingName adds it to an axis and BindingFromName strips it again.
constexpr std::string_view kPadPrefix = "Pad";

std::string Pointer(std::string_view base, std::string_view token) {
    return json_pointer::Join(base, token);
}

std::string TypeName(const json& value) {
    return value.type_name();
}

// Reads one document; the first problem is kept in `error` and every step after it stops.
class ConfigReader {
public:
    explicit ConfigReader(LoadError& error) : _error(error) {}

    // Returns false so that a check can end in one return statement. The file name in the error
    // stays as ParseInputConfig set it.
    bool Fail(std::string pointer, std::string message) {
        _error.pointer = std::move(pointer);
        _error.message = std::move(message);
        return false;
    }

    // Appends in list order and accepts an empty array. Entries read before a bad one stay in out,
    // but ParseInputConfig drops the whole config on failure.
    bool ReadBindings(const json& list, const std::string& at, std::vector<InputBinding>& out) {
        if (!list.is_array()) {
            return Fail(at,
                        "expected an array of key or mouse button names, got " + TypeName(list));
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& item = list[i];
            const std::string itemAt = json_pointer::Join(at, i);
            if (!item.is_string()) {
                return Fail(itemAt, "expected a key or mouse button name, got " + TypeName(item));
            }
            const auto& name = item.get_ref<const std::string&>();
            if (auto b = BindingFromName(name)) {
                out.push_back(*b);
            } else {
                return Fail(itemAt, fmt::format("unknown key or mouse button \"{}\" (nor a "
                                                "controller button or axis)",
                                                name));
            }
        }
        return true;
    }

    bool ReadNumber(const json& value, const std::string& at, float min, float& out) {
        if (!value.is_number()) {
            return Fail(at, "expected a number, got " + TypeName(value));
        }
        const double v = value.get<double>();
        // Written as !(v >= min) so that a NaN would fail too. The 1e9 ceiling keeps the cast to
        // float in range: a sensitivity of -1 or 2e9 is refused, 0 and 1e9 pass.
        if (!(v >= min) || v > 1e9) {
            return Fail(at, fmt::format("expected a number from {} to 1e9, got {}", min, v));
        }
        out = static_cast<float>(v);
        return true;
    }

    bool ReadBool(const json& value, const std::string& at, bool& out) {
        if (!value.is_boolean()) {
            return Fail(at, "expected true or false, got " + TypeName(value));
        }
        out = value.get<bool>();
        return true;
    }

    bool ReadMouse(const json& value, const std::string& at, MouseAxis& out) {
        const std::string text = value.is_string() ? value.get<std::string>() : "";
        if (text == "X") {
            out = MouseAxis::X;
        } else if (text == "Y") {
            out = MouseAxis::Y;
        } else if (text == "Wheel") {
            out = MouseAxis::Wheel;
        } else {
            return Fail(at, "expected \"X\", \"Y\" or \"Wheel\", got " + value.dump());
        }
        return true;
    }

    // Picks the reader by field name. An unknown name is an error, so a misspelt field cannot
    // silently leave its default in place; a new field needs a branch here.
    bool ReadField(const std::string& field, const json& value, const std::string& at,
                   InputDefinition& def, bool& minSet) {
        if (field == "positive") {
            return ReadBindings(value, at, def.positive);
        }
        if (field == "negative") {
            return ReadBindings(value, at, def.negative);
        }
        if (field == "mouse") {
            return ReadMouse(value, at, def.mouse);
        }
        if (field == "sensitivity") {
            return ReadNumber(value, at, 0.0f, def.sensitivity);
        }
        if (field == "gravity") {
            return ReadNumber(value, at, 0.0f, def.gravity);
        }
        if (field == "padSensitivity") {
            return ReadNumber(value, at, 0.0f, def.padSensitivity);
        }
        if (field == "dead") {
            return ReadNumber(value, at, 0.0f, def.dead);
        }
        if (field == "snap") {
            return ReadBool(value, at, def.snap);
        }
        if (field == "invert") {
            return ReadBool(value, at, def.invert);
        }
        if (field == "min") {
            minSet = true;
            return ReadNumber(value, at, -1e9f, def.min);
        }
        if (field == "max") {
            return ReadNumber(value, at, -1e9f, def.max);
        }
        return Fail(at, fmt::format("unknown field \"{}\" (expected positive, negative, mouse, "
                                    "sensitivity, padSensitivity, gravity, dead, snap, invert, "
                                    "min or max)",
                                    field));
    }

    // Fields the body leaves out keep the defaults of InputDefinition. Checks that involve several
    // fields wait until the loop has read them all, as the fields may come in any order.
    bool ReadInput(const std::string& name, const json& body, const std::string& at,
                   InputDefinition& def) {
        if (!body.is_object()) {
            return Fail(at, "expected an object describing the input, got " + TypeName(body));
        }
        def.name = name;
        bool minSet = false;
        for (const auto& [field, value] : body.items()) {
            if (!ReadField(field, value, Pointer(at, field), def, minSet)) {
                return false;
            }
        }
        // Controller axes may join a mouse axis; keys and buttons may not.
        const auto notPadAxis = [](const InputBinding& b) {
            return b.kind != InputBinding::Kind::PadAxis;
        };
        // Without a mouse axis any binding counts, controller axes included. With one,
        // "PadRightX+" beside "mouse": "X" gives false, while "W" gives true.
        const bool hasButtons = def.mouse == MouseAxis::None
                                    ? !def.positive.empty() || !def.negative.empty()
                                    : std::ranges::any_of(def.positive, notPadAxis) ||
                                          std::ranges::any_of(def.negative, notPadAxis);
        // Equal sides mean both or neither. "W" alone is true against false and passes; "W" with a
        // mouse axis is true against true, an empty body false against false, and both fail.
        if (hasButtons == (def.mouse != MouseAxis::None)) {
            return Fail(at,
                        "expected either key or mouse button bindings (\"positive\", "
                        "\"negative\") or a mouse axis (\"mouse\"), not both or neither");
        }
        // Equal limits fail as well. With the defaults -1 and 1, a lone "min": 2 is reported at
        // min and a lone "max": -3 at max; if both are given, min is named.
        if (!(def.min < def.max)) {
            return Fail(Pointer(at, minSet ? "min" : "max"),
                        fmt::format("expected min below max, got {} and {}", def.min, def.max));
        }
        return true;
    }

    bool ReadConfig(const json& root, InputConfig& config) {
        if (!root.is_object()) {
            return Fail("", "expected an object with \"inputs\", got " + TypeName(root));
        }
        // Comes before the lookup so that a misspelt "input" is reported by name as an unknown
        // field, not as a missing "inputs".
        for (const auto& [field, value] : root.items()) {
            if (field != "inputs") {
                return Fail(Pointer("", field), fmt::format("unknown field \"{}\"", field));
            }
        }
        auto inputs = root.find("inputs");
        if (inputs == root.end()) {
            return Fail("", "missing \"inputs\"");
        }
        if (!inputs->is_object()) {
            return Fail("/inputs", "expected an object of named inputs, got " + TypeName(*inputs));
        }
        // The json type keeps object members sorted by key, so config.inputs ends up in name
        // order, not in the order of the file, and of several bad inputs the first by name is
        // reported.
        for (const auto& [name, body] : inputs->items()) {
            const std::string at = Pointer("/inputs", name);
            if (name.empty()) {
                return Fail(at, "an input needs a name");
            }
            InputDefinition def;
            if (!ReadInput(name, body, at, def)) {
                return false;
            }
            config.inputs.push_back(std::move(def));
        }
        return true;
    }

private:
    LoadError& _error;
};

}  // namespace

// Compares only the members its kind uses: two Key bindings for W are equal even if their padSign
// differs. A controller axis must match in its half too, so LeftX+ and LeftX- are different.
bool InputBinding::operator==(const InputBinding& o) const {
    if (kind != o.kind) {
        return false;
    }
    switch (kind) {
        case Kind::Key:
            return key == o.key;
        case Kind::Mouse:
            return button == o.button;
        case Kind::PadButton:
            return padButton == o.padButton;
        case Kind::PadAxis:
            return padAxis == o.padAxis && padSign == o.padSign;
    }
    return false;
}

// Builds the name that BindingFromName reads back: LeftY with padSign -1 gives "PadLeftY-",
// LeftTrigger gives "PadLeftTrigger" without a sign. A key without a name, such as Unknown, gives
// an empty string.
std::string BindingName(const InputBinding& b) {
    switch (b.kind) {
        case InputBinding::Kind::Key:
            return std::string(KeyCodeName(b.key));
        case InputBinding::Kind::Mouse:
            return std::string(MouseButtonName(b.button));
        case InputBinding::Kind::PadButton:
            return std::string(PadButtonName(b.padButton));
        case InputBinding::Kind::PadAxis: {
            const bool trigger =
                b.padAxis == PadAxis::LeftTrigger || b.padAxis == PadAxis::RightTrigger;
            return std::string(kPadPrefix) + std::string(PadAxisName(b.padAxis)) +
                   (trigger         ? ""
                    : b.padSign < 0 ? "-"
                                    : "+");
        }
    }
    return {};
}

// Tries the whole name in the key, mouse button and controller button tables, then takes it apart
// as a controller axis. These tables share no name, so the order of the lookups does not change
// the result.
std::optional<InputBinding> BindingFromName(std::string_view name) {
    if (auto key = KeyCodeFromName(name)) {
        return InputBinding::Of(*key);
    }
    if (auto button = MouseButtonFromName(name)) {
        return InputBinding::Of(*button);
    }
    if (auto pad = PadButtonFromName(name)) {
        return InputBinding::Of(*pad);
    }
    if (!name.starts_with(kPadPrefix)) {
        return std::nullopt;
    }
    std::string_view axis = name.substr(kPadPrefix.size());
    // 0 stands for no sign given, which the trigger check below relies on. "PadLeftY-" becomes
    // "LeftY" with -1.
    int sign = 0;
    if (axis.ends_with('+') || axis.ends_with('-')) {
        sign = axis.back() == '-' ? -1 : 1;
        axis.remove_suffix(1);
    }
    const auto a = PadAxisFromName(axis);
    if (!a) {
        return std::nullopt;
    }
    // The axis and the sign must agree: "PadLeftX" lacks its sign and "PadLeftTrigger+" has one
    // too many, so both are refused.
    const bool trigger = *a == PadAxis::LeftTrigger || *a == PadAxis::RightTrigger;
    // A stick names its half; a trigger has only one.
    if (trigger != (sign == 0)) {
        return std::nullopt;
    }
    return InputBinding::Of(*a, trigger ? 1 : sign);
}

std::optional<InputConfig> ParseInputConfig(std::string_view text, std::string_view file,
                                            LoadError& error) {
    // The file name is filled in on success too, so the return value, not the error, tells whether
    // parsing worked.
    error = {std::string(file), "", ""};
    // The last two arguments turn exceptions off and allow comments; bad input then gives a
    // discarded value instead of a throw.
    const json root = json::parse(text.begin(), text.end(), nullptr, false, true);
    if (root.is_discarded()) {
        error.message = "not valid JSON";
        // Once more with exceptions, kept inside this function, for where and why.
        try {
            const json again = json::parse(text.begin(), text.end(), nullptr, true, true);
            (void)again;
        } catch (const json::parse_error& e) {
            error.message = fmt::format("not valid JSON (at byte {}): {}", e.byte, e.what());
        } catch (const json::exception& e) {
            // A number too large for a double ("1e400") is not a parse error to the library.
            error.message = fmt::format("not valid JSON: {}", e.what());
        }
        return std::nullopt;
    }
    InputConfig config;
    ConfigReader reader(error);
    if (!reader.ReadConfig(root, config)) {
        return std::nullopt;
    }
    return config;
}

std::optional<InputConfig> LoadInputConfig(const std::string& path, LoadError& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = {path, "", "cannot open the file"};
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file adds nothing and goes on to the parser, which reports it as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) {
        error = {path, "", "cannot read the file"};
        return std::nullopt;
    }
    return ParseInputConfig(text.str(), path, error);
}

// Each failure in the loader ends in a null pointer. The lambda's return type is deduced, so its
// returns must all have the type std::shared_ptr<InputConfig>; a plain nullptr would not compile.
void RegisterInputAssetLoaders(AssetDatabase& db) {
    db.RegisterLoader<InputConfig>([](AssetDatabase& d, const std::string& path) {
        const std::filesystem::path file = d.FindFile(path, {"."}, {".json"});
        if (file.empty()) {
            d.Report({path, "", "expected the named inputs (a .json file) here"});
            return std::shared_ptr<InputConfig>();
        }
        std::string text;
        if (!d.ReadFile(file, text)) {
            return std::shared_ptr<InputConfig>();
        }
        LoadError error;
        auto config = ParseInputConfig(text, file.string(), error);
        if (!config) {
            d.Report(std::move(error));
            return std::shared_ptr<InputConfig>();
        }
        return std::make_shared<InputConfig>(std::move(*config));
    });
}

// Only builds the path; LoadInputConfig reports a file that cannot be opened.
std::string DefaultInputConfigPath() {
    return std::string(RS_ASSETS_DIR) + "/config/input.json";
}

}  // namespace engine
