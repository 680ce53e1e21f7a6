// The shipped sound managers' templates: what the menus and a match hear of one-shot sounds.
#include <gtest/gtest.h>

#include "WeaponsHarness.h"
#include "game/effects/SoundManager.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

class ShippedSoundManagerTest : public ::testing::Test {
protected:
    ~ShippedSoundManagerTest() override { SoundManager::active = nullptr; }
    SoundManager& Make(const char* path) {
        engine::SceneObject& o = Deref(h.world.Instantiate(
            Deref(h.db.LoadTemplate(path)), Vector3::zero(), engine::Quaternion::identity()));
        h.Frame();
        EXPECT_EQ(SoundManager::active.get(), o.GetComponent<SoundManager>());
        return Deref(o.GetComponent<SoundManager>());
    }
    void Shot(const char* path);

    WeaponsHarness h;
};

// The shipped sound manager gives a gun's shot a voice: the player's own gun, 15 m ahead of the
// chase camera, sounds at full level, and one far off falls away with distance.
TEST_F(ShippedSoundManagerTest, TheMatchsPlaysAShotLoudAtTheChaseCameraAndFainterFarOff) {
    Shot("UI/match_sound_manager");
}

TEST_F(ShippedSoundManagerTest, TheMenusPlaysAShotLoudAtTheChaseCameraAndFainterFarOff) {
    Shot("UI/sound_manager");
}

// The menus' manager plays the lobby music; the match's has none to play over the engine.
TEST_F(ShippedSoundManagerTest, OnlyTheMenusManagerHasMusic) {
    EXPECT_NE(Make("UI/sound_manager").lobbyAudioSource.get(), nullptr);
    EXPECT_EQ(Make("UI/match_sound_manager").lobbyAudioSource.get(), nullptr);
}

void ShippedSoundManagerTest::Shot(const char* path) {
    Make(path);
    Character& c = Deref(h.Spawn(true, "u-1", "Me"));
    auto& w = h.Mount<WeaponHeli>(c, "Weapons/wpn_mg_m30");
    const Vector3 gun = w.transform().position();
    h.MakeCamera(gun - Vector3{0, 0, 15}, gun);
    h.Frame();
    w.magazineAmmoCount = 10;
    w.FireSingle({0, 1.5f, 200});
    h.Frame();
    const std::vector<SoundObject*> shots = h.world.FindObjectsOfType<SoundObject>();
    ASSERT_EQ(shots.size(), 1u) << "one shot, one sound";
    const engine::AudioSource& s = Deref(Deref(shots.front()).audio.get()).source();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.clip.get(), w.soundFire.get());
    EXPECT_EQ(s.spatialBlend, 1.0f);
    struct Case {
        float distance;
        float minGain;
        float maxGain;
    };
    for (const Case& k : {Case{15, 1, 1}, Case{80, 0.15f, 0.4f}, Case{1000, 0.01f, 0.05f}}) {
        EXPECT_GE(s.Attenuation(k.distance), k.minGain) << k.distance;
        EXPECT_LE(s.Attenuation(k.distance), k.maxGain) << k.distance;
    }
}

}  // namespace
}  // namespace game
