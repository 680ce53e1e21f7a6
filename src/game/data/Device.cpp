/*
 * Reports a stable identifier for the machine, its memory size and the user's language.
 * uniqueIdentifier mixes the machine id with an application constant through HmacSha256, or,
 * without a valid machine id, uses a random identifier kept in the configuration directory; both
 * forms are 32 hex digits. The result is cached until SetMachineIdPath or Reset clears it. The
 * system memory size comes from /proc/meminfo unless an override is set, and the language from the
 * locale variables.
 */
#include "game/data/Device.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <vector>

namespace game {

namespace fs = std::filesystem;

namespace {

// The application's key for deriving its device identifier from the machine id.
constexpr std::string_view kIdentifierKey = "rotorstorm device identifier v1";

// Streaming SHA-256: Update may be called repeatedly with pieces of the message, then Finish once.
// Finish leaves the padding in the state and the block full, so each message needs a new object.
// Between Update calls _used stays below 64, because a full block is compressed at once.
class Sha256 {
public:
    void Update(std::string_view data) {
        for (const char c : data) {
            _block[_used++] = static_cast<std::uint8_t>(c);
            if (_used == 64) {
                Compress();
                _used = 0;
            }
        }
        _length += data.size();
    }

    std::array<std::uint8_t, 32> Finish() {
        // Taken from the message length alone: the padding below is written straight into _block
        // and is not counted.
        const std::uint64_t bits = _length * 8;
        _block[_used++] = 0x80;
        // The last 8 bytes of the final block hold the length. After 55 message bytes the 0x80
        // brings _used to 56 and the length still fits; after 60 it is 61, so this block is filled
        // with zeros and compressed, and the length goes into another one.
        if (_used > 56) {
            while (_used < 64) {
                _block[_used++] = 0;
            }
            Compress();
            _used = 0;
        }
        while (_used < 56) {
            _block[_used++] = 0;
        }
        // The length is stored with its highest byte first: a 3-byte message has 24 bits, giving
        // seven zero bytes and then 0x18.
        for (int i = 7; i >= 0; --i) {
            _block[_used++] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
        Compress();
        std::array<std::uint8_t, 32> digest{};
        for (std::size_t i = 0; i < 8; ++i) {
            for (std::size_t k = 0; k < 4; ++k) {
                // Each state word is also written highest byte first, with shifts of 24, 16, 8 and
                // 0, whatever the host's byte order.
                digest[i * 4 + k] = static_cast<std::uint8_t>(_state[i] >> (24 - 8 * k));
            }
        }
        return digest;
    }

private:
    // n must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined.
    static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void Compress() {
        static constexpr std::uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        std::uint32_t w[64];
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = (static_cast<std::uint32_t>(_block[i * 4]) << 24) |
                   (static_cast<std::uint32_t>(_block[i * 4 + 1]) << 16) |
                   (static_cast<std::uint32_t>(_block[i * 4 + 2]) << 8) | _block[i * 4 + 3];
        }
        // Each new word depends on four earlier ones, so the loop must run upwards: w[16] is built
        // from w[0], w[1], w[9] and w[14]. The unsigned sums wrap modulo 2^32, as the algorithm
        // requires.
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = _state[0], b = _state[1], c = _state[2], d = _state[3];
        std::uint32_t e = _state[4], f = _state[5], g = _state[6], h = _state[7];
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
            const std::uint32_t ch = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
            const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + maj;
            // The values move along by one place, starting at h so that each is read before it is
            // overwritten. t1 and t2 must be computed before this, from the old values.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the previous state instead of replacing it chains the blocks, so the digest
        // depends on all of them.
        _state[0] += a;
        _state[1] += b;
        _state[2] += c;
        _state[3] += d;
        _state[4] += e;
        _state[5] += f;
        _state[6] += g;
        _state[7] += h;
    }

    std::uint32_t _state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t _block[64] = {};
    // Bytes waiting in _block, and the position of the next one.
    std::size_t _used = 0;
    std::uint64_t _length = 0;
};

// HMAC over SHA-256: the message is hashed behind the inner block, then that digest behind the
// outer block. A key of up to 64 bytes is padded with zeros to the block size; a longer one is
// replaced by its 32-byte digest first. A 32-digit machine id takes the short way.
std::array<std::uint8_t, 32> HmacSha256(std::string_view key, std::string_view message) {
    std::string block(64, '\0');
    if (key.size() > 64) {
        Sha256 hash;
        hash.Update(key);
        const auto digest = hash.Finish();
        std::copy(digest.begin(), digest.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::string inner = block;
    std::string outer = block;
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(inner[i] ^ 0x36);
        outer[i] = static_cast<char>(outer[i] ^ 0x5c);
    }
    Sha256 first;
    first.Update(inner);
    first.Update(message);
    const auto innerDigest = first.Finish();
    Sha256 second;
    second.Update(outer);
    // The length is given explicitly because the digest is binary and may contain zero bytes.
    second.Update(std::string_view(reinterpret_cast<const char*>(innerDigest.data()), 32));
    return second.Finish();
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first, so the byte 0x3c becomes "3c".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

bool IsHexIdentifier(std::string_view text) {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        // The cast matters where char is signed: isxdigit is undefined for negative values other
        // than EOF.
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (in) {
        std::getline(in, line);
    }
    // Removes trailing blanks, such as a carriage return, that would spoil the exact length check.
    // A file that cannot be opened gives an empty string.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
        line.pop_back();
    }
    return line;
}

std::string ConfigDirectory() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME. An empty result tells the caller
    // that there is nowhere to store anything.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/rotorstorm";
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? std::string(home) + "/.config/rotorstorm"
                                              : std::string();
}

std::string StoredRandomIdentifier() {
    const std::string directory = ConfigDirectory();
    const std::string path = directory.empty() ? std::string() : directory + "/device-id";
    if (!path.empty()) {
        std::string stored = FirstLine(path);
        // A damaged or shortened entry is treated like a missing one, and a new identifier takes
        // its place.
        if (IsHexIdentifier(stored)) {
            return stored;
        }
    }
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(device());
    }
    std::string id = Hex(bytes.data(), bytes.size());
    std::error_code ec;
    // Without a path the directory creation is skipped; otherwise the comma runs it first and then
    // tests ec. The identifier is returned even if it cannot be stored, and then lasts only as
    // long as the caller's cache.
    if (path.empty() || (fs::create_directories(directory, ec), ec)) {
        spdlog::warn("device id not stored: no configuration directory");
        return id;
    }
    std::ofstream out(path, std::ios::trunc);
    out << id << '\n';
    if (!out) {
        spdlog::warn("device id not stored: cannot write {}", path);
    }
    return id;
}

}  // namespace

