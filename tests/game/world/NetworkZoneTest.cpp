// The shrinking play zone: its stage clock, the safe circles it draws, the shrink that brings
// the zone onto them, who is inside, the state a client follows, the damage outside it and the
// modes that have none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../objects/ObjectsHarness.h"
#include "engine/time/Time.h"
#include "game/aircraft/Aircraft.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkZone.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

// A zone of `stages` (wait, speed, radius, damage) after `start` seconds.
std::string ZoneTemplate(float start, const std::string& stages, const std::string& modes = "") {
    // The mode list goes in as raw JSON, so a caller passes text such as ["Training", "Team"].
    // When it is empty no Destroyer component is written at all, and the zone then exists in every
    // mode. The showing distances of 100 (ring) and 50 (wall) are the ones the visibility test
    // measures against.
    return R"({"name": "TestZone", "components": [)" +
           (modes.empty() ? std::string()
                          : R"({"type": "Destroyer", "fields": {"gameModes": )" + modes + "}},") +
           R"({"type": "NetworkZone", "fields": {"showZone": true, "startTime": )" +
           std::to_string(start) +
           R"(, "zoneShowingDistance": 100, "wallShowingDistance": 50, "zones": [)" + stages +
           R"(]}}],
  "children": [
    {"name": "circle", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Primitives/Tube"}}]},
    {"name": "safeZone"},
    {"name": "wall", "children": [{"name": "panel", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Primitives/Quad"}}]}]}
  ]})";
}

// One entry of the "zones" array. Callers join several with a comma themselves.
std::string Stage(float time, float speed, float radius, float damage) {
    return R"({"time": )" + std::to_string(time) + R"(, "shrinkSpeed": )" + std::to_string(speed) +
           R"(, "radius": )" + std::to_string(radius) + R"(, "damageRate": )" +
           std::to_string(damage) + "}";
}

class NetworkZoneTest : public ::testing::Test {
protected:
    // The object stays inactive while the size is set, so activation already sees 2000. That edge
    // length is also the zone's first radius, and half of it, 1000, is the map area's radius.
    NetworkZoneTest() {
        SceneObject& area = Deref(h.world.CreateObject("MapArea"));
        area.SetActive(false);
        area.AddComponent<MapArea>()->size = 2000;
        area.SetActive(true);
        h.Frame();
    }
    // The active area is static and outlives this fixture's world, so it is cleared here, or the
    // next test would start with a stale one.
    ~NetworkZoneTest() override { MapArea::active.Reset(); }

    // The zone made and started, or nullptr when its mode removed it.
    NetworkZone* TryMake(float start, const std::string& stages, const std::string& modes = "") {
        // The fixture keeps ownership of every parsed template, so none dies while objects made
        // from it are still in the world.
        _templates.push_back(
            h.db.ParseTemplate(ZoneTemplate(start, stages, modes), "tests/z.json"));
        EXPECT_TRUE(h.db.errors().empty());
        const engine::ObjectRef o = h.world.Instantiate(*_templates.back());
        h.Frame();  // its start step
        // The reference reads null once the object is gone, which is how a removal by the mode is
        // seen after the frame above.
        return o.get() != nullptr ? o->GetComponent<NetworkZone>() : nullptr;
    }
    NetworkZone& Make(float start, const std::string& stages, const std::string& modes = "") {
        return Deref(TryMake(start, stages, modes));
    }
    // Runs the frames of `seconds` and returns the zone's first stage change within them.
    float RunUntilStageOrShrink(NetworkZone& z, float seconds) {
        // The starting stage and shrink flag are remembered and compared after each frame. The
        // time returned is therefore up to a frame late, which the callers' 0.1 s tolerance
        // absorbs, and -1 means that nothing changed.
        const int index = z.zoneIndex;
        const bool shrinking = z.isShrinking;
        const float from = engine::Clock::time();
        while (engine::Clock::time() - from < seconds) {
            h.Frame();
            if (z.zoneIndex != index || z.isShrinking != shrinking) {
                return engine::Clock::time() - from;
            }
        }
        return -1.0f;
    }

    testing::ObjectsHarness h;
    // Declared after the harness and so destroyed before it, while the world and the database
    // still exist.
    std::vector<std::unique_ptr<SceneObject>> _templates;
};

TEST_F(NetworkZoneTest, TheFirstCircleCoversTheMapAndTheStagesFollowTheirWaits) {
    NetworkZone& z = Make(30, Stage(60, 10, 500, 2) + "," + Stage(20, 10, 200, 5));
    EXPECT_FLOAT_EQ(z.zoneRadius(), 2000.0f) << "the map's whole edge length";
    EXPECT_EQ(z.zoneIndex, -1);
    EXPECT_FALSE(z.isStarted());
    EXPECT_NEAR(RunUntilStageOrShrink(z, 40), 30.0f, 0.1f) << "the first circle after 30 s";
    EXPECT_EQ(z.zoneIndex, 0);
    EXPECT_FLOAT_EQ(z.safeZoneRadius(), 500.0f);
    EXPECT_NEAR(RunUntilStageOrShrink(z, 70), 60.0f, 0.1f) << "its shrink 60 s later";
    EXPECT_TRUE(z.isShrinking);
    // The shrink ends on the safe circle, and the last stage's circle shares the zone's centre.
    RunUntilStageOrShrink(z, 400);
    // The helper returns at the first change, so the index must move on in the same frame in which
    // the shrink ends.
    EXPECT_EQ(z.zoneIndex, 1);
    EXPECT_NEAR(z.zoneRadius(), 500.0f, 0.5f);
    EXPECT_LT(Vector3::Distance(z.safeZonePosition(), z.zonePosition()), 0.01f);
    EXPECT_TRUE(z.isEndCircle());
    // The first call covers the second stage's 20 s wait with half a second to spare, the second
    // its shrink. With the centres together the radius drops by 2 × 10 a second, so 500 to 200
    // takes about 15 s.
    RunUntilStageOrShrink(z, 20.5f);
    RunUntilStageOrShrink(z, 200);
    EXPECT_EQ(z.zoneIndex, 2) << "past the last stage";
    EXPECT_NEAR(z.zoneRadius(), 200.0f, 0.5f);
    // Index 2 is past the two stages, so the active stage has to fall back to the last entry.
    EXPECT_FLOAT_EQ(z.activeZone().damageRate, 5.0f) << "the last stage's damage stays";
    h.Run(30.0f);
    EXPECT_NEAR(z.zoneRadius(), 200.0f, 0.5f) << "the last circle holds";
}

TEST_F(NetworkZoneTest, AZeroWaitNeverMovesOn) {
    // A start of 0 or less never draws the first circle, so the index stays at -1. In the third
    // case the circle comes after 5 s, but the stage's own wait of 0 keeps the shrink from
    // beginning.
    const struct {
        float start;
        float stageWait;
        int indexAfter;
    } cases[] = {{0, 10, -1}, {-5, 10, -1}, {5, 0, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.start);
        NetworkZone& z = Make(k.start, Stage(k.stageWait, 10, 500, 2));
        h.Run(60.0f);
        EXPECT_EQ(z.zoneIndex, k.indexAfter);
        EXPECT_FALSE(z.isShrinking);
        h.world.Destroy(&z.object());
        h.Frame();
    }
}

// Quarter-second frames bring a 30 s wait to exactly 0: it has ended all the same.
TEST_F(NetworkZoneTest, AWaitTheFramesDivideExactlyStillEnds) {
    // A quarter is exact in binary, so 120 steps make 30 s and 40 more make 10 s with no rounding
    // left over. A wait that counts down to 0 must end, unlike one configured as 0, which never
    // does.
    NetworkZone& z = Make(30, Stage(10, 10, 500, 2));
    z.SetEnabled(false);
    for (int frame = 0; frame < 120; ++frame) {
        z.Step(0.25f, 0.25f);
    }
    EXPECT_EQ(z.zoneIndex, 0);
    for (int frame = 0; frame < 40; ++frame) {
        z.Step(0.25f, 0.25f);
    }
    EXPECT_TRUE(z.isShrinking);
}

TEST_F(NetworkZoneTest, SafePointsLieInsideThePulledInRange) {
    NetworkZone& z = Make(30, Stage(60, 10, 500, 2));
    z.SetEnabled(false);
    z.SetZoneRadius(800.0f);  // smaller than the map area's radius (1000): it bounds the draw
    // A fixed seed gives the same 200 points in every run.
    engine::Random::Seed(5);
    for (int i = 0; i < 200; ++i) {
        const float d = z.DistanceToZone(z.GetRandomSafePoint(300.0f));
        // The zone's 800 less the 300 passed in leaves 500, so the distances lie between 150 and
        // 450. Bounded by the map's 1000 instead, the range would be 210 to 630.
        EXPECT_GE(d, 0.3f * 500.0f - 0.01f);
        EXPECT_LE(d, 0.9f * 500.0f + 0.01f);
    }
}

TEST_F(NetworkZoneTest, TheShrinkMeetsTheSafeCircleWhenTheCentreArrives) {
    NetworkZone& z = Make(30, Stage(1, 10, 200, 2));
    z.SetEnabled(false);
    // Makes the first stage, with its speed of 10, the current one without running the wait.
    z.zoneIndex = 0;
    const struct {
        Vector3 safeCentre;
        float seconds;
        float radiusAfter;
    } cases[] = {
        {{100, 0, 0}, 10.0f, 200.0f},  // 100 apart at 10/s: centre and radius in ~10 s
        {{0.5f, 0, 0}, 5.0f, 300.0f},  // within 1: the radius drops 2 × speed a second
    };
    for (const auto& k : cases) {
        z.SetZonePosition({0, 0, 0});
        z.SetZoneRadius(400.0f);
        z.SetSafeZonePosition(k.safeCentre);
        z.SetSafeZoneRadius(200.0f);
        const float dt = 0.02f;
        // The small margin stops an extra step when the summed 0.02s fall just short of the full
        // time.
        for (float t = 0.0f; t < k.seconds - 1e-3f; t += dt) {
            z.DoShrink(dt);
        }
        // In the first case the radius has to lose 200 while the centre travels 100. In the second
        // it loses 2 × 10 × 5 = 100, so it is still at 300, short of the safe circle.
        EXPECT_NEAR(z.zoneRadius(), k.radiusAfter, 2.5f) << k.safeCentre.x;
        EXPECT_LT(Vector3::Distance(z.zonePosition(), k.safeCentre), 0.5f) << k.safeCentre.x;
    }
}

TEST_F(NetworkZoneTest, InsideMeansStrictlyWithinAndTheHeightDoesNotCount) {
    NetworkZone& z = Make(30, Stage(60, 10, 500, 2));
    z.SetZonePosition({100, 50, 0});
    z.SetZoneRadius(200.0f);
    z.SetSafeZoneRadius(100.0f);
    EXPECT_FLOAT_EQ(z.zonePosition().y, 0.0f);
    // 199 from the centre on the ground, and the 400 of height is ignored.
    EXPECT_TRUE(z.InZone({299, 400, 0}));
    EXPECT_FALSE(z.InZone({300, 0, 0})) << "the border is outside";
    EXPECT_TRUE(z.OutOfZone({100, 0, 250}));
    // The safe radius as a share of the zone's: 100 of 200, and 100 percent once they are equal.
    EXPECT_FLOAT_EQ(z.shrinkPercent(), 50.0f);
    z.SetSafeZoneRadius(200.0f);
    EXPECT_FLOAT_EQ(z.shrinkPercent(), 100.0f);
}

TEST_F(NetworkZoneTest, AClientFollowsTheMastersStateAndTheRingShowsNearTheBorder) {
    NetworkZone& master = Make(30, Stage(45, 10, 500, 2) + "," + Stage(30, 10, 250, 4));
    // Both zones have the same stage table, because the client takes the radius from its own table
    // by the received index.
    NetworkZone& client = Make(30, Stage(45, 10, 500, 2) + "," + Stage(30, 10, 250, 4));
    client.SetEnabled(false);
    master.SetEnabled(false);
    master.SelectNextSafeZone();
    // The fraction tells truncation from rounding, which would give 13.
    master.remainingTime = 12.7f;
    // The same method works both ways: it writes to an empty stream and reads from one built on
    // received values.
    StateStream out;
    master.OnNetworkState(out);
    StateStream in(out.values());
    client.OnNetworkState(in);
    EXPECT_EQ(client.zoneIndex, 0);
    EXPECT_FLOAT_EQ(client.remainingTime, 12.0f) << "whole seconds";
    EXPECT_FLOAT_EQ(client.safeZoneRadius(), 500.0f) << "from the received stage";
    EXPECT_LT(Vector3::Distance(client.safeZonePosition(), master.safeZonePosition()), 0.01f);

    engine::MeshRenderer& ring = Deref(master.renderer.get());
    master.SetZonePosition({0, 0, 0});
    master.SetZoneRadius(1000.0f);
    master.UpdateZoneVisibility({0, 100, 500});
    EXPECT_FALSE(ring.enabled()) << "well inside";
    master.UpdateZoneVisibility({0, 100, 950});
    EXPECT_TRUE(ring.enabled()) << "within 100 of the border";
    // 20 from the border, inside the wall's distance of 50, while the 500 tried below is far
    // outside it.
    master.UpdateWallVisibility({0, 100, 980});
    engine::MeshRenderer& wall = Deref(master.wall.get());
    EXPECT_TRUE(wall.enabled());
    const Vector3 at = wall.transform().position();
    EXPECT_NEAR(at.z, 1000.0f, 0.5f) << "on the border nearest the player";
    EXPECT_NEAR(at.y, 100.0f, 0.5f) << "at the player's height";
    master.UpdateWallVisibility({0, 100, 500});
    EXPECT_FALSE(wall.enabled());
}

TEST_F(NetworkZoneTest, OutsideTheStartedZoneAHelicopterIsToldTheStagesDamage) {
    const AircraftHooks& hooks = AircraftHooks::In(h.world.context());
    ASSERT_TRUE(hooks.outOfZone);
    float rate = 0.0f;
    EXPECT_FALSE(hooks.outOfZone({5000, 0, 0}, rate)) << "no zone";
    NetworkZone& z = Make(1, Stage(60, 10, 500, 7));
    EXPECT_FALSE(hooks.outOfZone({5000, 0, 0}, rate)) << "not started";
    // The zone has started but is still in its first wait, with a radius of 2000. A point 5000 out
    // is outside and already gets that stage's 7.
    h.Run(1.5f);
    ASSERT_TRUE(z.isStarted());
    EXPECT_TRUE(hooks.outOfZone({5000, 0, 0}, rate));
    EXPECT_FLOAT_EQ(rate, 7.0f);
    EXPECT_FALSE(hooks.outOfZone({0, 0, 0}, rate));
}

TEST_F(NetworkZoneTest, ModesWithoutAZoneRemoveItAndItsParts) {
    Game::gameMode() = GameMode::Team;
    EXPECT_EQ(TryMake(30, Stage(60, 10, 500, 2), R"(["Training", "Team"])"), nullptr);
    EXPECT_EQ(NetworkZone::active.get(), nullptr);
    EXPECT_TRUE(h.world.FindObjectsOfType<NetworkZone>().empty());
    Game::gameMode() = GameMode::Solo;
    // The same list in a mode it does not name: the Destroyer is there, but the zone stays.
    NetworkZone& z = Make(30, Stage(60, 10, 500, 2), R"(["Training", "Team"])");
    EXPECT_EQ(NetworkZone::active.get(), &z);
    // A copy of the reference, since the zone that holds the original is destroyed below. The
    // marker has no parent, so it cannot go as a child of the zone and must be removed separately.
    const engine::ObjectRef marker = z.safeZone;
    EXPECT_EQ(Deref(marker.get()).transform().parent(), nullptr)
        << "detached from the zone's scale";
    h.world.Destroy(&z.object());
    h.Frame();
    EXPECT_EQ(marker.get(), nullptr) << "the marker goes with the zone";
}

}  // namespace
}  // namespace game
