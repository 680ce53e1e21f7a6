/*
 * Turns the JSON text of the physics set-up into a PhysicsConfig, or into one LoadError naming the
 * file, the place and the expectation. Load reads the bytes and hands them to Parse, which checks
 * the top-level keys and then runs three section parsers over a config that starts at its
 * defaults. Layers come first, because the collision rows and the terrain layer are given by name
 * and looked up through LayerByName. The first failure ends the parse and the half-filled config
 * is dropped, so callers get a complete config or none.
 */
#include "engine/physics/PhysicsConfig.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

namespace {

using nlohmann::json;

// Returns false so that a parser can report and leave in one statement, "return Fail(...)".
bool Fail(LoadError& error, const std::string& file, const std::string& pointer,
          const std::string& message) {
    error = LoadError{file, pointer, message};
    return false;
}

// Fills layerNames from number keys. Layers that are not listed keep an empty name, which
// LayerByName treats as unnamed.
bool ParseLayers(const json& doc, PhysicsConfig& config, const std::string& file,
                 LoadError& error) {
    if (!doc.contains("layers")) {
        return true;
    }
    const json& layers = doc["layers"];
    if (!layers.is_object()) {
        return Fail(error, file, "/layers", "expected an object of layer numbers to names");
    }
    for (const auto& [key, value] : layers.items()) {
        int number = -1;
        // from_chars takes no leading space or plus sign and stops at the first character that is
        // not a digit. Comparing end with the key's end therefore rejects "8x", which would
        // otherwise pass as 8, while "40" parses but fails the range test.
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
        const std::string pointer = "/layers/" + key;
        if (ec != std::errc{} || end != key.data() + key.size() || number < 0 ||
            number >= kLayerCount) {
            return Fail(error, file, pointer, "expected a layer number from 0 to 31");
        }
        if (!value.is_string() || value.get<std::string>().empty()) {
            return Fail(error, file, pointer, "expected a layer name");
        }
        const auto name = value.get<std::string>();
        // Only names stored by earlier turns of this loop can match, so the error lands on the
        // second use. Without this check LayerByName would silently resolve the name to the lower
        // number.
        if (config.LayerByName(name) >= 0) {
            return Fail(error, file, pointer, "layer name \"" + name + "\" is used twice");
        }
        config.layerNames[static_cast<std::size_t>(number)] = name;
    }
    return true;
}

// Gathers the rows first and decides the pairs afterwards, because whether two layers collide
// depends on both rows. Without a "collisions" key the matrix keeps its default, in which all
// pairs collide.
bool ParseCollisions(const json& doc, PhysicsConfig& config, const std::string& file,
                     LoadError& error) {
    if (!doc.contains("collisions")) {
        return true;
    }
    const json& rows = doc["collisions"];
    if (!rows.is_object()) {
        return Fail(error, file, "/collisions", "expected an object of layer rows");
    }
    std::array<LayerMask, kLayerCount> listed{};
    LayerMask hasRow = 0;
    for (const auto& [key, value] : rows.items()) {
        const std::string pointer = "/collisions/" + key;
        const int layer = config.LayerByName(key);
        if (layer < 0) {
            return Fail(error, file, pointer, "unknown layer \"" + key + "\"");
        }
        if (!value.is_array()) {
            return Fail(error, file, pointer, "expected an array of layer names");
        }
        for (std::size_t i = 0; i < value.size(); ++i) {
            const std::string itemPointer = pointer + "/" + std::to_string(i);
            if (!value[i].is_string()) {
                return Fail(error, file, itemPointer, "expected a layer name");
            }
            const int other = config.LayerByName(value[i].get<std::string>());
            if (other < 0) {
                return Fail(error, file, itemPointer,
                            "unknown layer \"" + value[i].get<std::string>() + "\"");
            }
            listed[static_cast<std::size_t>(layer)] |= LayerBit(other);
        }
        // Set even for an empty array: such a layer has a row that names nobody, so it collides
        // only with layers whose own rows name it.
        hasRow |= LayerBit(layer);
    }
    // Starting b at a visits a pair once, including a layer with itself, and Set writes both
    // halves. Say Bullet lists only ObjBullet, which has no row: that pair collides through
    // Bullet's list. Bullet against another rowless layer does not, since Bullet has a row and
    // neither names the other. Bullet against Bullet does not either, unless its row lists Bullet.
    for (int a = 0; a < kLayerCount; ++a) {
        for (int b = a; b < kLayerCount; ++b) {
            const bool rowA = (hasRow & LayerBit(a)) != 0;
            const bool rowB = (hasRow & LayerBit(b)) != 0;
            bool collide = !rowA && !rowB;
            collide = collide || (listed[static_cast<std::size_t>(a)] & LayerBit(b)) != 0 ||
                      (listed[static_cast<std::size_t>(b)] & LayerBit(a)) != 0;
            config.matrix.Set(a, b, collide);
        }
    }
    return true;
}

bool ParseSettings(const json& doc, PhysicsConfig& config, const std::string& file,
                   LoadError& error) {
    if (doc.contains("terrainLayer")) {
        const json& v = doc["terrainLayer"];
        const int layer = v.is_string() ? config.LayerByName(v.get<std::string>()) : -1;
        if (layer < 0) {
            return Fail(error, file, "/terrainLayer", "expected the name of a layer");
        }
        config.terrainLayer = layer;
    }
    if (doc.contains("gravity")) {
        const json& v = doc["gravity"];
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() ||
            !v[2].is_number()) {
            return Fail(error, file, "/gravity", "expected an array of three numbers");
        }
        config.gravity = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
        // A number such as 1e39 is valid JSON but too large for a float, so finiteness is tested
        // after the conversion.
        if (!std::isfinite(config.gravity.x) || !std::isfinite(config.gravity.y) ||
            !std::isfinite(config.gravity.z)) {
            return Fail(error, file, "/gravity", "expected finite numbers");
        }
    }
    if (doc.contains("fixedTimeStep")) {
        const json& v = doc["fixedTimeStep"];
        if (!v.is_number()) {
            return Fail(error, file, "/fixedTimeStep", "expected a number of seconds");
        }
        // Compared as the float it is kept as, so "0.001" itself is in range.
        const auto step = static_cast<float>(v.get<double>());
        // As a float, 0.001 is about 0.00100000005, so the unconverted double would fall just
        // below the lower bound. The negated form also turns away a NaN.
        if (!(step >= PhysicsConfig::kMinFixedTimeStep &&
              step <= PhysicsConfig::kMaxFixedTimeStep)) {
            return Fail(
                error, file, "/fixedTimeStep",
                "expected seconds from 0.001 to 0.1 (1000 to 10 steps a second), got " + v.dump());
        }
        config.fixedTimeStep = step;
    }
    return true;
}

}  // namespace

