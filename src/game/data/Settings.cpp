/*
 * Loads, repairs, resets and applies the player's preferences. Load gives either the stored record
 * with unusable values corrected, or a new one filled by Reset and saved. Neither touches the
 * running game: Apply does that, first pushing values to the engine and then calling the readers
 * registered in the given world. Those readers sit in per-world slots that SetReader fills,
 * ClearReader empties and Apply tidies as it goes.
 */
#include "game/data/Settings.h"

#include <array>

#include "engine/frame/Frame.h"
#include "engine/scene/Scene.h"
#include "game/data/DataFile.h"
#include "game/data/Device.h"

namespace game {

namespace {

constexpr nrbf::Field<Settings> kFields[] = {
    nrbf::MakeField<Settings, &Settings::fileName>("fileName"),
    nrbf::MakeField<Settings, &Settings::fileVersion>("fileVersion"),
    nrbf::MakeField<Settings, &Settings::showStats>("showStats"),
    nrbf::MakeField<Settings, &Settings::targetFrameRate>("targetFrameRate"),
    nrbf::MakeField<Settings, &Settings::masterTextureLimit>("masterTextureLimit"),
    nrbf::MakeField<Settings, &Settings::soundVolume>("soundVolume"),
    nrbf::MakeField<Settings, &Settings::soundActive>("soundActive"),
    nrbf::MakeField<Settings, &Settings::musicActive>("musicActive"),
    nrbf::MakeField<Settings, &Settings::crosshairColor>("crosshairColor"),
    nrbf::MakeField<Settings, &Settings::normalAimSens>("normalAimSens"),
    nrbf::MakeField<Settings, &Settings::zoomAimSens>("zoomAimSens"),
    nrbf::MakeField<Settings, &Settings::freeLookSens>("freeLookSens"),
    nrbf::MakeField<Settings, &Settings::difficulty>("difficulty"),
};

constexpr int kLowMemoryMegabytes = 1024;

// One registered reader: a handle that gives null once its component is gone, and the function
// Apply calls with it. A default Reader is an empty slot.
struct Reader {
    engine::Ref<engine::Component> component;
    void (*apply)(engine::Component&) = nullptr;
};

// A world's readers, one per SettingsReader value in Apply's order: the camera of one world is
// never the one another world's Apply refreshes.
struct SettingsReaderSlots {
    // The size comes from the last enumerator: Camera is 4, so there are five slots. A new reader
    // kind must go before Camera, or this expression must change with it, since the enum value is
    // used unchecked as the index.
    std::array<Reader, static_cast<std::size_t>(SettingsReader::Camera) + 1> readers;
};

// Creates the slots on first use, so only registration goes through here. The lookups elsewhere
// use Get and leave a world without readers as it was.
SettingsReaderSlots* SlotsOf(const engine::Component& reader) {
    engine::World* w = reader.world();
    return w != nullptr ? &w->Ensure<SettingsReaderSlots>() : nullptr;
}

}  // namespace

const nrbf::ClassDescription<Settings> Settings::description{"Settings", kFields};

bool Settings::Save() const {
    const bool saved = DataFile::Save(className, *this);
    Log(className, "save");
    return saved;
}

std::unique_ptr<Settings> Settings::Load(bool& reseted) {
    reseted = false;
    std::unique_ptr<Settings> settings = DataFile::Load<Settings>(className);
    if (settings) {
        // Ranges are corrected in memory only; the file keeps its old values until the next Save.
        settings->KeepInRanges();
    } else {
        settings = Create();
        // Create leaves zeros, such as a frame rate of 0, so Reset must run before the record is
        // saved or returned.
        settings->Reset();
        reseted = true;
        // The result is not needed: the caller gets the defaults whether or not they reached the
        // disk.
        settings->Save();
    }
    Log(className, "load");
    return settings;
}

std::unique_ptr<Settings> Settings::Create() {
    auto settings = std::make_unique<Settings>();
    Log(className, "create");
    return settings;
}

std::int32_t Settings::DefaultTextureLimit() {
    // Unknown sizes count as large.
    const std::optional<int> graphics = Device::graphicsMemorySize();
    const std::optional<int> system = Device::systemMemorySize();
    // Exactly 1024 counts as small. With 1024 and 1024 the result is 1; with 512 graphics and 4096
    // system, or with either size unknown, it is 0.
    const bool graphicsLarge = !graphics || *graphics > kLowMemoryMegabytes;
    const bool systemLarge = !system || *system > kLowMemoryMegabytes;
    return graphicsLarge || systemLarge ? 0 : 1;
}

// These defaults appear again as the last arguments in KeepInRanges, so a change to one belongs in
// both places. The file name and version are left alone.
void Settings::Reset() {
    Settings& s = *this;
    s.showStats = true;
    s.targetFrameRate = 50;
    s.masterTextureLimit = DefaultTextureLimit();
    s.soundVolume = 1.0f;
    s.soundActive = true;
    s.musicActive = true;
    s.crosshairColor = 1;
    s.normalAimSens = 3.0f;
    s.zoomAimSens = 2.0f;
    s.freeLookSens = 9.0f;
    s.difficulty = Difficulty::Normal;
    Log(className, "reset");
}

void Settings::KeepInRanges() {
    // Only what cannot work is corrected: a value the panel does not offer (a frame rate of 120,
    // a sensitivity past a slider's end) is kept and applied as stored.
    KeepInRange(className, "targetFrameRate", targetFrameRate, 1, 1000, 50);
    // The default is worked out on every call, even when the stored limit is in range, because it
    // is passed as an argument.
    KeepInRange(className, "masterTextureLimit", masterTextureLimit, 0, 2, DefaultTextureLimit());
    KeepInRange(className, "soundVolume", soundVolume, 0.0f, 1.0f, 1.0f);
    KeepInRange(className, "crosshairColor", crosshairColor, 0, 4, 1);
    KeepInRange(className, "normalAimSens", normalAimSens, 0.01f, 100.0f, 3.0f);
    KeepInRange(className, "zoomAimSens", zoomAimSens, 0.01f, 100.0f, 2.0f);
    KeepInRange(className, "freeLookSens", freeLookSens, 0.01f, 100.0f, 9.0f);
    KeepInRange(className, "difficulty", difficulty, Difficulty::Easy, Difficulty::Hard,
                Difficulty::Normal);
}

void Settings::Apply(engine::EngineSettings* engine, engine::World* world) const {
    // The engine gets its values before any reader runs, so a reader that looks at the engine sees
    // the new ones.
    if (engine != nullptr) {
        engine->SetTargetFrameRate(targetFrameRate);
        engine->SetTextureLimit(masterTextureLimit);
        engine->SetMasterVolume(soundVolume);
        engine->SetAudioPaused(!soundActive);
    }
    SettingsReaderSlots* slots = world != nullptr ? world->Get<SettingsReaderSlots>() : nullptr;
    if (slots != nullptr) {
        // Slots run in SettingsReader order, from FrameRateReadout to Camera. The loop takes
        // references because a slot whose component is gone is emptied in place.
        for (Reader& r : slots->readers) {
            if (engine::Component* c = r.component.get(); c != nullptr && r.apply != nullptr) {
                r.apply(*c);
            } else {
                r = Reader{};
            }
        }
    }
    Log(className, "apply");
}

void Settings::SetReader(SettingsReader slot, engine::Component& reader,
                         void (*apply)(engine::Component&)) {
    if (SettingsReaderSlots* slots = SlotsOf(reader)) {
        // A second registration for the same slot replaces the first, which is not told about it.
        slots->readers[static_cast<std::size_t>(slot)] = Reader{&reader, apply};
    }
}

void Settings::ClearReader(SettingsReader slot, const engine::Component& reader) {
    engine::World* w = reader.world();
    SettingsReaderSlots* slots = w != nullptr ? w->Get<SettingsReaderSlots>() : nullptr;
    if (slots == nullptr) {
        return;
    }
    Reader& r = slots->readers[static_cast<std::size_t>(slot)];
    // If A registers, B takes the same slot and A is then torn down, the slot holds B and must
    // stay.
    if (r.component.get() == &reader) {
        r = Reader{};
    }
}

bool Settings::HasReader(const engine::World& world, SettingsReader slot) {
    const SettingsReaderSlots* slots = world.Get<SettingsReaderSlots>();
    // A slot whose component was destroyed counts as free here, even before Apply has emptied it.
    return slots != nullptr &&
           slots->readers[static_cast<std::size_t>(slot)].component.get() != nullptr;
}

}  // namespace game
