// Board sign-in secrets: random from the kernel, stored only as a salted PBKDF2 key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace service {

// `bytes` random bytes from getrandom(2), as lower-case hex.
std::string RandomHex(std::size_t bytes);
// PBKDF2-HMAC-SHA256 of the secret with the hex salt, as hex.
std::string DeriveSecretKey(std::string_view secret, std::string_view saltHex);
// Compares in time independent of where the texts differ.
bool SameSecretKey(std::string_view a, std::string_view b);

}  // namespace service
