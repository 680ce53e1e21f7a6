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
    service::Message m;
    std::string error;
    if (!service::Decode(std::span<const std::uint8_t>(data, size), m, error)) {
        if (error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    std::vector<std::uint8_t> again = service::Encode(m);
    service::Message back;
    if (!service::Decode(again, back, error) || service::Encode(back) != again) {
        std::abort();
    }
    return 0;
}
