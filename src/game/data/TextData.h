// The longer texts describing the online and training modes, from the language resource of
// the system language ("_Languages/" + language), English when there is none.
//
// Resource format: one entry per line ("\n", "\r" or both end a line; blank lines are
// skipped): a key, "$", a value; text after a further "$" is ignored; in the value "@"
// separates displayed lines, each trimmed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class TextData {
public:
    static inline std::string soloGameInfo;
    static inline std::string teamGameInfo;
    static inline std::string trainingInfo;

    static void Initialize();
    // The value of the first entry whose trimmed key is field: its pieces trimmed and joined
    // by line feeds; empty when no entry has that key.
    static std::string GetValue(std::string_view field, const std::vector<std::string>& lines);
    // Loads one language without fallback, sets the texts and logs them (a development aid).
    static void Test(std::string_view language);

    static std::vector<std::string> SplitLines(std::string_view text);
    // The text of "_Languages/" + language; nullopt when the game ships no such resource.
    static std::optional<std::string> LoadLanguage(std::string_view language);
    // Where the language resources are (default: the game's assets/languages).
    static void SetLanguageDirectory(std::string directory);

private:
    static void SetTexts(const std::string& resource);

    static inline std::string _languageDirectory;
};

}  // namespace game
