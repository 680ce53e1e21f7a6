// The one error type of the library: what went wrong, and where in the bytes when reading.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nrbf {

class Error : public std::runtime_error {
public:
    // A fault in a byte stream: the offset of the record (or field) and the record kind.
    Error(std::size_t offset, std::string_view recordKind, std::string_view message);
    // A fault that has no byte offset (binding a graph to a record, building a graph).
    explicit Error(const std::string& message);

    // Byte offset in the stream, or npos when the error does not come from a stream.
    std::size_t offset() const { return _offset; }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::size_t _offset = npos;
};

}  // namespace nrbf
