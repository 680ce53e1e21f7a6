#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame/EngineSettings.h"
#include "engine/scene/Scene.h"
#include "game/data/Profile.h"

namespace game {
namespace {

// What the engine was told, in order.
class RecordingEngine final : public engine::EngineSettings {
public:
    std::vector<std::string> calls;
    void SetTargetFrameRate(int fps) override { calls.push_back("fps " + std::to_string(fps)); }
    void SetTextureLimit(int limit) override {
        calls.push_back("textures " + std::to_string(limit));
    }
    void SetMasterVolume(float volume) override {
        calls.push_back("volume " + std::to_string(volume).substr(0, 4));
    }
    void SetAudioPaused(bool paused) override { calls.push_back(paused ? "paused" : "playing"); }
};

// A reader that notes its name in a shared list when applied.
class NoteReader : public engine::Component {
public:
    std::string name;
    std::vector<std::string>* notes = nullptr;
    static void Apply(engine::Component& c) {
        auto& r = static_cast<NoteReader&>(c);
        r.notes->push_back(r.name);
    }
};

// Each test gets its own record and empty reader slots, and leaves the process as it was.
class SettingsApplyTest : public ::testing::Test {
protected:
    Profile profile;
    SettingsApplyTest() { profile.settings = std::make_unique<Settings>(); }
    ~SettingsApplyTest() override {
        // Handles: a test may already have destroyed one of its readers.
        for (const engine::Ref<SceneObject>& o : _objects) {
            world.Destroy(o.get());
        }
        world.ProcessDestroys();
        profile.ApplySettings(&world);  // frees the slots of the readers just destroyed
    }
    using SceneObject = engine::SceneObject;

    NoteReader* Reader(const std::string& name, SettingsReader slot) {
        SceneObject* o = world.CreateObject(name);
        _objects.push_back(o);
        auto* r = o->AddComponent<NoteReader>();
        r->name = name;
        r->notes = &notes;
        Settings::SetReader(slot, *r, &NoteReader::Apply);
        return r;
    }

    engine::World world;
    std::vector<std::string> notes;

private:
    std::vector<engine::Ref<SceneObject>> _objects;
};

TEST_F(SettingsApplyTest, PushesTheRecordToTheEngine) {
    struct Case {
        int fps;
        int textures;
        float volume;
        bool soundActive;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {50, 0, 1.0f, true, {"fps 50", "textures 0", "volume 1.00", "playing"}},
        {30, 2, 0.25f, false, {"fps 30", "textures 2", "volume 0.25", "paused"}},
    };
    for (const Case& c : cases) {
        profile.settings->targetFrameRate = c.fps;
        profile.settings->masterTextureLimit = c.textures;
        profile.settings->soundVolume = c.volume;
        profile.settings->soundActive = c.soundActive;
        profile.settingsApplied = false;
        RecordingEngine engine;
        world.Set<engine::EngineSettings>(&engine);
        profile.ApplySettings(&world);
        world.Set<engine::EngineSettings>(nullptr);
        EXPECT_EQ(engine.calls, c.calls);
        EXPECT_TRUE(profile.settingsApplied);
    }
}

TEST_F(SettingsApplyTest, ReadersRunInTheirSlotsOrderWhateverTheOrderTheyCameIn) {
    Reader("camera", SettingsReader::Camera);
    Reader("sound", SettingsReader::SoundManager);
    Reader("fps", SettingsReader::FrameRateReadout);
    RecordingEngine engine;
    world.Set<engine::EngineSettings>(&engine);
    profile.ApplySettings(&world);
    world.Set<engine::EngineSettings>(nullptr);
    EXPECT_EQ(notes, (std::vector<std::string>{"fps", "sound", "camera"}));
    EXPECT_EQ(engine.calls.size(), 4u) << "the engine first";
}

TEST_F(SettingsApplyTest, WithoutAnEngineOnlyTheReadersRun) {
    Reader("camera", SettingsReader::Camera);
    profile.ApplySettings(&world);
    EXPECT_EQ(notes, std::vector<std::string>{"camera"});
    EXPECT_TRUE(profile.settingsApplied);
}

// The active reader of a kind changes as scenes come and go: the newest holds the slot, an
// older one going away leaves it alone, and a destroyed holder is skipped.
TEST_F(SettingsApplyTest, ASlotFollowsItsNewestLiveReader) {
    NoteReader* first = Reader("first", SettingsReader::Camera);
    NoteReader* second = Reader("second", SettingsReader::Camera);
    Settings::ClearReader(SettingsReader::Camera, *first);
    profile.ApplySettings(&world);
    EXPECT_EQ(notes, std::vector<std::string>{"second"});

    notes.clear();
    world.Destroy(&second->object());
    world.ProcessDestroys();
    profile.ApplySettings(&world);
    EXPECT_TRUE(notes.empty()) << "a destroyed reader is never called";
    EXPECT_FALSE(Settings::HasReader(world, SettingsReader::Camera));
}

// Readers belong to their world: applying one world's settings never reaches the other's
// camera, and a camera arriving in one world leaves the other's in its slot.
TEST_F(SettingsApplyTest, EachWorldAppliesToItsOwnReaders) {
    Reader("here", SettingsReader::Camera);
    engine::World other;
    auto* there = other.CreateObject("there")->AddComponent<NoteReader>();
    there->name = "there";
    there->notes = &notes;
    Settings::SetReader(SettingsReader::Camera, *there, &NoteReader::Apply);
    profile.ApplySettings(&world);
    EXPECT_EQ(notes, std::vector<std::string>{"here"});
    notes.clear();
    profile.ApplySettings(&other);
    EXPECT_EQ(notes, std::vector<std::string>{"there"});
    notes.clear();
    profile.ApplySettings(nullptr);
    EXPECT_TRUE(notes.empty()) << "no world, no readers";
}

}  // namespace
}  // namespace game
