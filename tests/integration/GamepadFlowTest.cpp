// A game controller as a player uses one: the real `rotorstorm` in a window, its script's pad
// lines played on SDL's virtual joystick (so through SDL's game controller events and mapping),
// flies the Wasp off its Training pad on the sticks and A, fires on the right trigger and opens
// the pause menu on Start; the scene dump says what happened.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ProgramRun.h"

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

// The object at `path` is shown: it and its parents active.
bool Shown(const nlohmann::json& objects, std::string_view path) {
    const std::size_t slash = path.find('/');
    for (const nlohmann::json& o : objects) {
        if (!o.is_object() || o.value("name", "") != path.substr(0, slash)) {
            continue;
        }
        if (!o.value("active", true)) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        if (auto children = o.find("children"); children != o.end()) {
            return Shown(*children, path.substr(slash + 1));
        }
    }
    return false;
}

bool ShownIn(const nlohmann::json& dump, std::string_view path) {
    for (const nlohmann::json& scene : dump.at("scenes")) {
        if (Shown(scene.at("objects"), path)) {
            return true;
        }
    }
    return false;
}

struct Seen {
    double height = -1e9;
    int rounds = -1;  // in the gun's magazine, as the HUD shows it ("200 / 100")
    bool paused = false;
};

// The player's helicopter carries the one character controller.
void Look(const nlohmann::json& o, Seen& seen) {
    for (const auto& c : o.value("components", nlohmann::json::array())) {
        if (c.value("type", "") == "CharacterController") {
            seen.height = o["position"][1];
        }
    }
}

Seen Fly(const fs::path& dir, const std::string& script, int frames) {
    const ProgramRun r = Rotorstorm(
        "--width 640 --height 360 --fps 50 --dt 0.02 --scene map_valley --mode training"
        " --aircraft heli_wasp --difficulty easy --seed 7 --dump-scene --frames " +
        std::to_string(frames) + " --data-dir " + (dir / "data").string() + " --input-script " +
        WriteScript(dir, script).string());
    EXPECT_EQ(r.exitCode, 0) << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("game controller \"Rotorstorm virtual pad\" plugged in"),
              std::string::npos)
        << "the virtual pad came through SDL";
    Seen seen;
    const auto dump = SceneDump(r.output);
    if (!dump || dump->is_discarded()) {
        ADD_FAILURE() << "no scene dump";
        return seen;
    }
    for (const auto& scene : (*dump)["scenes"]) {
        for (const auto& o : scene.value("objects", nlohmann::json::array())) {
            Look(o, seen);
        }
    }
    const std::string ammo = TextAt(*dump, "HUD/UIGame/Weapons/text");
    if (!ammo.empty() && std::isdigit(static_cast<unsigned char>(ammo[0]))) {
        seen.rounds = std::stoi(ammo);
    }
    seen.paused = ShownIn(*dump, "HUD/MenuGame");
    return seen;
}

TEST(GamepadFlow, AVirtualPadFliesFiresAndOpensThePauseMenu) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const fs::path dir = WorkDir("gamepad-flow");
    // Left stick up opens the throttle, A climbs, the right trigger fires, Start pauses.
    const std::string script =
        "5 pad attach\n"
        "60 pad axis LeftY -1\n100 pad axis LeftY 0\n"
        "60 pad press A\n220 pad release A\n"
        "230 pad axis RightTrigger 1\n280 pad axis RightTrigger 0\n"
        "300 pad press Start\n303 pad release Start\n";
    const Seen onPad = Fly(dir, script, 40);
    const Seen flown = Fly(dir, script, 228);
    const Seen fired = Fly(dir, script, 290);
    const Seen paused = Fly(dir, script, 320);
    EXPECT_GT(flown.height, onPad.height + 30.0) << "off the pad and climbing on A";
    ASSERT_GT(flown.rounds, 0) << "the gun is loaded before it fires";
    EXPECT_LT(fired.rounds, flown.rounds) << "the right trigger fires the gun";
    EXPECT_FALSE(fired.paused);
    EXPECT_TRUE(paused.paused) << "Start opens the pause menu";
}

}  // namespace
