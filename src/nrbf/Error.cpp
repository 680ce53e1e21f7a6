/*
 * Builds the text of the library's exception: a stream fault reads like "at byte 12 in
 * ClassWithId: message", while an error without an offset keeps its message unchanged and reports
 * npos.
 */
#include "nrbf/Error.h"

namespace nrbf {

namespace {
std::string Describe(std::size_t offset, std::string_view recordKind, std::string_view message) {
    std::string text = "at byte " + std::to_string(offset);
    if (!recordKind.empty()) {
        text += " in ";
        text += recordKind;
    }
    text += ": ";
    text += message;
    return text;
}
}  // namespace

Error::Error(std::size_t offset, std::string_view recordKind, std::string_view message)
    : std::runtime_error(Describe(offset, recordKind, message)), _offset(offset) {}

Error::Error(const std::string& message) : std::runtime_error(message) {}

}  // namespace nrbf
