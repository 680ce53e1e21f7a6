/*
 * Reads, writes and applies the player's saved key bindings. Load parses the file and lays its
 * entries over the input's configuration; Rebind changes one side of one input, merges that input
 * into the saved list and writes the list back. A saved entry replaces both sides of its input, so
 * both are stored together. Parsing is all or nothing: one bad entry rejects the whole file, and
 * the configuration stays as it was.
 */
#include "game/input/Controls.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/data/DataPath.h"

namespace game {

namespace {

using nlohmann::json;
constexpr int kVersion = 1;

// Splits bindings into two families: pad buttons and axes, and everything else.
bool IsPad(const engine::InputBinding& b) {
    return b.kind == engine::InputBinding::Kind::PadButton ||
           b.kind == engine::InputBinding::Kind::PadAxis;
}

// Appends to out as it goes, so a failure can leave the earlier names in it; Parse collects into a
// local list and drops that on failure. The error carries the place, as in
// /bindings/Fire1/positive.
bool ReadList(const json& list, const std::string& at, std::vector<engine::InputBinding>& out,
              std::string& error) {
    if (!list.is_array()) {
        error = at + ": expected a list of key or button names";
        return false;
    }
    for (const json& item : list) {
        // An item that is not a string, such as 5, ends in the same error as an unknown name.
        const auto b =
            item.is_string() ? engine::BindingFromName(item.get<std::string>()) : std::nullopt;
        if (!b) {
            error = fmt::format("{}: unknown key or button {}", at, item.dump());
            return false;
        }
        out.push_back(*b);
    }
    return true;
}

json WriteList(const std::vector<engine::InputBinding>& list) {
    json out = json::array();
    for (const engine::InputBinding& b : list) {
        out.push_back(engine::BindingName(b));
    }
    return out;
}

// An empty result has two meanings, told apart by ok: true when there is no file or it holds no
// bindings, false when the file could not be read or parsed.
std::vector<ControlBinding> ReadSaved(bool& ok) {
    ok = true;
    const auto path = DataPath::GetPersistentFile(Controls::kFile);
    if (!path) {
        return {};
    }
    std::ifstream file(*path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<ControlBinding> bindings;
    std::string error;
    // Parse fills in error whenever it fails, so an empty one here means that the reading itself
    // failed.
    if (!file || !Controls::Parse(text.str(), bindings, error)) {
        spdlog::error("controls: {}: {}; the default bindings are kept", *path,
                      error.empty() ? "can't be read" : error);
        ok = false;
        return {};
    }
    return bindings;
}

}  // namespace

bool Controls::Parse(std::string_view text, std::vector<ControlBinding>& out, std::string& error) {
    // The false turns off exceptions: malformed text comes back as a discarded value, tested
    // below.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // A missing version reads as 0 and is refused like any other mismatch.
    if (root.value("version", 0) != kVersion) {
        error = fmt::format("expected version {}", kVersion);
        return false;
    }
    const auto bindings = root.find("bindings");
    if (bindings == root.end() || !bindings->is_object()) {
        error = "expected \"bindings\", an object of named inputs";
        return false;
    }
    std::vector<ControlBinding> read;
    for (const auto& [name, body] : bindings->items()) {
        if (!body.is_object()) {
            error = fmt::format("/bindings/{}: expected an object", name);
            return false;
        }
        ControlBinding c{name, {}, {}};
        if (body.contains("positive") &&
            !ReadList(body["positive"], "/bindings/" + name + "/positive", c.positive, error)) {
            return false;
        }
        if (body.contains("negative") &&
            !ReadList(body["negative"], "/bindings/" + name + "/negative", c.negative, error)) {
            return false;
        }
        // Applying such an entry would clear both sides and leave the input with nothing to press.
        if (c.positive.empty() && c.negative.empty()) {
            error = fmt::format("/bindings/{}: no keys or buttons", name);
            return false;
        }
        read.push_back(std::move(c));
    }
    // Handed over only once every entry has passed, which keeps out untouched on failure.
    out = std::move(read);
    return true;
}

// The JSON object keeps its names sorted, so the order of the list doesn't show in the file. An
// empty negative side is left out, and Parse reads its absence as empty again.
std::string Controls::Write(const std::vector<ControlBinding>& bindings) {
    json root = {{"version", kVersion}, {"bindings", json::object()}};
    for (const ControlBinding& c : bindings) {
        json& entry = root["bindings"][c.input];
        entry["positive"] = WriteList(c.positive);
        if (!c.negative.empty()) {
            entry["negative"] = WriteList(c.negative);
        }
    }
    return root.dump(2);
}

// Both sides are replaced, not merged: an entry for Speed with only "W" as positive leaves Speed
// without a negative binding. An entry whose name matches no input is ignored.
engine::InputConfig Controls::Apply(engine::InputConfig config,
                                    const std::vector<ControlBinding>& bindings) {
    for (const ControlBinding& c : bindings) {
        for (engine::InputDefinition& def : config.inputs) {
            if (def.name == c.input && def.mouse == engine::MouseAxis::None) {
                def.positive = c.positive;
                def.negative = c.negative;
            }
        }
    }
    return config;
}

bool Controls::Load(engine::Input& input) {
    bool ok = true;
    const std::vector<ControlBinding> saved = ReadSaved(ok);
    // With nothing saved, the input's configuration isn't set again.
    if (!saved.empty()) {
        input.SetConfig(Apply(input.config(), saved));
    }
    return ok;
}

// Works on a copy of the configuration, so a refused action leaves the input as it was.
bool Controls::Rebind(engine::Input& input, std::string_view action,
                      const engine::InputBinding& binding, bool negative) {
    engine::InputConfig config = input.config();
    auto def = std::find_if(config.inputs.begin(), config.inputs.end(),
                            [&](const engine::InputDefinition& d) { return d.name == action; });
    if (def == config.inputs.end() || def->mouse != engine::MouseAxis::None) {
        return false;
    }
    std::vector<engine::InputBinding>& side = negative ? def->negative : def->positive;
    // The new binding takes the place of the first of its family, so a key rebinding leaves
    // the pad's binding alone and the other way round; one already there changes nothing.
    if (std::find(side.begin(), side.end(), binding) == side.end()) {
        const auto same =
            std::find_if(side.begin(), side.end(),
                         [&](const engine::InputBinding& b) { return IsPad(b) == IsPad(binding); });
        if (same != side.end()) {
            *same = binding;
        } else {
            side.insert(side.begin(), binding);
        }
    }
    bool ok = true;
    // The file is read again so that the other rebound actions survive the write. After a damaged
    // file the list starts empty, and only this action is saved.
    std::vector<ControlBinding> saved = ReadSaved(ok);
    if (!ok) {
        // The damaged file is set aside rather than written over: nothing of it is lost.
        if (const auto path = DataPath::GetPersistentFile(kFile)) {
            std::error_code ec;
            std::filesystem::rename(*path, *path + ".damaged", ec);
            spdlog::warn("controls: {} kept as {}.damaged", *path, *path);
        }
    }
    // The action's earlier entry goes first, so it has just one in the file.
    std::erase_if(saved, [&](const ControlBinding& c) { return c.input == action; });
    // def points into config, so its bindings must be copied here, before config is moved into the
    // input below.
    saved.push_back({def->name, def->positive, def->negative});
    const std::string text = Write(saved);
    // The binding takes effect before the file is written: when the write fails, the result is
    // false but the new binding is already in use.
    input.SetConfig(std::move(config));
    return DataPath::SaveData(
        kFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace game
