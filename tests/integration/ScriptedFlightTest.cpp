// Flights as a player flies them: the real `rotorstorm` runs a Training match on the valley
// headless, its keyboard and mouse played from a script, and the scene dump says where the
// helicopter went. Headless runs step a fixed time and the seed fixes every draw, so a script
// flies the same path every time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;

struct Pose {
    double x = 0, y = 0, z = 0;
    double yaw = 0;  // degrees
    bool found = false;
};

double Horizontal(const Pose& a, const Pose& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

double Distance(const Pose& a, const Pose& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// The take-off: full throttle, and the climb key held for a few seconds.
std::vector<std::string> TakeOff(int climbUntil) {
    return {"60 press W", "60 press Space", std::to_string(climbUntil) + " release Space"};
}

// `frames` frames of an easy Training on the valley in the Wasp, flown by the script's lines
// (50 frames a second), with the scene dumped at the end.
rs_test::ProgramRun FlyTraining(const fs::path& dir, const std::vector<std::string>& script,
                                int frames) {
    std::string text;
    for (const std::string& line : script) {
        text += line + "\n";
    }
    return rs_test::Rotorstorm(
        "--headless --scene map_valley --mode training --aircraft heli_wasp --difficulty easy"
        " --seed 7 --dt 0.02 --frames " +
        std::to_string(frames) + " --data-dir " + (dir / "data").string() + " --input-script " +
        rs_test::WriteScript(dir, text).string() + " --dump-scene");
}

// The player's helicopter after `frames` frames of the script (50 frames a second).
Pose FlyAndLook(const std::string& name, const std::vector<std::string>& script, int frames) {
    const fs::path dir = rs_test::WorkDir("flight-" + name + "-" + std::to_string(frames));
    const rs_test::ProgramRun run = FlyTraining(dir, script, frames);
    Pose pose;
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    const auto dump = rs_test::SceneDump(run.output);
    if (!dump || dump->is_discarded()) {
        ADD_FAILURE() << "no scene dump";
        return pose;
    }
    for (const auto& scene : (*dump)["scenes"]) {
        for (const auto& o : scene.value("objects", nlohmann::json::array())) {
            // The player's is the one helicopter that carries a character controller (the
            // bots fly on their motor).
            bool controlled = false;
            for (const auto& c : o.value("components", nlohmann::json::array())) {
                controlled = controlled || c.value("type", "") == "CharacterController";
            }
            if (!controlled) {
                continue;
            }
            const auto& p = o["position"];
            const auto& q = o["rotation"];  // x, y, z, w
            pose.x = p[0];
            pose.y = p[1];
            pose.z = p[2];
            const double qx = q[0], qy = q[1], qz = q[2], qw = q[3];
            pose.yaw = std::atan2(2 * (qw * qy + qx * qz), 1 - 2 * (qy * qy + qx * qx)) * 180.0 /
                       3.14159265358979;
            pose.found = true;
        }
    }
    EXPECT_TRUE(pose.found) << "the player's helicopter is in the match";
    return pose;
}

// Whether Training's first waypoint marker is still in the scene after `frames` frames.
bool WaypointStands(const std::vector<std::string>& script, int frames) {
    const fs::path dir = rs_test::WorkDir("waypoint-" + std::to_string(frames));
    const rs_test::ProgramRun run = FlyTraining(dir, script, frames);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 2000);
    const auto dump = rs_test::SceneDump(run.output);
    if (!dump || dump->is_discarded()) {
        ADD_FAILURE() << "no scene dump";
        return false;
    }
    return rs_test::SceneFields(*dump, "Waypoints/Waypoint 1/marker", "MarkerObject") != nullptr;
}

constexpr int kLevelOff = 400;      // the view is brought level: flight along the nose holds height
constexpr int kCircleFrom = 700;    // the helicopter is at cruising speed by then
constexpr int kCircleUntil = 1100;  // 400 frames of a steady turn, 800 pixels: one full circle

std::vector<std::string> Circuit() {
    std::vector<std::string> s = TakeOff(300);
    s.push_back(std::to_string(kLevelOff) + " mouseby 0 -13");
    for (int f = kCircleFrom; f < kCircleUntil; ++f) {
        s.push_back(std::to_string(f) + " mouseby 2 0");
    }
    return s;
}

TEST(ScriptedFlight, TakesOffFromThePadAndClimbsWhileTheKeyIsHeld) {
    const std::vector<std::string> script = TakeOff(300);
    const Pose onPad = FlyAndLook("takeoff", script, 30);
    const Pose lifted = FlyAndLook("takeoff", script, 150);
    const Pose climbed = FlyAndLook("takeoff", script, 300);
    EXPECT_GT(lifted.y, onPad.y + 5.0) << "off the pad two seconds after the throttle";
    EXPECT_GT(climbed.y, onPad.y + 150.0) << "climbing all the while the key is held";
}

// The climb out of the Training pad runs through the first waypoint (150 m up, 170 m south of
// the pad), which stands until the helicopter reaches it.
TEST(ScriptedFlight, TrainingsFirstWaypointStandsUntilTheClimbOutReachesIt) {
    const std::vector<std::string> script = TakeOff(200);
    EXPECT_TRUE(WaypointStands(script, 150)) << "on the way, before it is reached";
    EXPECT_FALSE(WaypointStands(script, 400)) << "flown through";
}

TEST(ScriptedFlight, ALevelViewHoldsTheHeightAtCruisingSpeed) {
    const std::vector<std::string> script = Circuit();
    const Pose start = FlyAndLook("level", script, kCircleFrom);
    const Pose earlier = FlyAndLook("level", script, kCircleFrom - 150);
    EXPECT_NEAR(start.y, earlier.y, 2.0) << "three seconds of level flight";
    EXPECT_GT(Horizontal(start, earlier), 150.0) << "covering ground at full throttle";
}

TEST(ScriptedFlight, AFullCircleUnderTheMouseComesBackToItsStart) {
    const std::vector<std::string> script = Circuit();
    const Pose start = FlyAndLook("circuit", script, kCircleFrom);
    const Pose halfway = FlyAndLook("circuit", script, (kCircleFrom + kCircleUntil) / 2);
    const Pose end = FlyAndLook("circuit", script, kCircleUntil);
    EXPECT_GT(Horizontal(start, halfway), 100.0) << "the circle is a wide one";
    EXPECT_LT(Distance(start, end), 10.0) << "start " << start.x << " " << start.y << " " << start.z
                                          << ", end " << end.x << " " << end.y << " " << end.z;
}

TEST(ScriptedFlight, ADiveIntoTheGroundCrashesAndTheHelicopterComesBackAtItsPad) {
    std::vector<std::string> script = TakeOff(160);
    script.push_back("300 mouseby 0 -150");
    const Pose pad = FlyAndLook("crash", script, 30);
    const Pose wreck = FlyAndLook("crash", script, 500);
    const Pose stillWreck = FlyAndLook("crash", script, 700);
    const Pose respawned = FlyAndLook("crash", script, 830);
    EXPECT_GT(Horizontal(pad, wreck), 100.0) << "it flew off before the dive";
    EXPECT_LT(Distance(wreck, stillWreck), 0.5) << "the wreck lies still until the respawn";
    EXPECT_LT(Horizontal(pad, respawned), 10.0) << "back at its pad after the countdown";
}

}  // namespace
