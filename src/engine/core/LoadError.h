// The one way every reader of outside data (templates, scenes, config, models, save files,
// packets) reports a problem: which file, where in it, and what was expected. Readers return
// these (or hand them to a sink) instead of throwing; the program goes on with what loaded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

struct LoadError {
    std::string file;
    // JSON pointer of the bad value ("" for the whole file), or "@offset" for binary data.
    std::string pointer;
    std::string message;  // what was expected

    // "file: /pointer: message" (or "file: message" without a pointer).
    std::string ToString() const;
};

// JSON pointers (RFC 6901): "~" is written "~0" and "/" is written "~1" inside a key.
namespace json_pointer {
std::string Escape(std::string_view key);
// base + "/" + escaped key, and base + "/" + index.
std::string Join(std::string_view base, std::string_view key);
std::string Join(std::string_view base, std::size_t index);
}  // namespace json_pointer

}  // namespace engine
