// Options the program cannot honour are refused before anything runs, with a message naming the
// option and a non-zero exit; none of them may hang, play an empty match or pass for a good run.
#include <gtest/gtest.h>

#include <string>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;

struct Refusal {
    std::string arguments;
    std::string message;  // part of what the program says
};

TEST(OptionRefusal, OutOfRangeOrUnplayableOptionsAreRefusedWithAMessage) {
    const fs::path dir = rs_test::WorkDir("option-refusal");
    const fs::path report = dir / "report.json";
    const std::string data = " --data-dir " + dir.string();
    const std::string bots =
        " --headless --scene bot_arena --mode solo --report " + report.string();
    const Refusal cases[] = {
        {"--headless --frames 5 --dt 1e7", "--dt"},
        {"--headless --frames 5 --dt nan", "--dt"},
        {"--headless --frames 5 --dt 1e-300", "--dt"},
        {"--headless --frames 5 --dt 1e-45", "--dt"},
        {"--headless --frames 5 --dt 0", "--dt"},
        {"--headless --frames -5", "--frames"},
        {bots + " --seed -1", "--seed"},
        {bots + " --bots 0", "--bots"},
        {bots + " --dt nan", "--dt"},
        {"--headless --frames 5 --input-script " + dir.string(),
         dir.string() + ": can't read the input script (a folder, not a file)"},
        {"--headless --frames 5 --scene lobby --mode solo", "is not a map"},
        {"--headless --scene map_canyon --mode training --report " + report.string(),
         "no player pads in mode training"},
        {"--headless --scene map_islands --mode training --report " + report.string(),
         "no player pads in mode training"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.arguments);
        const rs_test::ProgramRun run = rs_test::Rotorstorm(c.arguments + data, 120);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.exitCode, 124) << "it hung";
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(report));
    }
}

}  // namespace
