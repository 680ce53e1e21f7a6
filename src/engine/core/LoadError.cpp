/*
 * Formats load errors as one line and builds the JSON pointers they carry. Join extends a pointer
 * by one level and escapes only the new key, so the base must already be an escaped pointer.
 */
#include "engine/core/LoadError.h"

namespace engine {

std::string LoadError::ToString() const {
    std::string out = file;
    if (!pointer.empty()) {
        out += ": ";
        out += pointer;
    }
    out += ": ";
    out += message;
    return out;
}

namespace json_pointer {

std::string Escape(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    // A single pass, so the "~" that an escape writes is not escaped again: "a/b~c" becomes
    // "a~1b~0c".
    for (char c : key) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Join(std::string_view base, std::string_view key) {
    std::string out;
    out.reserve(base.size() + 1 + key.size());
    out.append(base);
    out.push_back('/');
    for (char c : key) {
        if (c == '~') {
            out.append("~0");
        } else if (c == '/') {
            out.append("~1");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string Join(std::string_view base, std::size_t index) {
    std::string out;
    // Room for the slash and up to 20 digits, the longest 64-bit index.
    out.reserve(base.size() + 21);
    out.append(base);
    out.push_back('/');
    out.append(std::to_string(index));
    return out;
}

}  // namespace json_pointer
}  // namespace engine
