// The mode texts from the language resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DataTestSupport.h"
#include "game/data/TextData.h"

namespace game {
namespace {

// A line holds a key, a $ and a text; the text is split at @, its pieces are trimmed and then
// joined with newlines. In "@a@@b@" the outer empty pieces are dropped and the inner one stays,
// which gives a, a blank line and b.
TEST(TextData, ReadsValuesOfTheResourceFormat) {
    const struct {
        const char* name;
        const char* resource;
        const char* key;
        const char* value;
    } cases[] = {
        {"two pieces", "soloGameInfo $  First line  @  second line ", "soloGameInfo",
         "First line\nsecond line"},
        {"first of two", "trainingInfo$one\ntrainingInfo$two", "trainingInfo", "one"},
        {"key with spaces", "   teamGameInfo   $ x", "teamGameInfo", "x"},
        {"text after a second $", "soloGameInfo$shown$hidden", "soloGameInfo", "shown"},
        {"carriage returns", "\r\nsoloGameInfo$a\r\n\r\nteamGameInfo$b\r", "teamGameInfo", "b"},
        {"outer empty pieces", "soloGameInfo$@a@@b@", "soloGameInfo", "a\n\nb"},
        {"missing key", "soloGameInfo$a", "trainingInfo", ""},
        {"a line without $", "trainingInfo", "trainingInfo", ""},
        {"no partial key match", "soloGameInfoX$a", "soloGameInfo", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextData::GetValue(c.key, TextData::SplitLines(c.resource)), c.value) << c.name;
    }
}

TEST(TextData, ALanguageWithoutAResourceFallsBackToEnglish) {
    test::ScratchDirectory scratch;
    const std::string dir = scratch.path + "/languages";
    std::filesystem::create_directories(dir);
    // The streams are temporaries, so each file is flushed and closed at the end of its statement,
    // before Initialize reads it.
    std::ofstream(dir + "/english") << "soloGameInfo$solo\nteamGameInfo$team\n";
    std::ofstream(dir + "/german") << "soloGameInfo$allein\n";
    TextData::SetLanguageDirectory(dir);
    ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
    TextData::Initialize();
    EXPECT_EQ(TextData::soloGameInfo, "solo");
    EXPECT_EQ(TextData::teamGameInfo, "team");
    EXPECT_EQ(TextData::trainingInfo, "");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    TextData::Initialize();
    EXPECT_EQ(TextData::soloGameInfo, "allein");
    // The fallback covers a whole language, not single keys: german exists but lacks this key, so
    // the text is empty, and "team" from the first Initialize must not linger.
    EXPECT_EQ(TextData::teamGameInfo, "");
    ::unsetenv("LC_ALL");
    // The directory is static state; resetting it keeps later tests from looking in this test's
    // scratch directory.
    TextData::SetLanguageDirectory({});
}

TEST(TextData, TheShippedEnglishResourceHasAllThreeTexts) {
    const std::optional<std::string> english = TextData::LoadLanguage("english");
    ASSERT_TRUE(english.has_value());
    const std::vector<std::string> lines = TextData::SplitLines(*english);
    for (const char* key : {"soloGameInfo", "teamGameInfo", "trainingInfo"}) {
        const std::string text = TextData::GetValue(key, lines);
        EXPECT_FALSE(text.empty()) << key;
        // Newlines come from the @ between pieces, so each shipped text needs at least two pieces.
        EXPECT_NE(text.find('\n'), std::string::npos) << key;
    }
    // A name with path parts in it is refused, not followed.
    EXPECT_EQ(TextData::LoadLanguage("../languages/english"), std::nullopt);
}

}  // namespace
}  // namespace game
