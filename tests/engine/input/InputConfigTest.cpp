/*
 * Pins down how input settings in JSON become input definitions, and what is reported when they
 * can't. ParseInputConfig works on text and takes the file name only as a label for errors, while
 * LoadInputConfig opens a path. Both return an empty optional on failure and describe it in a
 * LoadError: the file, a JSON pointer to the bad value and a message. The key names that such
 * settings are written in are checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace engine {
namespace {

TEST(InputConfig, ReadsButtonsAxesAndCommentsWithDefaults) {
    // The text carries a // comment, which strict JSON forbids, so the reader has to allow it.
    const char* text = R"({
        // the fire button
        "inputs": {
            "Fire1": { "positive": ["MouseLeft", "LeftControl"] },
            "Speed": { "positive": ["W"], "negative": ["S"], "sensitivity": 1, "gravity": 0,
                       "min": 0, "snap": true, "dead": 0.05 },
            "Mouse X": { "mouse": "X", "sensitivity": 0.1, "invert": true }
        }
    })";
    LoadError error;
    auto config = ParseInputConfig(text, "input.json", error);
    ASSERT_TRUE(config.has_value()) << error.ToString();
    ASSERT_EQ(config->inputs.size(), 3u);
    const InputDefinition* fire = nullptr;
    const InputDefinition* speed = nullptr;
    const InputDefinition* mouse = nullptr;
    // The definitions are found by name because their order is not part of the test. Whatever is
    // neither "Fire1" nor "Speed" is taken as the mouse input, which the count of three above
    // makes unambiguous.
    for (const auto& d : config->inputs) {
        (d.name == "Fire1" ? fire : d.name == "Speed" ? speed : mouse) = &d;
    }
    ASSERT_TRUE(fire && speed && mouse);
    ASSERT_EQ(fire->positive.size(), 2u);
    EXPECT_EQ(fire->positive[0].kind, InputBinding::Kind::Mouse);
    EXPECT_EQ(fire->positive[0].button, MouseButton::Left);
    EXPECT_EQ(fire->positive[1].key, KeyCode::LeftControl);
    // "Fire1" gives no range, so these are the defaults; "Speed" below replaces the lower one with
    // 0.
    EXPECT_EQ(fire->min, -1.0f);
    EXPECT_EQ(fire->max, 1.0f);
    EXPECT_EQ(speed->negative[0].key, KeyCode::S);
    EXPECT_EQ(speed->gravity, 0.0f);
    EXPECT_EQ(speed->min, 0.0f);
    EXPECT_TRUE(speed->snap);
    EXPECT_FLOAT_EQ(speed->dead, 0.05f);
    EXPECT_EQ(mouse->mouse, MouseAxis::X);
    EXPECT_TRUE(mouse->invert);
    EXPECT_FLOAT_EQ(mouse->sensitivity, 0.1f);
}

TEST(InputConfig, ReportsTheFileAndTheJsonPointerOfABadValue) {
    struct Case {
        const char* text;
        const char* pointer;
        const char* messagePart;
    };
    // Pointers follow the JSON Pointer rules: a slash inside a name is written ~1, so "a/b"
    // becomes a~1b, and an empty pointer means the whole document. A "min" of 1 fails without any
    // "max" beside it, because the default maximum is 1 and the minimum must lie strictly below.
    // When fields clash or are missing, the pointer names the input itself and not one of its
    // fields.
    const std::vector<Case> cases = {
        {R"({"inputs": {"Fire1": {"positive": ["Mouse9"]}}})", "/inputs/Fire1/positive/0",
         "unknown key or mouse button \"Mouse9\""},
        {R"({"inputs": {"Fire1": {"positive": "Space"}}})", "/inputs/Fire1/positive",
         "expected an array"},
        {R"({"inputs": {"Fire1": {"positive": [3]}}})", "/inputs/Fire1/positive/0",
         "expected a key or mouse button name"},
        {R"({"inputs": {"Fire1": {"postive": ["Space"]}}})", "/inputs/Fire1/postive",
         "unknown field"},
        {R"({"inputs": {"Fire1": {}}})", "/inputs/Fire1", "either"},
        {R"({"inputs": {"Fire1": {"positive": ["A"], "mouse": "X"}}})", "/inputs/Fire1",
         "not both"},
        {R"({"inputs": {"Mouse X": {"mouse": "Z"}}})", "/inputs/Mouse X/mouse", "\"Wheel\""},
        {R"({"inputs": {"S": {"positive": ["A"], "sensitivity": -1}}})", "/inputs/S/sensitivity",
         "expected a number from 0"},
        {R"({"inputs": {"S": {"positive": ["A"], "gravity": "fast"}}})", "/inputs/S/gravity",
         "expected a number"},
        {R"({"inputs": {"S": {"positive": ["A"], "snap": 1}}})", "/inputs/S/snap",
         "expected true or false"},
        {R"({"inputs": {"S": {"positive": ["A"], "min": 1}}})", "/inputs/S/min",
         "expected min below max"},
        {R"({"inputs": {"a/b": 5}})", "/inputs/a~1b", "expected an object"},
        {R"({"inputs": []})", "/inputs", "expected an object of named inputs"},
        {R"({"input": {}})", "/input", "unknown field"},
        {R"({})", "", "missing \"inputs\""},
        {R"([1, 2])", "", "expected an object"},
    };
    for (const Case& c : cases) {
        // A fresh error for each case, so a text from the case before can't satisfy the checks.
        LoadError error;
        EXPECT_FALSE(ParseInputConfig(c.text, "config/input.json", error).has_value()) << c.text;
        EXPECT_EQ(error.file, "config/input.json");
        EXPECT_EQ(error.pointer, c.pointer) << c.text;
        // Only a part of the message is compared, so its wording may grow around it.
        EXPECT_NE(error.message.find(c.messagePart), std::string::npos)
            << c.text << " -> " << error.message;
    }
}

TEST(InputConfig, ReportsMalformedJsonAndMissingFilesWithoutThrowing) {
    // One error object serves all the calls, so each failure has to overwrite what the last one
    // left.
    LoadError error;
    EXPECT_FALSE(ParseInputConfig("{\"inputs\": {", "input.json", error).has_value());
    EXPECT_NE(error.message.find("not valid JSON"), std::string::npos) << error.message;
    // rfind with position 0 tests for a prefix. The rest of the message comes after it and is not
    // fixed here.
    EXPECT_EQ(error.ToString().rfind("input.json: ", 0), 0u) << error.ToString();
    // A number past a double's range is an error of another kind to the JSON library (it
    // escaped the reader and ended the program).
    EXPECT_FALSE(ParseInputConfig("{\"inputs\": 33E366}", "input.json", error).has_value());
    EXPECT_NE(error.message.find("not valid JSON"), std::string::npos) << error.message;

    // A file that can't be opened is reported the same way as bad content, with its path in the
    // error's file field.
    EXPECT_FALSE(LoadInputConfig("/nonexistent/input.json", error).has_value());
    EXPECT_EQ(error.file, "/nonexistent/input.json");
    EXPECT_NE(error.message.find("cannot open"), std::string::npos);
}

TEST(InputConfig, ErrorTextNamesFilePointerAndProblem) {
    LoadError error{"assets/config/input.json", "/inputs/Fire1/positive/0",
                    "unknown key or mouse button \"Mouse9\""};
    // The three parts are joined by a colon and a blank, in the order of the fields.
    EXPECT_EQ(error.ToString(),
              "assets/config/input.json: /inputs/Fire1/positive/0: unknown key or mouse button "
              "\"Mouse9\"");
}

TEST(InputConfig, TheShippedFileLoadsAndBindsThePointerAxes) {
    LoadError error;
    // Reads the real default file from disk, so a mistake in it, or renaming one of the four
    // inputs below, fails here.
    auto config = LoadInputConfig(DefaultInputConfigPath(), error);
    ASSERT_TRUE(config.has_value()) << error.ToString();
    Input input(*config);
    for (const char* name : {"Mouse X", "Mouse Y", "Horizontal", "Vertical"}) {
        EXPECT_TRUE(input.HasInput(name)) << name;
    }
}

TEST(KeyCode, NamesRoundTrip) {
    // Walks every value below the count. The enum has gaps, and a value without a name gives an
    // empty string and is passed over; each name that does exist must lead back to its own key.
    for (int v = 0; v < kKeyCodeCount; ++v) {
        const auto key = static_cast<KeyCode>(v);
        const std::string_view name = KeyCodeName(key);
        if (!name.empty()) {
            EXPECT_EQ(KeyCodeFromName(name), key) << name;
        }
    }
    EXPECT_EQ(KeyCodeFromName("LeftShift"), KeyCode::LeftShift);
    // These numbers equal SDL's scancodes for the two keys, so renumbering the enum would break
    // that match.
    EXPECT_EQ(static_cast<int>(KeyCode::Escape), 41);
    EXPECT_EQ(static_cast<int>(KeyCode::LeftShift), 225);
    // Names are case-sensitive.
    EXPECT_FALSE(KeyCodeFromName("leftshift").has_value());
    EXPECT_EQ(MouseButtonFromName("MouseRight"), MouseButton::Right);
    EXPECT_EQ(MouseButtonName(MouseButton::X2), "MouseX2");
}

}  // namespace
}  // namespace engine
