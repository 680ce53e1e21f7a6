// The player's own bindings in controls.json: a rebinding is saved and read back by a later
// start, and a damaged file is reported and changes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/data/DataPath.h"
#include "game/data/DataTestSupport.h"
#include "game/input/Controls.h"

namespace game {
namespace {

using engine::InputBinding;
using engine::KeyCode;
using engine::PadButton;

// input.json's shape for three inputs: a key and a pad button, a two-sided axis, a mouse axis.
engine::InputConfig Defaults() {
    // A parse failure is recorded as a test failure with the parser's message.
    engine::LoadError error;
    auto config = engine::ParseInputConfig(R"({"inputs": {
        "Up": {"positive": ["Space", "PadA"]},
        "Horizontal": {"positive": ["D"], "negative": ["A", "PadLeftX-"]},
        "Mouse X": {"mouse": "X"}}})",
                                           "t", error);
    EXPECT_TRUE(config) << error.message;
    // The fallback to an empty config keeps a failed parse from dereferencing an empty optional;
    // the name checks in the tests then fail on missing bindings.
    return config.value_or(engine::InputConfig{});
}

// Reads the bindings out of the live input's config, so it shows the effect of Load and Rebind. An
// unknown name or an unbound side gives an empty list.
std::vector<std::string> Names(const engine::Input& input, std::string_view name, bool negative) {
    std::vector<std::string> out;
    for (const auto& d : input.config().inputs) {
        if (d.name == name) {
            for (const InputBinding& b : negative ? d.negative : d.positive) {
                out.push_back(engine::BindingName(b));
            }
        }
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(Controls, ARebindingSurvivesARestartAndKeepsTheOtherFamily) {
    test::ScratchDirectory dir;
    {
        // The inner block ends this input's life before the second one is built, so the file in
        // the scratch directory is what carries the bindings across.
        engine::Input first(Defaults());
        ASSERT_TRUE(Controls::Load(first)) << "no file yet: the defaults";
        // A rebinding replaces the binding of its own family and leaves the other: E takes the
        // place of Space, then PadY that of PadA.
        ASSERT_TRUE(Controls::Rebind(first, "Up", InputBinding::Of(KeyCode::E)));
        ASSERT_TRUE(Controls::Rebind(first, "Up", InputBinding::Of(PadButton::Y)));
        // The last argument picks the negative side: Left replaces A, while PadLeftX- and the
        // positive D stay.
        ASSERT_TRUE(Controls::Rebind(first, "Horizontal", InputBinding::Of(KeyCode::Left), true));
        EXPECT_EQ(Names(first, "Up", false), (Strings{"E", "PadY"}));
        EXPECT_FALSE(Controls::Rebind(first, "Mouse X", InputBinding::Of(KeyCode::E)))
            << "a mouse axis is not rebound to a key";
        EXPECT_FALSE(Controls::Rebind(first, "Nothing", InputBinding::Of(KeyCode::E)));
    }
    // A new start reads input.json's defaults, then the player's file over them.
    engine::Input second(Defaults());
    // Load is also true when there is no file, so the name checks below are what prove the file
    // was read.
    ASSERT_TRUE(Controls::Load(second));
    EXPECT_EQ(Names(second, "Up", false), (Strings{"E", "PadY"}));
    EXPECT_EQ(Names(second, "Horizontal", false), (Strings{"D"}));
    EXPECT_EQ(Names(second, "Horizontal", true), (Strings{"Left", "PadLeftX-"}));
}

TEST(Controls, ADamagedFileIsReportedAndTheDefaultsStay) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"{ not json", "not a JSON object"},
        {R"({"version": 7, "bindings": {}})", "expected version 1"},
        {R"({"version": 1})", "expected \"bindings\""},
        {R"({"version": 1, "bindings": {"Up": {"positive": ["Bogus"]}}})",
         "/bindings/Up/positive: unknown key or button \"Bogus\""},
        {R"({"version": 1, "bindings": {"Up": {"positive": []}}})", "no keys or buttons"},
        {R"({"version": 1, "bindings": {"Up": 3}})", "expected an object"},
    };
    // A fresh scratch directory per case keeps one case's file and its set-aside copy out of the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::ScratchDirectory dir;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load opens it.
        std::ofstream(dir.engine() + "/" + std::string(Controls::kFile)) << c.text;
        // The capture must exist before Load runs, or the report would not be in its text.
        test::LogCapture log;
        engine::Input input(Defaults());
        EXPECT_FALSE(Controls::Load(input));
        EXPECT_NE(log.text().find(c.problem), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("the default bindings are kept"), std::string::npos);
        EXPECT_EQ(Names(input, "Up", false), (Strings{"Space", "PadA"}));
        // Rebinding then sets the damaged file aside instead of writing over it.
        ASSERT_TRUE(Controls::Rebind(input, "Up", InputBinding::Of(KeyCode::E)));
        // The copy's name is the full file name with ".damaged" appended, and its text must equal
        // the original exactly.
        std::ifstream kept(dir.engine() + "/" + std::string(Controls::kFile) + ".damaged");
        std::ostringstream keptText;
        keptText << kept.rdbuf();
        EXPECT_EQ(keptText.str(), c.text);
    }
}

}  // namespace
}  // namespace game