int PhysicsConfig::LayerByName(std::string_view name) const {
    for (int i = 0; i < kLayerCount; ++i) {
        // Unnamed slots are skipped so that an empty search name gives -1 rather than the first
        // unnamed layer.
        if (!layerNames[static_cast<std::size_t>(i)].empty() &&
            layerNames[static_cast<std::size_t>(i)] == name) {
            return i;
        }
    }
    return -1;
}

std::optional<PhysicsConfig> PhysicsConfig::Parse(std::string_view text,
                                                  const std::string& fileName, LoadError& error) {
    // The arguments after the text mean no callback, no exceptions and comments ignored. Bad
    // syntax thus comes back as a discarded value, which must be tested before doc is used.
    json doc = json::parse(text, nullptr, false, true);
    if (doc.is_discarded()) {
        error = LoadError{fileName, "", "not valid JSON"};
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = LoadError{fileName, "", "expected an object at the top"};
        return std::nullopt;
    }
    // A misspelt key would otherwise leave its setting at the default without a word.
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "layers" && key != "collisions" && key != "terrainLayer" && key != "gravity" &&
            key != "fixedTimeStep") {
            error = LoadError{fileName, json_pointer::Join("", key),
                              "expected one of layers, collisions, terrainLayer, gravity, "
                              "fixedTimeStep"};
            return std::nullopt;
        }
    }
    PhysicsConfig config;
    if (!ParseLayers(doc, config, fileName, error) ||
        !ParseCollisions(doc, config, fileName, error) ||
        !ParseSettings(doc, config, fileName, error)) {
        return std::nullopt;
    }
    return config;
}

std::optional<PhysicsConfig> PhysicsConfig::Load(const std::filesystem::path& file,
                                                 LoadError& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = LoadError{file.string(), "", "expected a readable file"};
        return std::nullopt;
    }
    std::stringstream text;
    // An empty file yields empty text, which Parse reports as invalid JSON.
    text << in.rdbuf();
    return Parse(text.str(), file.string(), error);
}

}  // namespace engine
