#include "service/server/BoardSecrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace service {

namespace {
// The secrets are 32 random bytes, so the derivation only has to make a leaked table costly to
// use, not stretch a weak password; this keeps a sign-in near a millisecond.
constexpr int kIterations = 10000;
constexpr std::size_t kKeyBytes = 32;

std::string Hex(const unsigned char* data, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}
}  // namespace

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(buf.data() + got, bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // No weaker fallback: an account without a real secret is worse than none.
            throw std::runtime_error("getrandom failed");
        }
        got += static_cast<std::size_t>(n);
    }
    return Hex(buf.data(), bytes);
}

std::string DeriveSecretKey(std::string_view secret, std::string_view saltHex) {
    std::array<unsigned char, kKeyBytes> key{};
    PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                      reinterpret_cast<const unsigned char*>(saltHex.data()),
                      static_cast<int>(saltHex.size()), kIterations, EVP_sha256(),
                      static_cast<int>(key.size()), key.data());
    return Hex(key.data(), key.size());
}

bool SameSecretKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace service
