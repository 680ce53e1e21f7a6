// The wire records' decoders and the remote-command decoders over arbitrary input.
//
// Byte 0 picks a type code for the custom-value path; the rest is the payload given to each of
// the four record decoders and to the custom-value decoder. A decoded record must encode back
// to bytes that decode to the same record. The same bytes are then read as a list of typed
// values (one tag byte, then the value's bytes) and offered, as arguments, to commands of
// several signatures and, as a received state, to a stream reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "engine/core/Handle.h"
#include "engine/scene/SceneObject.h"
#include "game/net/Commands.h"
#include "game/net/NetValue.h"
#include "game/net/NetworkData.h"
#include "game/net/StateStream.h"

namespace {

using game::NetValue;
using game::NetValues;

enum class Kind : std::int32_t { A = 0, B = 1 };

class Receiver : public engine::Component {
public:
    int calls = 0;
    static void DescribeCommands(game::CommandTable& t) {
        t.Add("CmdNone", &Receiver::CmdNone);
        t.Add("CmdDamage", &Receiver::CmdDamage);
        t.Add("CmdSpawn", &Receiver::CmdSpawn);
        t.Add("CmdTime", &Receiver::CmdTime);
    }
    void CmdNone(const game::CommandInfo&) { ++calls; }
    void CmdDamage(const game::CommandInfo&, std::string who, float rate, Kind kind,
                   engine::Vector3 point, engine::Vector3 normal) {
        // Any number may come in for the enum: keep the sum small and unsigned.
        calls += static_cast<int>((who.size() + static_cast<std::uint32_t>(kind)) % 7u) +
                 (rate == rate ? 1 : 0) + (point.x == normal.x ? 1 : 0);
    }
    void CmdSpawn(const game::CommandInfo&, engine::Vector3 left, engine::Vector3 right) {
        calls += left.y == right.y ? 1 : 0;
    }
    void CmdTime(const game::CommandInfo&, bool countdown, std::int32_t seconds) {
        calls += countdown ? seconds % 3 : 0;
    }
};

template <class T>
void RoundTrip(std::span<const std::uint8_t> payload) {
    const auto decoded = T::Deserialize(payload);
    if (decoded.has_value() != (payload.size() == static_cast<std::size_t>(T::_size))) {
        std::abort();
    }
    if (!decoded) {
        return;
    }
    const auto bytes = decoded->Encode();
    const auto again = T::Deserialize(bytes);
    if (!again || again->Encode() != bytes) {
        std::abort();
    }
}

// Reads typed values: a tag byte picks the kind, then its bytes follow.
NetValues ReadValues(std::span<const std::uint8_t> in) {
    NetValues out;
    std::size_t at = 0;
    auto take = [&](void* dst, std::size_t n) {
        if (at + n > in.size()) {
            return false;
        }
        std::memcpy(dst, in.data() + at, n);
        at += n;
        return true;
    };
    while (at < in.size() && out.size() < 16) {
        const std::uint8_t tag = in[at++];
        switch (tag % 12) {
            case 0:
                out.emplace_back((tag & 0x80) != 0);
                break;
            case 1:
                if (std::uint8_t v = 0; take(&v, 1)) {
                    out.emplace_back(v);
                }
                break;
            case 2:
                if (std::int16_t v = 0; take(&v, 2)) {
                    out.emplace_back(v);
                }
                break;
            case 3:
                if (std::int32_t v = 0; take(&v, 4)) {
                    out.emplace_back(v);
                }
                break;
            case 4:
                if (float v = 0; take(&v, 4)) {
                    out.emplace_back(v);
                }
                break;
            case 5: {
                std::uint8_t n = 0;
                if (take(&n, 1)) {
                    std::string s(std::min<std::size_t>(n, in.size() - at), '\0');
                    take(s.data(), s.size());
                    out.emplace_back(std::move(s));
                }
                break;
            }
            case 6:
                if (engine::Vector3 v; take(&v, sizeof v)) {
                    out.emplace_back(v);
                }
                break;
            case 7:
                if (engine::Quaternion q; take(&q, sizeof q)) {
                    out.emplace_back(q);
                }
                break;
            default: {
                // A record by its code, payload of the record's size.
                static constexpr std::uint8_t codes[] = {90, 73, 66, 67};
                const std::uint8_t code = codes[tag % 12 - 8];
                const auto* type = game::NetworkData::Find(code);
                const auto n = static_cast<std::size_t>(type->size);
                if (at + n <= in.size()) {
                    if (auto v = game::DecodeWireRecord(code, in.subspan(at, n))) {
                        out.push_back(std::move(*v));
                    }
                    at += n;
                }
                break;
            }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Made once and kept to the end of the process (a registry must outlive its objects).
    static engine::SceneObject* holder = [] {
        game::CommandRegistry::Global().Add<Receiver>();
        auto* o = new engine::SceneObject(*new engine::ObjectRegistry(), "holder");
        o->AddComponent<Receiver>();
        return o;
    }();
    if (size == 0) {
        return 0;
    }
    const std::span<const std::uint8_t> all(data, size);
    const std::span<const std::uint8_t> payload = all.subspan(1);

    RoundTrip<game::ZoneNetworkData>(payload);
    RoundTrip<game::ItemNetworkData>(payload);
    RoundTrip<game::BuildNetworkData>(payload);
    RoundTrip<game::CharacterNetworkData>(payload);

    engine::LoadError error;
    if (auto v = game::DecodeWireRecord(all[0], payload, &error)) {
        std::uint8_t bytes[32];
        std::size_t written = 0;
        if (game::EncodeWireRecord(*v, bytes, written) != all[0] || written != payload.size()) {
            std::abort();
        }
    } else if (error.message.empty()) {
        std::abort();
    }

    const NetValues values = ReadValues(payload);
    auto* receiver = holder->GetComponent<Receiver>();
    const auto* table = game::CommandRegistry::Global().Find(receiver->type());
    static const char* names[] = {"CmdNone", "CmdDamage", "CmdSpawn", "CmdTime", "CmdMissing"};
    const game::CommandTable::Entry* entry = table->Find(names[all[0] % 5]);
    if (entry != nullptr) {
        game::CommandInfo info;
        (void)entry->invoke(*receiver, info, values);
    }

    game::StateStream stream{NetValues(values)};
    game::CharacterNetworkData character;
    engine::Vector3 forward;
    float smooth = 0;
    if (stream.Read(character) && stream.Read(forward)) {
        (void)stream.Read(smooth);
    }
    if (!stream.ok() && stream.error().empty()) {
        std::abort();
    }
    return 0;
}
