// Byte-level encoding: little-endian fixed-width integers and floats, LEB128 lengths, typed
// values. The Reader checks every length and count against the limits (and against the bytes
// left) before it allocates, and stops at the first fault with its byte offset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "service/protocol/Value.h"

namespace service {

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : _out(out) {}

    void U8(std::uint8_t v) { _out.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v);
    void VarU32(std::uint32_t v);
    void Bytes(std::span<const std::uint8_t> b) { _out.insert(_out.end(), b.begin(), b.end()); }
    void String(std::string_view s);
    void Val(const Value& v);
    void Values(const ValueList& v);
    void Props(const Properties& p);

private:
    std::vector<std::uint8_t>& _out;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> in) : _in(in) {}

    bool ok() const { return _error.empty(); }
    bool atEnd() const { return _pos == _in.size(); }
    std::size_t offset() const { return _pos; }
    std::size_t remaining() const { return _in.size() - _pos; }
    // "byte N: what was wrong"; empty while ok.
    const std::string& error() const { return _error; }
    void Fail(const std::string& message);

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32();
    std::uint32_t VarU32();
    // A count of items that each take at least minItemBytes; fails above max or when the rest
    // of the message could not hold them.
    std::size_t Count(std::size_t max, std::size_t minItemBytes = 1);
    std::string String(std::size_t maxBytes = kMaxStringBytes);
    Value Val();
    ValueList Values();
    void Values(ValueList& out);  // into out, reusing its storage
    Properties Props();

private:
    bool Need(std::size_t n);

    std::span<const std::uint8_t> _in;
    std::size_t _pos = 0;
    std::string _error;
};

}  // namespace service
