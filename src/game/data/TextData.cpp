/*
 * Reads a language file into memory, cuts it into lines and picks out three texts by key.
 * Initialize and Test both go through LoadLanguage and SetTexts; they differ in the fallback to
 * English. The results land in static strings, which SetTexts overwrites together, so a key the
 * new language lacks ends up empty and does not keep its old text. A different language directory
 * has to be set before loading.
 */
#include "game/data/TextData.h"

#include <spdlog/spdlog.h>

#include <fstream>
#include <sstream>

#include "game/data/Device.h"

namespace game {

namespace {

// Returns a view into the caller's text, so the result lives no longer than that text.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(kSpace);
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::vector<std::string> TextData::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // start may equal the size after a final line break; substr then yields an empty piece, which
    // is dropped. The empty piece between "\r" and "\n" goes the same way.
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!Trim(line).empty()) {
            // The line is stored untrimmed; GetValue trims the key and the value pieces itself.
            lines.emplace_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::string TextData::GetValue(std::string_view field, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string_view entry(line);
        const std::size_t separator = entry.find('$');
        if (separator == std::string_view::npos || Trim(entry.substr(0, separator)) != field) {
            continue;
        }
        std::string_view value = entry.substr(separator + 1);
        // Without a second "$", find gives npos and the whole rest is kept.
        value = value.substr(0, value.find('$'));
        std::string text;
        std::size_t start = 0;
        for (;;) {
            const std::size_t at = value.find('@', start);
            // A start above 0 means a piece came before, so the line feed goes between pieces:
            // "info $ a @ b $ note" gives "a\nb".
            if (start > 0) {
                text += '\n';
            }
            text += Trim(value.substr(start, at == std::string_view::npos ? at : at - start));
            if (at == std::string_view::npos) {
                break;
            }
            start = at + 1;
        }
        // Empty pieces at either end leave stray line feeds, which are cut here, while inner ones
        // stay as blank lines: "@a@@b@" gives "a\n\nb".
        const std::size_t first = text.find_first_not_of('\n');
        if (first == std::string::npos) {
            return {};
        }
        return text.substr(first, text.find_last_not_of('\n') - first + 1);
    }
    return {};
}

std::optional<std::string> TextData::LoadLanguage(std::string_view language) {
    const std::string directory =
        _languageDirectory.empty() ? std::string(RS_ASSETS_DIR) + "/languages" : _languageDirectory;
    // The name must be a plain file name in the directory; one with "/" or ".." could point
    // elsewhere and counts as not found.
    if (language.empty() || language.find('/') != std::string_view::npos ||
        language.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    std::ifstream in(directory + "/" + std::string(language), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void TextData::SetLanguageDirectory(std::string directory) {
    _languageDirectory = std::move(directory);
}

void TextData::SetTexts(const std::string& resource) {
    const std::vector<std::string> lines = SplitLines(resource);
    soloGameInfo = GetValue("soloGameInfo", lines);
    teamGameInfo = GetValue("teamGameInfo", lines);
    trainingInfo = GetValue("trainingInfo", lines);
}

void TextData::Initialize() {
    std::optional<std::string> resource = LoadLanguage(Device::systemLanguage());
    if (!resource) {
        resource = LoadLanguage("english");
    }
    // With English missing too, the texts become empty.
    SetTexts(resource.value_or(std::string()));
}

void TextData::Test(std::string_view language) {
    SetTexts(LoadLanguage(language).value_or(std::string()));
    spdlog::info("{}\n{}\n{}", soloGameInfo, teamGameInfo, trainingInfo);
}

}  // namespace game
