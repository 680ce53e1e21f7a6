// The headless runner: the sample scene runs clean; a broken asset fails with its location.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/app/App.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Checks a whole run of the game at three levels. Application is driven in-process with a good
// scene and a broken one, the built binary is run as a child process and judged by its exit code
// and text, and FrameLoop is stepped by hand with a system that logs its calls. The tests with bad
// assets build their folder with BrokenAssets and look for the file and the JSON pointer in the
// reported error. RunBinary returns a RunResult that holds stdout and stderr in one string.
struct RunResult {
    int exitCode;
    std::string output;
};

// Runs the real binary (built next to the tests) and collects stdout and stderr.
RunResult RunBinary(const std::string& args) {
    // The game binary sits next to this test program.
    std::filesystem::path bin =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "rotorstorm";
    // The redirection belongs to the shell that popen starts. Without it the pipe would carry
    // stdout only, and an error printed to stderr would be missing from the output.
    std::string cmd = bin.string() + " " + args + " 2>&1";
    // The code starts at -1, so a failed popen shows up as a failed run and not as a clean exit.
    RunResult r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        return r;
    }
    std::array<char, 4096> buf{};
    std::size_t n;
    // Reads until end of file before pclose, so the child can't block on a full pipe or lose its
    // reader halfway through its output.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
        r.output.append(buf.data(), n);
    }
    int status = pclose(pipe);
    // The wait status is not the exit code itself. A child ended by a signal has no exit code and
    // is reported as -1, which also fails the checks for 0.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// One folder per test: ctest runs tests in parallel.
std::filesystem::path BrokenAssets() {
    auto root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "broken-assets" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an earlier run of the same test left, so only the files written below are in the
    // folder.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "config");
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates" / "Samples");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before the path is returned.
    std::ofstream(root / "config" / "build.json") << R"({"scenes": ["sample"]})";
    std::ofstream(root / "scenes" / "sample.json")
        << R"({"objects": [{"template": "Samples/Spinner"}]})";
    std::ofstream(root / "templates" / "Samples" / "Spinner.json")
        << R"({"components": [{"type": "Spinner", "fields": {"degreesPerSecond": [0, "fast", 0]}}]})";
    return root;
}

// The clock and the world are read after Run returns, while app is still alive. For Spark to be
// gone, the 60 frames must add up to at least 0.5 s, about 8.4 ms a frame.
TEST(Application, SampleSceneRunsSixtyFramesAndDumpsItsTree) {
    AppOptions o;
    o.scene = "sample";
    o.frames = 60;
    Application app(o);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(Clock::frameCount(), 60);
    Scene& s = app.world().activeScene();
    EXPECT_EQ(s.name(), "sample");
    EXPECT_NE(s.FindRoot("Left"), nullptr);
    EXPECT_EQ(s.FindRoot("Spark"), nullptr) << "its Lifetime of 0.5 s ended";
    std::string dump = DumpWorld(app.world());
    EXPECT_NE(dump.find("\"Spinner\""), std::string::npos);
}

TEST(Application, BrokenTemplateFailsTheRunWithFileAndPointer) {
    AppOptions o;
    o.scene = "sample";
    o.frames = 5;
    o.assetsDir = BrokenAssets().string();
    Application app(o);
    EXPECT_NE(app.Run(), 0);
    // An ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(app.assets().errors().empty());
    // The pointer walks the JSON: component 0, its fields, degreesPerSecond, then element 1, which
    // is the string "fast" between two valid numbers.
    const LoadError& e = app.assets().errors().front();
    EXPECT_NE(e.file.find("Spinner.json"), std::string::npos);
    EXPECT_EQ(e.pointer, "/components/0/fields/degreesPerSecond/1");
}

TEST(Application, BinaryRunsTheSampleHeadless) {
    RunResult r = RunBinary("--headless --scene sample --frames 60 --dump-scene");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\"scenes\""), std::string::npos);
}

TEST(Application, BinaryExitsNonZeroOnABrokenAsset) {
    RunResult r =
        RunBinary("--headless --scene sample --frames 5 --assets " + BrokenAssets().string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(
        r.output.find("Spinner.json: /components/0/fields/degreesPerSecond/1: expected a number"),
        std::string::npos)
        << r.output;
}

// The media loaders know only the resource path; the run names the file and field that asked.
TEST(Application, BinaryNamesTheFieldOfAMissingMeshOrSound) {
    const std::filesystem::path root = BrokenAssets();
    // Opening the stream truncates the file, so this replaces the Spinner template. Now both
    // component types are real and only the assets they name are missing.
    std::ofstream(root / "templates" / "Samples" / "Spinner.json") << R"({"components": [
        {"type": "MeshRenderer", "fields": {"mesh": "zzz"}},
        {"type": "SoundSource", "fields": {"clip": "zzz"}}]})";
    RunResult r = RunBinary("--headless --scene sample --frames 5 --assets " + root.string());
    EXPECT_NE(r.exitCode, 0);
    // Both messages must appear in the one run, so the first missing asset may not hide the
    // second. The index after /components/ tells them apart.
    for (const char* expected :
         {"Spinner.json: /components/0/fields/mesh: \"zzz\": expected a mesh",
          "Spinner.json: /components/1/fields/clip: \"zzz\": expected a sound"}) {
        EXPECT_NE(r.output.find(expected), std::string::npos) << expected << "\n" << r.output;
    }
}

TEST(Application, BinaryHasHelp) {
    RunResult r = RunBinary("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("--frames"), std::string::npos);
}

// Writes one letter for each call it gets, so a frame reads as a string and both the order and the
// number of calls are compared at once. EndFrame closes the frame with a bar.
struct CountingSystem : FrameSystem {
    std::string log;
    void PollInput() override { log += "i"; }
    void DispatchNetwork() override { log += "n"; }
    void FixedStep(float dt) override {
        EXPECT_FLOAT_EQ(dt, FrameLoop::kDefaultFixedDeltaTime);
        log += "f";
    }
    void DeliverContacts() override { log += "c"; }
    void Render() override { log += "r"; }
    void MixAudio() override { log += "a"; }
    void EndFrame() override { log += "|"; }
};

// The time left over carries from frame to frame. 0.0167 s gives no step, 0.0333 s gives one and
// leaves 0.0133 s, and 0.03 s gives one and leaves 0.01 s. Contacts are delivered after each fixed
// step, not once a frame, hence "fcfcfc".
TEST(FrameLoop, SystemsRunInTheirPlacesAndFixedStepsAtFiftyHertz) {
    Clock::Reset();
    World world;
    FrameLoop loop(world);
    CountingSystem sys;
    loop.AddSystem(sys);
    for (int i = 0; i < 3; ++i) {
        loop.Step(1.0f / 60.0f);  // 0.0167 s frames: a fixed step in most frames
    }
    loop.Step(0.05f);  // with the 0.01 s left over, three steps are due
    EXPECT_EQ(sys.log, "inra|infcra|infcra|infcfcfcra|");
    EXPECT_EQ(loop.fixedStepCount(), 5);
    loop.RemoveSystem(sys);
    loop.Step(1.0f);
    // The four frames logged 5 + 7 + 7 + 11 = 30 characters. The length stays there because the
    // removed system gets no calls from the long frame, though the loop still counts its steps.
    EXPECT_EQ(sys.log.size(), 30u);
    EXPECT_EQ(loop.fixedStepCount(), 10) << "a long frame takes at most five steps";
}

}  // namespace
}  // namespace engine
