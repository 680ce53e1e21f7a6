/*
 * Turns messages into packets and back. FieldWriter and FieldReader are handed to a message's
 * Fields() table, which calls them field by field, so both directions follow one order. Encode
 * writes the kind byte and then visits the alternative held. Decode reads that byte, picks a
 * function from a table built out of the Message variant and accepts the packet only if the fields
 * end where it ends. A field type added to one visitor needs a counterpart in the other that reads
 * the same layout.
 */
#include "service/protocol/Messages.h"

#include <array>

#include "fmt/format.h"
#include "service/protocol/Wire.h"

namespace service {
namespace {

// The int merely stands in for a visitor. Fields is declared to return void, so testing the call
// does not instantiate its body, where calling an int would not compile.
template <class T>
concept HasFields = requires(T& t, int& f) {
    t.Fields(f);
};

struct FieldWriter {
    Writer& w;
    void operator()(bool v) const { w.U8(v ? 1 : 0); }
    void operator()(std::uint8_t v) const { w.U8(v); }
    void operator()(std::uint16_t v) const { w.U16(v); }
    void operator()(std::int16_t v) const { w.I16(v); }
    void operator()(std::int32_t v) const { w.I32(v); }
    void operator()(std::uint32_t v) const { w.U32(v); }
    void operator()(std::uint64_t v) const { w.U64(v); }
    void operator()(float v) const { w.F32(v); }
    void operator()(RpcTarget v) const { w.U8(static_cast<std::uint8_t>(v)); }
    void operator()(const std::string& v) const { w.String(v); }
    // Goes out as a tagged Value, not as three bare floats, which is why the reader takes it
    // through Typed.
    void operator()(const Vector3& v) const { w.Val(Value(v)); }
    void operator()(const Quaternion& v) const { w.Val(Value(v)); }
    void operator()(const Value& v) const { w.Val(v); }
    void operator()(const ValueList& v) const { w.Values(v); }
    void operator()(const Properties& v) const { w.Props(v); }
    void operator()(const std::vector<std::string>& v) const {
        w.VarU32(static_cast<std::uint32_t>(v.size()));
        for (const auto& s : v) {
            w.String(s);
        }
    }
    template <HasFields T>
    void operator()(const T& v) const {
        // Fields is non-const because the reader assigns through the same table. Nested messages,
        // such as the PlayerInfo in PlayerJoined, come back through this overload.
        FieldWriter self{w};
        const_cast<T&>(v).Fields(self);  // the writer only reads the fields
    }
    template <HasFields T>
    void operator()(const std::vector<T>& v) const {
        w.VarU32(static_cast<std::uint32_t>(v.size()));
        for (const T& x : v) {
            (*this)(x);
        }
    }
};

struct FieldReader {
    Reader& r;
    // Any nonzero byte reads as true, though the writer sends only 0 or 1.
    void operator()(bool& v) const { v = r.U8() != 0; }
    void operator()(std::uint8_t& v) const { v = r.U8(); }
    void operator()(std::uint16_t& v) const { v = r.U16(); }
    void operator()(std::int16_t& v) const { v = r.I16(); }
    void operator()(std::int32_t& v) const { v = r.I32(); }
    void operator()(std::uint32_t& v) const { v = r.U32(); }
    void operator()(std::uint64_t& v) const { v = r.U64(); }
    void operator()(float& v) const { v = r.F32(); }
    void operator()(RpcTarget& v) const {
        std::uint8_t t = r.U8();
        if (t > static_cast<std::uint8_t>(RpcTarget::Player)) {
            r.Fail(fmt::format("unknown command target {}", t));
        }
        v = static_cast<RpcTarget>(t);
    }
    void operator()(std::string& v) const { v = r.String(); }
    template <class T>
    void Typed(T& v) const {
        // Taken before Val moves the reader on, so a type error names the byte where the value
        // starts.
        std::size_t at = r.offset();
        Value x = r.Val();
        if (const T* p = std::get_if<T>(&x)) {
            v = *p;
        } else if (r.ok()) {
            r.Fail(fmt::format("value at byte {} has the wrong type", at));
        }
    }
    void operator()(Vector3& v) const { Typed(v); }
    void operator()(Quaternion& v) const { Typed(v); }
    void operator()(Value& v) const { v = r.Val(); }
    void operator()(ValueList& v) const { r.Values(v); }
    void operator()(Properties& v) const { v = r.Props(); }
    void operator()(std::vector<std::string>& v) const {
        // Lists of strings get the bound of custom properties, 32; lists of structured items get
        // 2048.
        std::size_t n = r.Count(kMaxProperties);
        v.clear();
        v.reserve(n);
        for (std::size_t i = 0; i < n && r.ok(); ++i) {
            v.push_back(r.String());
        }
    }
    template <HasFields T>
    void operator()(T& v) const {
        FieldReader self{r};
        v.Fields(self);
    }
    template <HasFields T>
    void operator()(std::vector<T>& v) const {
        // Resized, not cleared: the items of a reused message keep their storage.
        v.resize(r.Count(kMaxListItems));
        // Stops at the first fault. Later items keep default or earlier contents, so a message
        // from a failed decode must not be used.
        for (std::size_t i = 0; i < v.size() && r.ok(); ++i) {
            (*this)(v[i]);
        }
    }
};

// Decoding into a message that already holds this kind reuses its lists' storage, so the
// steady stream of states decodes without allocating.
template <class T>
bool DecodeAs(Reader& r, Message& out) {
    // When the kind matches, nothing is reset first: a member left out of Fields() would keep its
    // value from the previous message. Any other kind is replaced by a fresh T.
    T* held = std::get_if<T>(&out);
    T& m = held != nullptr ? *held : out.emplace<T>();
    FieldReader fr{r};
    m.Fields(fr);
    return r.ok();
}

template <std::size_t... I>
constexpr auto MakeDecoders(std::index_sequence<I...>) {
    return std::array<bool (*)(Reader&, Message&), sizeof...(I)>{
        &DecodeAs<std::variant_alternative_t<I, Message>>...};
}
constexpr auto kDecoders = MakeDecoders(std::make_index_sequence<std::variant_size_v<Message>>{});

// Kept by hand in the order of Message. The array's size follows the variant, so a surplus name
// fails to compile, but a missing one leaves an empty name at the end and a swapped pair goes
// unnoticed.
constexpr std::array<std::string_view, std::variant_size_v<Message>> kNames = {
    "Hello",
    "Ping",
    "SetNickname",
    "JoinLobby",
    "LeaveLobby",
    "CreateRoom",
    "JoinRoom",
    "LeaveRoom",
    "SetRoomProperties",
    "Instantiate",
    "Destroy",
    "State",
    "Rpc",
    "RequestOwnership",
    "TransferOwnership",
    "LoadLevel",
    "RequestViewIds",
    "StatusRequest",
    "Welcome",
    "Pong",
    "JoinedLobby",
    "RoomList",
    "JoinedRoom",
    "LeftRoom",
    "OperationFailed",
    "PlayerJoined",
    "PlayerLeft",
    "MasterChanged",
    "NicknameChanged",
    "RoomPropertiesChanged",
    "OwnershipChanged",
    "ViewIdBlock",
    "StatusReport",
    "Redirect",
    "NodeList",
    "CreateRoomHere",
    "BoardSignIn",
    "BoardPost",
    "BoardQuery",
    "BoardSignedIn",
    "BoardPosted",
    "BoardPage"};

}  // namespace

std::string KindName(std::uint8_t kind) {
    // Kind 0 has no name and would wrap the index. 12 gives "State", 43 gives "kind 43".
    if (kind >= 1 && kind <= kNames.size()) {
        return std::string(kNames[kind - 1]);
    }
    return fmt::format("kind {}", kind);
}

void Encode(const Message& message, std::vector<std::uint8_t>& out) {
    Writer w(out);
    w.U8(KindOfMessage(message));
    std::visit([&w](const auto& m) { FieldWriter{w}(m); }, message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
    std::vector<std::uint8_t> out;
    Encode(message, out);
    return out;
}

bool Decode(std::span<const std::uint8_t> packet, Message& out, std::string& error) {
    Reader r(packet);
    std::uint8_t kind = r.U8();
    if (!r.ok()) {
        error = "byte 0: empty message";
        return false;
    }
    // Must come before the table lookup, which kind 0 or 43 would take out of bounds. Up to here
    // out is untouched.
    if (kind < 1 || kind > kDecoders.size()) {
        error = fmt::format("byte 0: unknown message kind {}", kind);
        return false;
    }
    if (!kDecoders[kind - 1](r, out)) {
        error = fmt::format("{}: {}", KindName(kind), r.error());
        return false;
    }
    // A LeaveRoom packet of two bytes fails here with one byte left over, since that kind has no
    // fields. By now out already holds the decoded message.
    if (!r.atEnd()) {
        error = fmt::format("{}: byte {}: {} bytes after the last field", KindName(kind),
                            r.offset(), r.remaining());
        return false;
    }
    return true;
}

}  // namespace service
