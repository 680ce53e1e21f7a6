/*
 * Turns typed values into message bytes and back. Writer appends to the caller's vector, and
 * Reader walks a span it doesn't own, so the bytes must outlive it. Values and Props write a count
 * and then go through Val, and Reader mirrors the same order, so a layout change has to be made on
 * both sides. Reader reports faults through a sticky error instead of exceptions: after a fault
 * its reads yield zeros or empty results, so callers must check ok() before they use what they
 * got.
 */
#include "service/protocol/Wire.h"

#include <bit>
#include <cstring>

#include "fmt/format.h"

namespace service {

void Writer::U16(std::uint16_t v) {
    // Low byte first, the cast dropping the rest: 0x1234 goes out as 34 12.
    _out.push_back(static_cast<std::uint8_t>(v));
    _out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Writer::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        _out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void Writer::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        _out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

void Writer::F32(float v) {
    U32(std::bit_cast<std::uint32_t>(v));
}

// Seven bits per byte, lowest group first, with the top bit set while more follow. 300 (0x12C)
// writes AC, then 300 >> 7 = 2 writes 02. The largest value takes five bytes.
void Writer::VarU32(std::uint32_t v) {
    while (v >= 0x80) {
        _out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    _out.push_back(static_cast<std::uint8_t>(v));
}

void Writer::String(std::string_view s) {
    // The length counts bytes and no terminator is written, so embedded zero bytes survive.
    VarU32(static_cast<std::uint32_t>(s.size()));
    _out.insert(_out.end(), s.begin(), s.end());
}

void Writer::Val(const Value& v) {
    // The variant index is the type tag, and Reader::Val casts it back to ValueType, so the order
    // of Value's alternatives must match that enum.
    U8(static_cast<std::uint8_t>(v.index()));
    std::visit(
        [this](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // An alternative without a branch here compiles and writes its tag alone, which is
            // what the reader expects of Null; a new type with a payload needs a branch.
            if constexpr (std::is_same_v<T, bool>) {
                U8(x ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::uint8_t>) {
                U8(x);
            } else if constexpr (std::is_same_v<T, std::int16_t>) {
                I16(x);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                I32(x);
            } else if constexpr (std::is_same_v<T, float>) {
                F32(x);
            } else if constexpr (std::is_same_v<T, std::string>) {
                String(x);
            } else if constexpr (std::is_same_v<T, Vector3>) {
                F32(x.x);
                F32(x.y);
                F32(x.z);
            } else if constexpr (std::is_same_v<T, Quaternion>) {
                F32(x.x);
                F32(x.y);
                F32(x.z);
                F32(x.w);
            } else if constexpr (std::is_same_v<T, CustomValue>) {
                // The reader takes as many payload bytes as the size byte says, so payload() has
                // to yield exactly that many.
                U8(x.code);
                U8(x.size);
                Bytes(x.payload());
            }
        },
        v);
}

void Writer::Values(const ValueList& v) {
    VarU32(static_cast<std::uint32_t>(v.size()));
    for (const Value& x : v) {
        Val(x);
    }
}

void Writer::Props(const Properties& p) {
    VarU32(static_cast<std::uint32_t>(p.size()));
    for (const auto& [k, v] : p) {
        String(k);
        Val(v);
    }
}

// The first fault wins, and its offset is taken before _pos moves to the end. After that
// remaining() is 0 and atEnd() is true, so atEnd() alone doesn't prove a good parse.
void Reader::Fail(const std::string& message) {
    if (_error.empty()) {
        _error = fmt::format("byte {}: {}", _pos, message);
    }
    _pos = _in.size();  // nothing more is read after a fault
}

bool Reader::Need(std::size_t n) {
    if (!ok()) {
        return false;
    }
    if (remaining() < n) {
        Fail(fmt::format("truncated: {} more bytes needed, {} left", n, remaining()));
        return false;
    }
    return true;
}

std::uint8_t Reader::U8() {
    if (!Need(1)) {
        return 0;
    }
    return _in[_pos++];
}

std::uint16_t Reader::U16() {
    if (!Need(2)) {
        return 0;
    }
    auto v = static_cast<std::uint16_t>(_in[_pos] | (_in[_pos + 1] << 8));
    _pos += 2;
    return v;
}

std::uint32_t Reader::U32() {
    if (!Need(4)) {
        return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Widened before the shift: a byte promotes to int, where a high byte shifted by 24 would
        // run into the sign bit.
        v |= static_cast<std::uint32_t>(_in[_pos + i]) << (8 * i);
    }
    _pos += 4;
    return v;
}

std::uint64_t Reader::U64() {
    if (!Need(8)) {
        return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v |= static_cast<std::uint64_t>(_in[_pos + i]) << (8 * i);
    }
    _pos += 8;
    return v;
}

float Reader::F32() {
    return std::bit_cast<float>(U32());
}

std::uint32_t Reader::VarU32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        std::uint8_t b = U8();
        if (!ok()) {
            return 0;
        }
        // The fifth byte has room for bits 28 to 31. A higher bit would overflow, and a
        // continuation bit would mean a sixth byte, so one mask rejects both.
        if (shift == 28 && (b & 0xF0) != 0) {
            Fail("length does not fit 32 bits");
            return 0;
        }
        v |= static_cast<std::uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return v;
        }
    }
    Fail("length does not fit 32 bits");
    return 0;
}

std::size_t Reader::Count(std::size_t max, std::size_t minItemBytes) {
    // Kept so that a refused count is reported at its first byte and not at the byte after it.
    std::size_t at = _pos;
    std::uint32_t n = VarU32();
    if (!ok()) {
        return 0;
    }
    if (n > max) {
        _pos = at;
        Fail(fmt::format("count {} above the limit of {}", n, max));
        return 0;
    }
    // Stops a short message from causing a huge allocation: 10 properties of at least 2 bytes need
    // 20, so with 15 left the count fails here.
    if (static_cast<std::size_t>(n) * minItemBytes > remaining()) {
        _pos = at;
        Fail(fmt::format("count {} does not fit the {} bytes left", n, remaining()));
        return 0;
    }
    return n;
}

std::string Reader::String(std::size_t maxBytes) {
    std::size_t at = _pos;
    std::uint32_t n = VarU32();
    if (!ok()) {
        return {};
    }
    if (n > maxBytes) {
        _pos = at;
        Fail(fmt::format("string of {} bytes above the limit of {}", n, maxBytes));
        return {};
    }
    if (!Need(n)) {
        return {};
    }
    std::string s(reinterpret_cast<const char*>(_in.data() + _pos), n);
    _pos += n;
    return s;
}

Value Reader::Val() {
    std::size_t at = _pos;
    std::uint8_t tag = U8();
    if (!ok()) {
        return {};
    }
    // Relies on Custom being the highest enumerator; one added after it would be refused here.
    if (tag > static_cast<std::uint8_t>(ValueType::Custom)) {
        _pos = at;
        Fail(fmt::format("unknown value type {}", tag));
        return {};
    }
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Null:
            return {};
        case ValueType::Bool:
            return Value(U8() != 0);
        case ValueType::Byte:
            return Value(U8());
        case ValueType::Int16:
            return Value(I16());
        case ValueType::Int32:
            return Value(I32());
        case ValueType::Float:
            return Value(F32());
        case ValueType::String:
            return Value(String());
        case ValueType::Vector3: {
            Vector3 v;
            // Separate statements fix the read order, which function arguments would leave
            // unspecified.
            v.x = F32();
            v.y = F32();
            v.z = F32();
            return Value(v);
        }
        case ValueType::Quaternion: {
            Quaternion q;
            q.x = F32();
            q.y = F32();
            q.z = F32();
            q.w = F32();
            return Value(q);
        }
        case ValueType::Custom: {
            CustomValue c;
            c.code = U8();
            std::size_t lenAt = _pos;
            std::uint8_t len = U8();
            if (!ok()) {
                return {};
            }
            if (len > kMaxCustomBytes) {
                _pos = lenAt;
                Fail(fmt::format("custom value of {} bytes above the limit of {}", len,
                                 kMaxCustomBytes));
                return {};
            }
            if (!Need(len)) {
                return {};
            }
            c.size = static_cast<std::uint8_t>(len);
            std::memcpy(c.bytes.data(), _in.data() + _pos, len);
            _pos += len;
            return Value(c);
        }
    }
    return {};
}

ValueList Reader::Values() {
    ValueList out;
    Values(out);
    return out;
}

void Reader::Values(ValueList& out) {
    // A failed count gives 0 and empties out. If a later item fails, the elements after it keep
    // what they held before, so out means nothing unless ok().
    out.resize(Count(kMaxValues));
    for (std::size_t i = 0; i < out.size() && ok(); ++i) {
        out[i] = Val();
    }
}

Properties Reader::Props() {
    // The smallest property is 2 bytes: a zero key length and a Null tag. Repeated keys are kept
    // as separate entries.
    std::size_t n = Count(kMaxProperties, 2);
    Properties out;
    out.reserve(n);
    for (std::size_t i = 0; i < n && ok(); ++i) {
        std::string key = String();
        Value v = Val();
        out.emplace_back(std::move(key), std::move(v));
    }
    return out;
}

}  // namespace service
