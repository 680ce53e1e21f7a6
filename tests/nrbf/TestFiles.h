// Reading test data files.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace nrbf::test {

// Loads fixtures whole and assembles streams by hand. Each Bytes call appends to data and returns
// the object, so chained calls stand in stream order. A fixture that cannot be opened gives an
// empty vector and no error, so the caller has to check.
inline std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(std::string(RS_TEST_DATA_DIR) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a stream by hand, little-endian as the format is.
class Bytes {
public:
    Bytes& U8(int v) {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Lowest byte first, so -2 gives FE FF FF FF; the cast to unsigned keeps the sign out
            // of the shift.
            data.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        }
        return *this;
    }
    Bytes& Str(const std::string& s) {
        // A single length byte holds at most 127, since its high bit says that another length byte
        // follows.
        U8(static_cast<int>(s.size()));  // short strings only
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Raw(std::initializer_list<int> bytes) {
        for (const int b : bytes) {
            U8(b);
        }
        return *this;
    }
    // SerializedStreamHeader with root id 1.
    Bytes& Header(std::int32_t root = 1) {
        U8(0);
        I32(root);
        I32(-1);
        // The last two fields are the format version, 1 and 0.
        I32(1);
        return I32(0);
    }
    Bytes& Library(std::int32_t id, const std::string& name) {
        U8(12);
        I32(id);
        return Str(name);
    }
    Bytes& End() { return U8(11); }

    std::vector<std::uint8_t> data;
};

}  // namespace nrbf::test