const std::string& Device::uniqueIdentifier() {
    if (!_uniqueIdentifier) {
        std::string machineId = FirstLine(_machineIdPath);
        // The second location is tried only for the default path, so a path set through
        // SetMachineIdPath is not silently replaced by the real machine's id.
        if (machineId.empty() && _machineIdPath == "/etc/machine-id") {
            machineId = FirstLine("/var/lib/dbus/machine-id");
        }
        if (IsHexIdentifier(machineId)) {
            // The machine id is the HMAC key and the constant is the message, so the same machine
            // gives the same result without showing its raw id. Half of the 32-byte digest is
            // kept, which makes 32 hex digits.
            const auto digest = HmacSha256(machineId, kIdentifierKey);
            _uniqueIdentifier = Hex(digest.data(), 16);
        } else {
            _uniqueIdentifier = StoredRandomIdentifier();
        }
    }
    return *_uniqueIdentifier;
}

std::optional<int> Device::systemMemorySize() {
    if (_systemMemoryOverride) {
        return _systemMemoryOverride;
    }
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kilobytes = 0;
    // Reads a name and a number, then drops the rest of the line, such as the unit. A MemTotal of
    // 16384000 kB gives 16000 megabytes. The loop ends without a result at the first line of
    // another form.
    while (in >> key >> kilobytes) {
        if (key == "MemTotal:") {
            return static_cast<int>(kilobytes / 1024);
        }
        in.ignore(256, '\n');
    }
    return std::nullopt;
}

void Device::SetGraphicsMemorySize(std::optional<int> megabytes) {
    _graphicsMemorySize = megabytes;
}

void Device::SetSystemMemorySize(std::optional<int> megabytes) {
    _systemMemoryOverride = megabytes;
}

std::string Device::systemLanguage() {
    static constexpr std::pair<std::string_view, std::string_view> kLanguages[] = {
        {"af", "afrikaans"},  {"ar", "arabic"},        {"be", "belarusian"}, {"bg", "bulgarian"},
        {"ca", "catalan"},    {"cs", "czech"},         {"da", "danish"},     {"de", "german"},
        {"el", "greek"},      {"en", "english"},       {"es", "spanish"},    {"et", "estonian"},
        {"eu", "basque"},     {"fi", "finnish"},       {"fo", "faroese"},    {"fr", "french"},
        {"he", "hebrew"},     {"hu", "hungarian"},     {"id", "indonesian"}, {"is", "icelandic"},
        {"it", "italian"},    {"ja", "japanese"},      {"ko", "korean"},     {"lt", "lithuanian"},
        {"lv", "latvian"},    {"nb", "norwegian"},     {"nl", "dutch"},      {"nn", "norwegian"},
        {"no", "norwegian"},  {"pl", "polish"},        {"pt", "portuguese"}, {"ro", "romanian"},
        {"ru", "russian"},    {"sh", "serbocroatian"}, {"sk", "slovak"},     {"sl", "slovenian"},
        {"sv", "swedish"},    {"th", "thai"},          {"tr", "turkish"},    {"uk", "ukrainian"},
        {"vi", "vietnamese"}, {"zh", "chinese"},
    };
    std::string locale;
    // The first variable that is set and not empty wins, in the usual precedence of the locale
    // system.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            locale = value;
            break;
        }
    }
    // Cuts off territory, encoding and modifier: "de_AT.UTF-8" becomes "de". Without a separator
    // the whole text remains, so "C", like an empty locale, matches no entry and ends as English.
    const std::string code = locale.substr(0, locale.find_first_of("_.@"));
    for (const auto& [iso, language] : kLanguages) {
        if (code == iso) {
            return std::string(language);
        }
    }
    return "english";
}

void Device::SetMachineIdPath(std::string path) {
    _machineIdPath = std::move(path);
    // The cached identifier was derived from the old path.
    _uniqueIdentifier.reset();
}

void Device::Reset() {
    // The path and the memory settings stay; only the identifier is worked out again at the next
    // call.
    _uniqueIdentifier.reset();
}

}  // namespace game
