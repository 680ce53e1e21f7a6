// The player's preferences (file "settings"): graphics, sound, crosshair, camera
// sensitivities, bot difficulty and the readouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "game/data/DataClass.h"
#include "game/data/StoredEnums.h"
#include "nrbf/Binding.h"

namespace engine {
class Component;
class EngineSettings;
class World;
}  // namespace engine

namespace game {

// The parts that re-read the settings when they are applied, in the order Apply calls them.
// Each slot of a world holds the active one of its kind there; the later floors (HUD, flight,
// effects) register themselves, so the record never needs to know them.
enum class SettingsReader : std::uint8_t {
    FrameRateReadout,
    PingReadout,
    SoundManager,
    Crosshair,
    Camera,
};

class Settings : public DataClass {
public:
    static constexpr std::string_view className = "settings";
    static constexpr std::int32_t classVersion = 1;
    static const nrbf::ClassDescription<Settings> description;

    bool showStats = false;
    std::int32_t targetFrameRate = 0;
    std::int32_t masterTextureLimit = 0;  // 0 full, 1 half, 2 quarter resolution
    float soundVolume = 0.0f;
    bool soundActive = false;
    bool musicActive = false;
    std::int32_t crosshairColor = 0;
    float normalAimSens = 0.0f;
    float zoomAimSens = 0.0f;
    float freeLookSens = 0.0f;
    Difficulty difficulty = Difficulty::Easy;

    Settings() : DataClass(className, classVersion) {}

    bool Save() const;
    // Always gives a record: a missing or unreadable file is replaced by defaults, saved at
    // once, and `reseted` is set (it is cleared otherwise).
    static std::unique_ptr<Settings> Load(bool& reseted);
    // A record of zeros and falses.
    static std::unique_ptr<Settings> Create();
    // The defaults of every field; not saved or applied.
    void Reset();
    // Pushes the record to the engine (frame-rate target, texture limit, master volume and
    // pause; skipped when engine is none, as in a match scene started on its own), then lets
    // the readers registered in `world` re-read it (none without a world).
    void Apply(engine::EngineSettings* engine, engine::World* world) const;

    // Makes reader the one of its slot in its world that Apply calls (apply receives it back).
    // Held by handle: a destroyed reader is skipped and its slot freed. A reader outside any
    // world is not registered.
    static void SetReader(SettingsReader slot, engine::Component& reader,
                          void (*apply)(engine::Component&));
    // Frees the slot if reader still holds it (a newer reader of the kind keeps its place).
    static void ClearReader(SettingsReader slot, const engine::Component& reader);
    static bool HasReader(const engine::World& world, SettingsReader slot);

    // The texture default: half resolution only when both graphics and system memory are
    // known to be 1024 MB or less.
    static std::int32_t DefaultTextureLimit();

    // Puts every field outside its range back to its default (each one logged); a file edited
    // by hand or damaged in one value keeps all the others.
    void KeepInRanges();

    bool operator==(const Settings&) const = default;
};

}  // namespace game
