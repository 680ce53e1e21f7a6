// Feeds arbitrary bytes to the room service's message decoder (what the server reads from any
// client). Whatever it accepts must encode again to bytes that decode to the same encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "service/protocol/Messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The server and the client decode into one held message; it must read exactly as a
    // fresh one, whatever the previous input left in it.
    static service::Message held;
    std::span<const std::uint8_t> in(data, size);
    service::Message m;
    std::string error;
    std::string heldError;
    bool heldOk = service::Decode(in, held, heldError);
    if (!service::Decode(in, m, error)) {
        if (error.empty() || heldOk) {
            std::abort();  // a refusal always says why, and never depends on what was held
        }
        return 0;
    }
    std::vector<std::uint8_t> again = service::Encode(m);
    if (!heldOk || service::Encode(held) != again) {
        std::abort();
    }
    service::Message back;
    if (!service::Decode(again, back, error) || service::Encode(back) != again) {
        std::abort();
    }
    return 0;
}
