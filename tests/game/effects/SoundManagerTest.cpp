/*
 * Checks the scene's sound manager: button clicks by id, lobby music that follows the player's
 * settings, and one-shot sounds that remove themselves. The fixture builds the manager inactive,
 * so a test can change settings or references before Start() activates it and runs the first
 * frame. Clicks and one-shots go through static functions that reach the manager through a shared
 * active pointer, which the fixture clears when it is torn down.
 */
#include <gtest/gtest.h>

#include "EffectsHarness.h"
#include "game/data/DataTestSupport.h"
#include "game/effects/SoundManager.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace game {
namespace {

using engine::SceneObject;
using engine::SoundSource;
using engine::Vector3;
using testing::EffectsHarness;

// A scene's sound manager with two click sounds, lobby music and a one-shot template.
class SoundManagerTest : public ::testing::Test {
public:
    SoundManagerTest() {
        // The template sits in a separate registry, outside the scene, and serves only as the
        // pattern for one-shot sounds.
        oneShot = std::make_unique<SceneObject>(templateObjects, "OneShot");
        oneShot->AddComponent<SoundSource>();
        oneShot->AddComponent<SoundObject>();
        SceneObject* o = h.world->CreateObject("SoundManager");
        o->SetActive(false);
        o->AddComponent<SoundSource>();
        // The music source is a child of the inactive manager, so it becomes active together with
        // it.
        SceneObject* lobby = h.world->CreateObject("LobbyMusic", &o->transform());
        music = lobby->AddComponent<SoundSource>();
        manager = o->AddComponent<SoundManager>();
        manager->soundObject = oneShot.get();
        manager->lobbyAudioSource = music;
        manager->lobbyMusic = EffectsHarness::Clip("music", 30.0f);
        manager->buttonSounds = {EffectsHarness::Clip("click0", 0.1f),
                                 EffectsHarness::Clip("click1", 0.1f)};
        profile.settings = std::make_unique<Settings>();
        profile.settings->musicActive = true;
    }
    // The active pointer is static and outlives the fixture. Without this reset a later test could
    // reach a manager whose world is already destroyed.
    ~SoundManagerTest() override { SoundManager::active = nullptr; }

protected:
    void Start() {
        manager->object().SetActive(true);
        h.Frame();
    }
    std::string Clicked() const {
        // The clip is read without a null check, which relies on a playing source having one. The
        // source itself is expected to exist, so call this after Start().
        const SoundSource* s = manager->audio.get();
        return s->isPlaying() ? s->source().clip->name : "";
    }

    EffectsHarness h;
    // Built from the world, so it has to be declared after the harness that owns it.
    test::WorldProfile profile{*h.world};
    engine::ObjectRegistry templateObjects;
    std::unique_ptr<SceneObject> oneShot;
    SoundSource* music = nullptr;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, ClickIdsOutsideTheListPlayNothing) {
    Start();
    struct Case {
        int id;
        const char* plays;
    };
    // With two clips the valid ids are 0 and 1, so -1 and 2 test the nearest ids on either side.
    for (const Case& c : std::vector<Case>{{-1, ""}, {2, ""}, {0, "click0"}, {1, "click1"}}) {
        // Without the stop, a click still sounding from the case before could be taken for the
        // result of this one.
        manager->audio->Stop();
        SoundManager::PlayClick(c.id);
        EXPECT_EQ(Clicked(), c.plays) << c.id;
    }
}

TEST_F(SoundManagerTest, MusicFollowsTheSettingsWithoutRestartingWhatPlays) {
    Start();
    ASSERT_TRUE(music->isPlaying()) << "starts with the manager";
    EXPECT_TRUE(music->source().loop);
    h.Run(1.0f);
    const float played = music->time();
    EXPECT_GT(played, 0.5f);
    // Applying the settings reaches the scene's manager.
    profile.ApplySettings(h.world.get());
    // Applying unchanged settings must leave the music running. A restart would put the time back
    // to 0, well below the value read before.
    EXPECT_GE(music->time(), played) << "not restarted";
    profile.settings->musicActive = false;
    profile.ApplySettings(h.world.get());
    EXPECT_FALSE(music->isPlaying());
    profile.settings->musicActive = true;
    profile.ApplySettings(h.world.get());
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->time(), 0.0f) << "from the beginning";
}

TEST_F(SoundManagerTest, WithoutSettingsOrMusicSourceNothingHappens) {
    // The manager starts while there are no settings at all, which must count as music off and not
    // fail.
    profile.settings.reset();
    Start();
    EXPECT_FALSE(music->isPlaying());
    manager->lobbyAudioSource = nullptr;
    profile.settings = std::make_unique<Settings>();
    profile.settings->musicActive = true;
    // Now the settings ask for music but the source is missing, so the call must return without
    // touching it.
    manager->ApplySettings();
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(SoundManagerTest, OneShotSoundsPlayThenRemoveThemselves) {
    Start();
    SoundObject* flat = SoundManager::Create2D(EffectsHarness::Clip("reload", 0.5f), 0.5f);
    SceneObject* parent = h.world->CreateObject("Rig");
    SoundObject* placed = SoundManager::Create3D(EffectsHarness::Clip("whoosh", 1.0f), 0.5f,
                                                 {1, 2, 3}, &parent->transform());
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(flat->audio->spatialBlend, 0.0f);
    EXPECT_EQ(flat->audio->volume, 0.5f);
    EXPECT_EQ(placed->audio->spatialBlend, 1.0f);
    EXPECT_TRUE(placed->transform().position() == Vector3(1, 2, 3));
    EXPECT_EQ(placed->transform().parent(), &parent->transform());
    // Both sounds destroy themselves during the runs below, so later checks go through references
    // and not the raw pointers.
    const engine::Ref<SoundObject> flatRef = flat;
    const engine::Ref<SoundObject> placedRef = placed;
    h.Frame();
    EXPECT_TRUE(flat->audio->isPlaying());
    parent->transform().SetPosition({10, 0, 0});
    // The parent stood at the origin when the sound was placed, so the offset is (1, 2, 3). Moving
    // the parent by 10 along x gives (11, 2, 3).
    EXPECT_TRUE(placed->transform().position() == Vector3(11, 2, 3)) << "moves with its parent";
    // About 0.6 s have passed here, beyond the 0.5 s clip but short of the 1 s one. The second run
    // brings it to about 1.2 s and ends both.
    h.Run(0.6f);
    EXPECT_FALSE(flatRef) << "gone once silent";
    EXPECT_TRUE(placedRef);
    h.Run(0.6f);
    EXPECT_FALSE(placedRef);
}

TEST_F(SoundManagerTest, AOneShotWithoutAClipRemovesItselfOnTheNextFrame) {
    Start();
    const engine::Ref<SoundObject> ref = SoundManager::Create2D({}, 1.0f);
    ASSERT_TRUE(ref);
    h.Frame();
    EXPECT_TRUE(ref) << "its first frame starts it";
    h.Frame();
    EXPECT_FALSE(ref);
}

TEST(SoundManager, WithoutAManagerNothingIsCreated) {
    EffectsHarness h;
    SoundManager::active = nullptr;
    EXPECT_EQ(SoundManager::Create2D(EffectsHarness::Clip("x", 1), 1.0f), nullptr);
    // Nothing to compare here: the call only has to return while no manager is active.
    SoundManager::PlayClick(0);
}

}  // namespace
}  // namespace game
