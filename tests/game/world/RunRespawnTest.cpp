// A crash in a run: the player's helicopter tells the run, which takes a heart and brings the
// helicopter back 4 s later; the map's own respawn timer never runs beside it, even on a map
// that sets one.
#include <gtest/gtest.h>

#include "../aircraft/AircraftHarness.h"
#include "../data/DataTestSupport.h"
#include "game/world/LevelManager.h"

namespace game::testing {
namespace {

using engine::Vector3;

TEST(RunRespawn, ACrashCostsAHeartAndOnlyTheRunBringsTheHelicopterBack) {
    test::ScratchDirectory dir;
    AircraftHarness f;
    test::WorldProfile profile(f.h.world);
    profile.stats = UserStats::Create();
    Game::gameMode() = GameMode::HeliRun;
    Game& game = Deref(Game::active.get());
    game.respawnActive = true;  // a map's timer that would bring it back after 3 s
    game.respawnTimePlayer = 3.0f;
    engine::SceneObject& o = Deref(f.h.world.CreateObject("LevelManager"));
    o.SetActive(false);
    auto* run = o.AddComponent<LevelManager>();
    run->maxHearts = 3;
    run->levels = {LevelData{}};
    o.SetActive(true);
    Aircraft& a = Deref(f.SpawnPlayer("heli_wasp", 21));
    a.OnStartGame();
    f.h.Frames(40);

    engine::ControllerColliderHit hit;
    hit.object = &Deref(f.h.world.CreateObject("Wall"));
    a.OnControllerColliderHit(hit);
    ASSERT_TRUE(a.isDead());
    EXPECT_EQ(run->hearts, 2);
    f.h.Run(3.5f);
    EXPECT_TRUE(a.isDead()) << "the map's 3 s timer does not run in a run";
    f.h.Run(0.7f);
    ASSERT_TRUE(a.isAlive());
    EXPECT_EQ(a.life(), 1) << "brought back once";
    f.h.Run(5.0f);
    EXPECT_EQ(a.life(), 1);
    EXPECT_EQ(run->hearts, 2);
}

}  // namespace
}  // namespace game::testing
