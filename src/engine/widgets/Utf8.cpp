/*
 * Decodes, encodes, counts, cuts and repairs UTF-8 text. Next is the one decoder: Length, OffsetOf
 * and Sanitize step through the text with it, and Prefix cuts where OffsetOf stops, so they agree
 * on what one code point is. A malformed byte counts as one code point and is skipped alone, so
 * decoding resumes at the byte after it.
 */
#include "engine/widgets/Utf8.h"

namespace engine::utf8 {

// i must be below text.size(), because the first byte is read without a check.
char32_t Next(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    // The smallest value that needs this many bytes, used below to refuse overlong forms: C0 80
    // gives 0, under 0x80, and so decodes as two replacements.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // i + extra is the index of the last byte needed, so a sequence cut short by the end fails
    // before the loop reads it.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void Append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = kReplacement;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::size_t Length(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        Next(text, i);
    }
    return n;
}

std::size_t OffsetOf(std::string_view text, std::size_t index) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < index && i < text.size(); ++n) {
        Next(text, i);
    }
    return i;
}

std::string_view Prefix(std::string_view text, std::size_t maxCodePoints) {
    return text.substr(0, OffsetOf(text, maxCodePoints));
}

std::string Sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = Next(text, i);
        // A real U+FFFD takes three bytes in the input and is copied unchanged; a one-byte step
        // marks a malformed byte, which grows to three bytes in the result.
        if (cp == kReplacement && i - start == 1 &&
            static_cast<unsigned char>(text[start]) >= 0x80) {
            Append(out, kReplacement);
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace engine::utf8
