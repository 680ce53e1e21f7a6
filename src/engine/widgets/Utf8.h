// UTF-8 helpers for texts and text inputs. Malformed bytes decode as U+FFFD one byte at a time,
// so any byte string lays out and edits without reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at text[i] and advances i past it (at least one byte).
char32_t Next(std::string_view text, std::size_t& i);
// Appends the UTF-8 form of cp (invalid code points as U+FFFD).
void Append(std::string& out, char32_t cp);
// Number of code points.
std::size_t Length(std::string_view text);
// Byte offset of the code point with index `index` (text.size() past the end).
std::size_t OffsetOf(std::string_view text, std::size_t index);
// The longest prefix of `text` with at most maxCodePoints code points.
std::string_view Prefix(std::string_view text, std::size_t maxCodePoints);
// Replaces malformed sequences with U+FFFD, so the result is valid UTF-8.
std::string Sanitize(std::string_view text);

}  // namespace engine::utf8
