// UTF-8 helpers for the strings of a stream: the format stores text as UTF-8, but a damaged
// or foreign file may hold bytes that are not, and the graph only ever holds valid text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nrbf {

// The text with every invalid sequence replaced by U+FFFD (as a .NET decoder does).
std::string SanitizeUtf8(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace nrbf
