// The real `rotorstorm` program driven by --input-script on the UI gallery: a scripted click
// flips the toggle and scripted typing fills the name field, read back from --dump-scene.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "ProgramRun.h"

namespace {

using namespace rs_test;
namespace fs = std::filesystem;

// Screen points of the gallery at 1280x720 (origin bottom-left): the toggle's check box and
// the name field.
// Each click repeats its point on the frame it presses: in a window, the real pointer's own
// events (the window appearing under it) may move the pointer in between.
constexpr const char* kGalleryScript = R"(# flip the toggle, then rename the pilot
2 mouse 466 272
3 mouse 466 272
3 press MouseLeft
4 mouse 466 272
4 release MouseLeft
5 mouse 1050 548
6 mouse 1050 548
6 press MouseLeft
7 mouse 1050 548
7 release MouseLeft     # focuses the field, the caret where it was clicked
8 press LeftControl
9 press A                # selects all of "Pilot"
10 release A
10 release LeftControl
11 text "Zoë #1"        # replaces the selection
12 press Return
13 release Return
)";

void ExpectGalleryChanged(const ProgramRun& run) {
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto dump = SceneDump(run.output);
    ASSERT_TRUE(dump && !dump->is_discarded()) << run.output;
    const nlohmann::json* toggle = SceneFields(*dump, "Gallery/Controls/Toggle", "Toggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->value("isOn", true), false) << "the scene starts with it on";
    const nlohmann::json* name = SceneFields(*dump, "Gallery/Forms/NameInput", "InputField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->value("text", ""), "Zoë #1") << "the scene starts with \"Pilot\"";
}

std::string GalleryArguments(const fs::path& dir, const fs::path& script) {
    return "--scene ui_gallery --frames 15 --dump-scene --data-dir " + (dir / "data").string() +
           " --input-script " + script.string();
}

TEST(InputScript, DrivesTheGalleryHeadless) {
    const fs::path dir = WorkDir("headless");
    const fs::path script = WriteScript(dir, kGalleryScript);
    ExpectGalleryChanged(Rotorstorm("--headless " + GalleryArguments(dir, script)));
}

TEST(InputScript, DrivesTheGalleryInAWindowBesideTheRealDevices) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    const fs::path dir = WorkDir("window");
    const fs::path script = WriteScript(dir, kGalleryScript);
    const ProgramRun run = Rotorstorm("--width 1280 --height 720 " + GalleryArguments(dir, script));
    if (run.output.find("Continuing without graphics") != std::string::npos) {
        GTEST_SKIP() << "no usable OpenGL on this display";
    }
    ExpectGalleryChanged(run);
}

TEST(InputScript, ABadLineStopsTheRunBeforeTheFirstFrame) {
    struct Case {
        const char* name;
        const char* script;  // nullptr: no such file
        const char* message;
    };
    const Case cases[] = {
        {"unknown-action", "1 press W\n2 jump\n", ":2: unknown action \"jump\""},
        {"unclosed-text", "\n\n3 text \"abc\n", ":3: quoted text without its closing '\"'"},
        {"missing-file", nullptr, ": can't read the input script"},
    };
    for (const Case& c : cases) {
        const fs::path dir = WorkDir(c.name);
        const fs::path script =
            c.script != nullptr ? WriteScript(dir, c.script) : dir / "no-such-script.txt";
        const ProgramRun run =
            Rotorstorm("--headless --scene ui_gallery --frames 3 --data-dir " +
                       (dir / "data").string() + " --input-script " + script.string());
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_NE(run.output.find(script.string() + c.message), std::string::npos)
            << c.name << ":\n"
            << run.output;
        EXPECT_EQ(run.output.find("running scene"), std::string::npos) << c.name;
    }
}

}  // namespace
