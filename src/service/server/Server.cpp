// The server's rules live here, one handler per message kind. Every handler checks the
// sender's right to do what it asks before anything changes; a refusal is logged with the
// sender and counted against it (Strike), and never touches the room.
#include "service/server/Server.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "service/client/Regions.h"
#include "service/server/BoardSecrets.h"
#include "service/server/BoardStore.h"
#include "service/server/Directory.h"
#include "service/transport/ShardedHost.h"
#include "service/transport/Transport.h"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// View ids are 16-bit and signed, so there are 32768 from zero up, handed out in blocks. The count
// is also the size of Room::blockOwner.
constexpr int kBlockCount = 32768 / kViewIdBlockSize;
// Rounds up to the first block that holds no scene id. With a highest scene id of 999 and blocks
// of 1000 it would be block 1; with 1000 it would be block 2, because block 1 would contain a
// scene id.
constexpr int kFirstDynamicBlock = (kMaxSceneViewId + kViewIdBlockSize) / kViewIdBlockSize;
constexpr int kOrphanBlock = -1;  // its owner left while objects of the block still live
// On this beat every connection's strikes are halved, so 5 become 2, then 1, then 0: occasional
// faults fade, steady ones add up.
constexpr std::uint32_t kStrikeDecayMs = 10000;
constexpr std::size_t kMaxLevelBytes = 128;
constexpr std::size_t kMaxCommandNameBytes = 64;
// A joiner's snapshot of states is cut into messages of this many entries: 600 states go out as
// 256, 256 and 88.
constexpr std::size_t kStateEntriesPerSnapshot = 256;
// Past maxConnections a few connections are still taken, only to answer a status request
// (and tell a Hello that the server is full).
constexpr std::size_t kStatusSlots = 8;
constexpr std::uint32_t kSweepIntervalMs = 100;
// A warning that a flood would repeat is written at most this often, with a count.
constexpr std::uint32_t kQuietLogMs = 5000;
// What an object or a room costs beyond the bytes of its own fields.
constexpr std::size_t kObjectOverhead = 128;
constexpr std::size_t kRoomOverhead = 2048;
constexpr std::size_t kMaxConnections = 4000;  // ENet numbers peers with 12 bits
// How often the rooms are handed to the directory's thread and its view read back (the thread
// itself writes to Redis at most once per its interval).
constexpr std::uint32_t kDirectorySyncMs = 200;

// The master's command that ends a match for everyone.
constexpr std::string_view kEndMatchCommand = "CmdEndGame";
// Caps both the open credits and the remembered modes of a connection; when full, the oldest makes
// way.
constexpr std::size_t kMaxCredits = 8;
// Counts every attempt over the connection's life, new accounts and successes included; it is not
// reset.
constexpr int kMaxSignIns = 4;
// In hex this becomes 64 characters, the length a sign-in tests before it looks the account up.
constexpr std::size_t kSecretBytes = 32;

struct Room;

// A match the connection was in when its master ended it: one score of that mode may follow.
struct MatchCredit {
    BoardMode mode = BoardMode::Solo;
    std::uint64_t match = 0;
    Clock::time_point endedAt;
};

// Owned by Impl::connections, while Room::members holds plain pointers to it. A connection
// therefore has to leave its room before it is destroyed, which Forget sees to.
struct Connection {
    PeerId peer = 0;
    // Numbered from 1 when the peer connects. 0 is no actor: it stands for the room as an owner
    // and for "nobody" as the one left out of a broadcast.
    std::int32_t actor = 0;
    std::string userId;
    std::string nickname;
    bool welcomed = false;
    // Set when the server has begun to disconnect it. From then on its messages are ignored and
    // room broadcasts pass it by; the entry itself lives on until the disconnect event or a sweep.
    bool closing = false;
    bool inLobby = false;
    bool overflow = false;  // taken past the limit, for a status request only
    std::uint32_t address = 0;
    Clock::time_point connectedAt;
    Clock::time_point listSent;  // the last room list this connection was sent
    bool listPending = false;    // one is due once the interval has passed
    Room* room = nullptr;
    // Mirrors the entries of Room::blockOwner that hold this actor, so leaving a room need not
    // search all blocks.
    std::vector<int> blocks;  // view-id blocks held in the current room
    // A token bucket: each message takes one token, and time refills them up to the burst size.
    double tokens = 0;
    Clock::time_point refilled;
    double propertyTokens = 0;
    Clock::time_point propertyRefilled;
    int strikes = 0;
    std::string boardPlayer;  // signed in to the boards as this player; empty: not
    int signIns = 0;
    std::vector<MatchCredit> credits;
    std::vector<BoardMode> scored;  // modes of the matches whose scores came, for the log
};

// What the server keeps of an object so that a late joiner can be brought up to date. Entries for
// scene objects appear when one is first touched, so a scene view without an entry is still a
// valid one.
struct NetObject {
    std::int16_t viewId = 0;
    bool scene = false;      // placed in the map scene: known to every client, never created
    bool destroyed = false;  // a scene object the master removed
    std::string prefab;
    Vector3 position;
    Quaternion rotation;
    ValueList data;
    std::int32_t owner = 0;  // 0: the room
    // Stays the same when the ownership moves or the creator leaves; late joiners see it as the
    // sender of the creation.
    std::int32_t creator = 0;
    bool hasState = false;
    ValueList state;
    std::size_t bytes = 0;  // what it counts against the server's memory budget
};

// Lives in Impl::rooms from its creation until the last member leaves; RemoveFromRoom then erases
// it, and pointers to it are dead from there on.
struct Room {
    std::string name;
    std::uint8_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    Properties properties;
    std::vector<std::string> lobbyKeys;
    // The order matters: when the master leaves, the member at the front follows.
    std::vector<Connection*> members;  // in join order
    std::int32_t master = 0;
    std::string level;
    // Kept in order of view id, which lets BlockHasObjects find a block's first object with one
    // lookup.
    std::map<std::int16_t, NetObject> objects;
    std::size_t liveObjects = 0;  // created ones (scene entries are not counted)
    // For each block 0 when free, the actor holding it, or kOrphanBlock.
    std::array<std::int32_t, kBlockCount> blockOwner{};
    std::vector<PeerId> peers;  // of members, refreshed on join and leave
    std::size_t bytes = 0;      // its objects and properties, against the memory budget
    // From the master's level load to its end of the match; an end outside one credits no one.
    bool matchOpen = true;

    // The one actor whose states and transfers count for the object. What the room owns is in the
    // hands of whoever is master at the moment, so a change of master needs no change to the
    // objects.
    std::int32_t ControllerOf(const NetObject& o) const { return o.owner != 0 ? o.owner : master; }
    Connection* Member(std::int32_t actor) const {
        for (Connection* c : members) {
            if (c->actor == actor) {
                return c;
            }
        }
        return nullptr;
    }
};

// Instantiate asks this before it turns the id into a block index.
bool IsDynamicViewId(std::int16_t id) {
    return id > kMaxSceneViewId;
}
bool IsSceneViewId(std::int16_t id) {
    return id >= kMinViewId && id <= kMaxSceneViewId;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when malformed.
std::size_t Utf8Length(std::string_view s, std::size_t i, char32_t& cp) {
    // The top bits of the first byte give the length: 0xxxxxxx is one byte, 110 two, 1110 three,
    // 11110 four. A continuation byte in first place fits none of them and gives 0.
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    // Keeps the payload bits of the first byte; each further byte adds six. C3 A9 gives 3, then 3
    // * 64 + 0x29 = 0xE9.
    cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c >> 6) != 2) {
            return 0;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point each length may carry. C0 80 decodes to 0, which is below 0x80 for
    // two bytes, and is refused as an overlong form; surrogates and values past 0x10FFFF are
    // refused as well.
    static constexpr std::array<char32_t, 5> kMin = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// Bytes of the wire form of values: the memory they take, closely enough for a budget.
std::size_t ValueBytes(const Value& v) {
    // One byte for the type plus the payload; the text "solo" comes to 1 + 4 + 2 = 7.
    return 1 + std::visit(
                   [](const auto& x) -> std::size_t {
                       using T = std::decay_t<decltype(x)>;
                       if constexpr (std::is_same_v<T, std::monostate>) {
                           return 0;
                       } else if constexpr (std::is_same_v<T, std::string>) {
                           return x.size() + 2;
                       } else if constexpr (std::is_same_v<T, CustomValue>) {
                           return std::size_t{2} + x.size;
                       } else {
                           return sizeof(T);
                       }
                   },
                   v);
}

std::size_t ValuesBytes(const ValueList& values) {
    std::size_t n = 1;
    for (const Value& v : values) {
        n += ValueBytes(v);
    }
    return n;
}

// A single property "mode" holding one byte counts 1 + (4 + 2) + (1 + 1) = 9. BuildRoomList takes
// the leading 1 off again.
std::size_t PropertiesBytes(const Properties& props) {
    std::size_t n = 1;
    for (const auto& [k, v] : props) {
        n += k.size() + 2 + ValueBytes(v);
    }
    return n;
}

// The result is stored in NetObject::bytes, and that stored figure is what gets subtracted later.
// When the state changes, Restate has to refresh it, or the totals drift.
std::size_t ObjectBytes(const NetObject& o) {
    return kObjectOverhead + o.prefab.size() + ValuesBytes(o.data) +
           (o.hasState ? ValuesBytes(o.state) : 0);
}

// A warning a flood would repeat: written at once, then at most every kQuietLogMs with how
// many were left unwritten meanwhile.
struct QuietLog {
    // The default time means nothing was written yet, so the first call gets through. Each kind of
    // warning has its own QuietLog, so one kind does not silence another.
    Clock::time_point last{};
    std::uint64_t skipped = 0;
    template <class F>
    void Write(F&& write) {
        auto now = Clock::now();
        if (last != Clock::time_point{} && now - last < std::chrono::milliseconds(kQuietLogMs)) {
            ++skipped;
            return;
        }
        // The callback gets the number suppressed since the last line; the count then starts
        // again.
        write(skipped);
        skipped = 0;
        last = now;
    }
};

}  // namespace

// Makes text from clients fit for one log line: control characters and malformed bytes come out as
// \xNN, so a line break reads \x0a. The length is tested before each character, so the result may
// pass maxBytes by one character and the dots.
std::string Printable(std::string_view raw, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        char32_t cp = 0;
        std::size_t n = Utf8Length(raw, i, cp);
        // The backslash is escaped as well; otherwise a client could send the four characters \x0a
        // and they would read like an escaped line break.
        bool control =
            n == 0 || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == '\\';
        if (!control) {
            out.append(raw.substr(i, n));
            i += n;
            continue;
        }
        // A malformed byte has length 0 but still has to be consumed, hence the minimum of one;
        // without it the loop would not end.
        for (std::size_t k = 0; k < std::max<std::size_t>(n, 1); ++k) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(raw[i + k]));
        }
        i += std::max<std::size_t>(n, 1);
    }
    return out;
}

// Tests the form that Hello gives out, "u-" and lower-case hex digits, with at least one digit. It
// does not tell whether such a user is connected.
bool IsServerUserId(std::string_view id) {
    return id.size() > 2 && id.starts_with("u-") &&
           std::all_of(id.begin() + 2, id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string SanitizeNickname(std::string_view raw) {
    std::string out;
    std::size_t points = 0;
    // The limit counts code points, not bytes, so a name in a multi-byte script may be as long as
    // one in ASCII.
    for (std::size_t i = 0; i < raw.size() && points < kMaxNicknameLength;) {
        char32_t cp = 0;
        std::size_t n = Utf8Length(raw, i, cp);
        if (n == 0) {
            ++i;  // a stray byte: skipped
            continue;
        }
        bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
        // Control characters vanish wherever they stand, spaces as long as the name is still
        // empty; spaces at the end go below. "  A\nB " becomes "AB". The result can be empty.
        if (!control && !(cp == ' ' && out.empty())) {
            out.append(raw.substr(i, n));
            ++points;
        }
        i += n;
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// All state of the rules. One thread at a time may use it: the caller of Poll when there is one
// worker, otherwise whichever worker holds the logic mutex.
struct Server::Impl {
    ServerOptions options;
    std::shared_ptr<spdlog::logger> log;
    std::unique_ptr<TransportHost> host;
    // With several workers: the same host as `host`, the lock the rules run under, and the
    // workers' threads (the first worker is the thread that calls Poll()).
    ShardedHost* sharded = nullptr;
    std::mutex logic;
    std::vector<std::thread> threads;
    std::atomic<bool> stopWorkers{false};
    // A transport event with its own copy of the bytes, so it can wait for the lock after the host
    // has gone on to the next packet.
    struct Received {
        TransportEvent::Type type = TransportEvent::Type::None;
        PeerId peer = 0;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::vector<Received>> batches;  // per worker, reused
    // One entry per worker. Start sizes it to the real number; Tick picks the entry by the current
    // worker.
    std::vector<Clock::time_point> lastSweeps{Clock::now()};
    Clock::time_point started = Clock::now();
    // Owns the connections. The unique_ptr keeps each Connection at one address, which the
    // pointers in Room::members depend on.
    std::unordered_map<PeerId, std::unique_ptr<Connection>> connections;
    std::map<std::string, std::unique_ptr<Room>> rooms;
    // Counts for the whole server and not per room, so an actor keeps its number from room to
    // room.
    std::int32_t nextActor = 0;
    std::uint64_t nextRoom = 0;
    std::mt19937_64 random{std::random_device{}()};
    std::unordered_set<std::string> userIds;
    // The one encoding buffer, overwritten by each encode. Whoever fills it must send it before
    // anything else is encoded.
    std::vector<std::uint8_t> scratch;
    Message inbound;  // reused: decoding the stream of states allocates nothing
    // The raw bytes of the message being handled, valid only while its handler runs. State relays
    // them without encoding them again.
    std::span<const std::uint8_t> inboundBytes;
    // Shared like scratch: a broadcast fills it and calls SendMany before another broadcast can
    // start.
    std::vector<PeerId> targets;

    bool roomListDirty = false;
    bool listsPending = false;  // some connection asked again within its interval
    Clock::time_point roomListSent;
    Clock::time_point lastDecay = Clock::now();
    // Counts connections per address that have not said Hello; those taken past the limit are left
    // out. Entries are removed at zero, so the map holds just addresses with someone waiting.
    std::unordered_map<std::uint32_t, std::size_t> pendingByAddress;  // connections before Hello
    std::size_t overflowConnections = 0;
    // The sum of the bytes of all rooms. A change to Room::bytes must be made here too, because a
    // closing room takes its whole figure off this one.
    std::size_t storedBytes = 0;
    std::uint64_t nextMatch = 0;
    // Kept by board player and not by connection, so reconnecting does not shorten the wait
    // between scores.
    std::unordered_map<std::string, Clock::time_point> heliRunPosted;  // by board player
    QuietLog sendFailureLog, refusedConnectionLog, budgetLog, listTrimLog;

    // A cluster node: the directory, what it said last, and the live nodes' addresses.
    std::unique_ptr<Directory> directory;
    // The server's own copy. RedirectCreate raises room counts in it as a forecast, which the next
    // new view from the directory replaces.
    DirectoryView view;
    std::vector<NodeAddress> nodeAddresses;
    // Separate from roomListDirty, though both are raised together: the lobby broadcast clears
    // that one and SyncDirectory this one, each at its own pace.
    bool roomsChanged = true;  // the directory has not seen the latest rooms
    Clock::time_point directorySync;
    std::uint64_t redirects = 0;

    // Counters and the rates of the last full second.
    std::uint64_t messagesIn = 0, messagesOut = 0, dropped = 0;
    Clock::time_point rateStart = Clock::now();
    std::uint64_t rateMessagesIn = 0, rateMessagesOut = 0, rateBytesIn = 0, rateBytesOut = 0;
    float messagesInPerSecond = 0, messagesOutPerSecond = 0;
    float bytesInPerSecond = 0, bytesOutPerSecond = 0;

    // Milliseconds since the server started, cut to 32 bits: they start again from 0 after about
    // 49.7 days.
    std::uint32_t Now() const {
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    }

    void RoomsChanged() {
        roomListDirty = true;
        roomsChanged = true;
    }

    // --- sending ---

    std::span<const std::uint8_t> EncodeScratch(const Message& m) {
        // Clearing keeps the capacity, so steady traffic does not allocate. The returned span
        // points into scratch and holds until the next encode.
        scratch.clear();
        Encode(m, scratch);
        return scratch;
    }

    void Send(const Connection& c, const Message& m, std::uint8_t channel = kReliableChannel) {
        if (host->Send(c.peer, channel, EncodeScratch(m))) {
            ++messagesOut;
        } else {
            SendFailed(KindOfMessage(m), 1);
        }
    }

    // Sends what is in scratch to the peers in targets; both must be filled before the call. The
    // kind is needed for the failure log alone.
    void SendMany(std::uint8_t kind, std::uint8_t channel) {
        std::size_t refused = host->SendToMany(targets, channel, scratch);
        // The transport returns how many peers it refused; the others count as sent, one message
        // per peer.
        messagesOut += targets.size() - refused;
        if (refused > 0) {
            SendFailed(kind, refused);
        }
    }

    void SendFailed(std::uint8_t kind, std::size_t peers) {
        std::size_t bytes = scratch.size();
        sendFailureLog.Write([&](std::uint64_t skipped) {
            log->error(
                "could not send {} ({} bytes) to {} connection(s); {} earlier failures "
                "not logged",
                KindName(kind), bytes, peers, skipped);
        });
    }

    // To every member of the room but `except` (0: to all).
    void SendRoom(const Room& room, const Message& m, std::int32_t except,
                  std::uint8_t channel = kReliableChannel) {
        targets.clear();
        for (const Connection* c : room.members) {
            // Members being disconnected are skipped: they have already been told to go.
            if (c->actor != except && !c->closing) {
                targets.push_back(c->peer);
            }
        }
        if (targets.empty()) {
            return;
        }
        // Encoded once for all receivers, and not at all when nobody is left to send to.
        EncodeScratch(m);
        SendMany(KindOfMessage(m), channel);
    }

    // The bytes in scratch to every member but `except`.
    void SendRoomBytes(const Room& room, std::int32_t except, std::uint8_t channel) {
        targets.clear();
        for (const Connection* c : room.members) {
            if (c->actor != except && !c->closing) {
                targets.push_back(c->peer);
            }
        }
        if (!targets.empty()) {
            // The first byte of an encoded message is its kind.
            SendMany(scratch.empty() ? 0 : scratch[0], channel);
        }
    }

    // The answer to a request that cannot be met. Unlike Strike it counts nothing against the
    // sender.
    void Fail(const Connection& c, std::uint8_t op, ErrorCode code, std::string message) {
        Send(c, OperationFailed{op, static_cast<std::int16_t>(code), std::move(message)});
    }

    // A refused message: logged with its sender, counted, and after too many the sender goes.
    void Strike(Connection& c, std::uint8_t kind, std::string_view reason) {
        // A handler must not touch its room after this call: with too many strikes Close takes the
        // sender out of the room, and an emptied room is freed.
        ++dropped;
        log->warn("dropped {} from actor {} ({}): {}", KindName(kind), c.actor,
                  c.userId.empty() ? "no user id" : c.userId, Printable(reason, 256));
        // With a limit of 5 five strikes are borne and the sixth disconnects, unless Tick has
        // halved the count in between. The test of closing keeps Close from running twice.
        if (++c.strikes > options.maxViolations && !c.closing) {
            log->warn("disconnecting actor {} ({}): too many refused messages", c.actor, c.userId);
            Close(c, DisconnectCause::Other);
        }
    }

    void Close(Connection& c, DisconnectCause cause) {
        // Set before the room is left, so that RemoveFromRoom does not change the timeout of a
        // peer on its way out and the farewell broadcasts pass it by. The Connection remains until
        // the disconnect event reaches OnDisconnect.
        c.closing = true;
        RemoveFromRoom(c);
        c.inLobby = false;
        host->Disconnect(c.peer, static_cast<std::uint32_t>(cause));
    }

    // At once, without waiting for what is queued: the slot is free before this returns.
    void Drop(PeerId peer, DisconnectCause cause) {
        // The entry is removed here and not by a later disconnect event, so callers must hold no
        // reference to the connection and no iterator at it.
        host->DisconnectNow(peer, static_cast<std::uint32_t>(cause));
        Forget(peer);
    }

    // Takes the connection off its address's count. Once welcomed is set this does nothing, so
    // Hello calls it first and the later call from Forget does not count twice.
    void Unpend(Connection& c) {
        if (c.welcomed || c.overflow) {
            return;
        }
        auto it = pendingByAddress.find(c.address);
        if (it != pendingByAddress.end() && --it->second == 0) {
            pendingByAddress.erase(it);
        }
    }

    // The one way a connection ends while the server runs. It leaves its room while it still
    // exists, because the room holds a pointer to it; the reference is dead after the erase.
    void Forget(PeerId peer) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        RemoveFromRoom(c);
        Unpend(c);
        if (c.overflow) {
            --overflowConnections;
        }
        // Empty if Hello never came; erasing it then finds nothing.
        userIds.erase(c.userId);
        connections.erase(it);
    }

    std::size_t RegularConnections() const { return connections.size() - overflowConnections; }

    // --- events ---

    void OnConnect(PeerId peer) {
        auto now = Clock::now();
        std::uint32_t address = host->Address(peer);
        // The new peer is not yet in connections, so with a limit of 100 the hundredth regular
        // client gets in and the next is overflow.
        bool overflow = RegularConnections() >= options.maxConnections;
        // The lookup creates an entry of 0 for a new address. The paths below that do not count
        // the peer have to remove it again.
        std::size_t& pending = pendingByAddress[address];
        const char* refusal = nullptr;
        if (overflow && overflowConnections >= kStatusSlots) {
            refusal = "the server is full";
        } else if (!overflow && pending >= options.maxPendingPerAddress) {
            refusal = "too many connections from its address have not said Hello";
        }
        if (refusal != nullptr) {
            if (pending == 0) {
                pendingByAddress.erase(address);
            }
            refusedConnectionLog.Write([&](std::uint64_t skipped) {
                log->warn(
                    "refusing a connection: {} ({} connections; {} more refused since "
                    "the last such line)",
                    refusal, connections.size(), skipped);
            });
            // No Connection was made, so anything that still arrives from this peer finds no entry
            // and is ignored.
            host->DisconnectNow(peer,
                                static_cast<std::uint32_t>(DisconnectCause::MaxConcurrentUsers));
            return;
        }
        auto c = std::make_unique<Connection>();
        c->peer = peer;
        c->actor = ++nextActor;
        c->address = address;
        c->overflow = overflow;
        c->connectedAt = now;
        // The bucket starts full, so a client may send its opening messages in one burst.
        c->tokens = options.maxMessageBurst;
        c->refilled = now;
        c->propertyTokens = options.maxPropertyChangeBurst;
        c->propertyRefilled = now;
        if (overflow) {
            ++overflowConnections;
            if (pending == 0) {
                pendingByAddress.erase(address);
            }
        } else {
            ++pending;
        }
        // Outside a room the lobby's timeout applies; Join and RemoveFromRoom switch between the
        // two.
        host->SetTimeout(peer, options.lobbyPeerTimeoutMs);
        connections.emplace(peer, std::move(c));
    }

    void OnDisconnect(PeerId peer) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        log->info("actor {} ({}) disconnected", c.actor, c.userId);
        Forget(peer);
    }

    void OnReceive(PeerId peer, std::span<const std::uint8_t> bytes) {
        auto it = connections.find(peer);
        if (it == connections.end()) {
            return;
        }
        Connection& c = *it->second;
        // Messages already under way when the server closed the connection are dropped without a
        // strike.
        if (c.closing) {
            return;
        }
        ++messagesIn;
        // Read before decoding, so that a refusal at the rate or size check can still name the
        // kind.
        std::uint8_t kind = bytes.empty() ? 0 : bytes[0];
        // The rate check comes first, so a flood of garbage costs no decoding.
        auto now = Clock::now();
        // With 50 messages a second and a burst of 100, a pause of 0.1 s gives back 5 tokens, and
        // 2 s or more fill the bucket. A refused message takes no token.
        double elapsed = std::chrono::duration<double>(now - c.refilled).count();
        c.refilled = now;
        c.tokens =
            std::min(options.maxMessageBurst, c.tokens + elapsed * options.maxMessagesPerSecond);
        if (c.tokens < 1) {
            Strike(c, kind, "message rate above the limit");
            return;
        }
        c.tokens -= 1;
        if (bytes.size() > kMaxClientMessageBytes) {  // ENet refuses them first; kept for others
            Strike(c, kind,
                   fmt::format("{} bytes, above the limit of {}", bytes.size(),
                               kMaxClientMessageBytes));
            return;
        }
        // The shared message is decoded into again and again. Handlers may move parts out of it,
        // but nothing may keep a reference to it past the handler.
        Message& m = inbound;
        std::string error;
        if (!Decode(bytes, m, error)) {
            Strike(c, kind, "malformed: " + error);
            return;
        }
        inboundBytes = bytes;
        // A peer past the limit may ask for the status; a Hello, or anything else, tells it that
        // the server is full.
        if (c.overflow && !std::holds_alternative<StatusRequest>(m)) {
            Close(c, DisconnectCause::MaxConcurrentUsers);
            return;
        }
        if (!c.welcomed && !std::holds_alternative<Hello>(m) &&
            !std::holds_alternative<StatusRequest>(m)) {
            Strike(c, kind, "sent before Hello");
            return;
        }
        // Overload resolution picks the handler for the message's type; kinds without one of their
        // own reach the template below.
        std::visit([&](auto& msg) { Handle(c, msg); }, m);
    }

    // --- handlers ---

    template <class T>
    void Handle(Connection& c, T&) {
        // Takes each message type that has no overload, such as those the server itself sends. A
        // new client message therefore counts as a fault until it gets its handler.
        Strike(c, kKindOf<T>, "not a client message");
    }

    void Handle(Connection& c, Hello& m) {
        if (c.welcomed) {
            Strike(c, kKindOf<Hello>, "second Hello");
            return;
        }
        // A wrong version or application is logged and the connection closed without a strike;
        // nothing has been registered for it yet.
        if (m.version != kProtocolVersion) {
            log->info("actor {}: protocol version {} refused (server speaks {})", c.actor,
                      m.version, kProtocolVersion);
            Close(c, DisconnectCause::VersionMismatch);
            return;
        }
        if (m.appId != kApplicationId) {
            log->info("actor {}: application \"{}\" refused", c.actor, Printable(m.appId));
            Close(c, DisconnectCause::Other);
            return;
        }
        // In a cluster the first four digits are the node's number, which no other node has.
        std::uint32_t node = directory ? directory->nodeNumber() : 0;
        // Both forms have 16 hex digits after "u-": node 10 gives "u-000a" and 12 random digits. A
        // number of 0 (no cluster, or none given yet) gives 16 random ones. The draw repeats until
        // no connected user has the id.
        do {
            c.userId = node != 0
                           ? fmt::format("u-{:04x}{:012x}", node, random() & 0xFFFFFFFFFFFFULL)
                           : fmt::format("u-{:016x}", random());
        } while (!userIds.insert(c.userId).second);
        c.nickname = SanitizeNickname(m.nickname);
        // Must come before welcomed is set, or the address would keep its pending count.
        Unpend(c);
        c.welcomed = true;
        log->info("actor {} connected as {} \"{}\"", c.actor, c.userId, Printable(c.nickname));
        Send(c, Welcome{c.userId, c.actor, Now(), options.serializationRate});
        if (directory) {
            // Sent after Welcome, so the client knows the nodes before a redirect can name one.
            Send(c, NodeList{nodeAddresses});
        }
    }

    void Handle(Connection& c, Ping& m) { Send(c, Pong{m.clientTime, Now()}); }

    void Handle(Connection& c, SetNickname& m) {
        c.nickname = SanitizeNickname(m.nickname);
        if (c.room != nullptr) {
            // To the sender too, which learns in this way what was left of its name.
            SendRoom(*c.room, NicknameChanged{c.actor, c.nickname}, 0);
        }
    }

    void Handle(Connection& c, JoinLobby&) {
        if (c.room != nullptr) {
            Fail(c, kKindOf<JoinLobby>, ErrorCode::AlreadyInRoom, "leave the room first");
            return;
        }
        // JoinedLobby is sent on entering, not again for each repeated request.
        if (!c.inLobby) {
            c.inLobby = true;
            Send(c, JoinedLobby{});
        }
        // Asking again (and again) gets the list no more often than the lobby's updates.
        auto now = Clock::now();
        // A request too soon after the last list is noted, and Tick answers it once the interval
        // has passed; repeats in between add nothing.
        if (c.listSent != Clock::time_point{} &&
            now - c.listSent < std::chrono::milliseconds(options.roomListIntervalMs)) {
            c.listPending = true;
            listsPending = true;
            return;
        }
        c.listSent = now;
        c.listPending = false;
        Send(c, BuildRoomList());
    }

    void Handle(Connection& c, LeaveLobby&) { c.inLobby = false; }

    void Handle(Connection& c, CreateRoom& m) {
        // A client already in a room goes straight to CreateHere, which refuses it; it is not sent
        // to another node for that.
        if (c.room == nullptr && RedirectCreate(c)) {
            return;
        }
        CreateHere(c, m);
    }

    // Sent on by another node's redirect: made here whatever the loads say now, so a client
    // is never passed around.
    void Handle(Connection& c, CreateRoomHere& m) { CreateHere(c, m); }

    // The least loaded live node (by rooms, then players) holds a new room; true when that is
    // another node and the client was sent there.
    bool RedirectCreate(Connection& c) {
        // Without a cluster, or with Redis lost, the load of the others is unknown and the room is
        // made here.
        if (!directory || !view.reachable) {
            return false;
        }
        const std::string& self = directory->options().nodeId;
        DirectoryNode* best = nullptr;
        // Every node's load as the directory last showed it, this one's too: the others'
        // creations since then are as unknown as this one's are to them. Against its own live
        // count the others' older figures always looked lower, and while every node was
        // making rooms nearly every creation was sent on, back and forth.
        auto load = [](const DirectoryNode& n) { return std::pair{n.rooms, n.players}; };
        const DirectoryNode* me = nullptr;
        for (DirectoryNode& n : view.nodes) {
            if (n.id == self) {
                me = &n;
            }
            // Pairs compare by rooms first, then players: 3 rooms with 10 players are less than 4
            // rooms with 1. Among equals the first one listed stays.
            if (best == nullptr || load(n) < load(*best)) {
                best = &n;
            }
        }
        // Not yet listed itself, or as good as the best: here.
        if (best == nullptr || me == nullptr || best == me || !(load(*best) < load(*me))) {
            return false;
        }
        // Counted at once, so the creations of the next second spread too.
        ++best->rooms;
        ++redirects;
        log->info("actor {}: creation sent on to node {} at {}", c.actor, best->id, best->address);
        // The room's name is left empty because the room does not exist yet.
        Send(c, Redirect{kKindOf<CreateRoom>, {}, best->id, best->address});
        return true;
    }

    void CreateHere(Connection& c, CreateRoom& m) {
        constexpr std::uint8_t op = kKindOf<CreateRoom>;
        // Tested again here, because a redirected creation comes in without passing the check in
        // the other handler.
        if (c.room != nullptr) {
            Fail(c, op, ErrorCode::AlreadyInRoom, "already in a room");
            return;
        }
        if (rooms.size() >= options.maxRooms) {
            log->warn("actor {}: room refused, {} rooms already", c.actor, rooms.size());
            Fail(c, op, ErrorCode::TooManyRooms, "the server has no room for another room");
            return;
        }
        auto limit =
            static_cast<std::uint8_t>(std::min<std::size_t>(options.maxPlayersPerRoom, 255));
        auto room = std::make_unique<Room>();
        // The counter is not turned back for a refused room, so numbers may be missing but do not
        // come twice in one run.
        do {
            // Names stay unique across a cluster: each node names its own.
            room->name = directory
                             ? fmt::format("{}-room-{}", directory->options().nodeId, ++nextRoom)
                             : fmt::format("room-{}", ++nextRoom);
        } while (rooms.contains(room->name));
        // 0 asks for the server's limit and more is cut to it: with a limit of 8, a request for 0
        // or 20 gives 8, one for 4 gives 4.
        room->maxPlayers = m.maxPlayers == 0 ? limit : std::min(m.maxPlayers, limit);
        room->isOpen = m.isOpen;
        room->isVisible = m.isVisible;
        for (auto& [k, v] : m.properties) {
            SetProperty(room->properties, std::move(k), std::move(v));
        }
        room->lobbyKeys = std::move(m.lobbyKeys);
        std::size_t cost = kRoomOverhead + PropertiesBytes(room->properties);
        for (const std::string& key : room->lobbyKeys) {
            cost += key.size() + 2;
        }
        // Asked before the room is entered anywhere, so a refusal has nothing to undo: the
        // unique_ptr frees it.
        if (!Budget(c, op, cost)) {
            return;
        }
        room->bytes = cost;
        storedBytes += cost;
        // Taken before the move; the room stays at this address while the map owns it.
        Room* r = room.get();
        rooms.emplace(room->name, std::move(room));

        log->info("actor {} created {} ({} players)", c.actor, r->name, r->maxPlayers);
        // The creator joins like anyone else and, as the only member, becomes master.
        Join(c, *r);
    }

    void Handle(Connection& c, JoinRoom& m) {
        constexpr std::uint8_t op = kKindOf<JoinRoom>;
        if (c.room != nullptr) {
            Fail(c, op, ErrorCode::AlreadyInRoom, "already in a room");
            return;
        }
        auto it = rooms.find(m.name);
        if (it == rooms.end()) {
            // The directory is asked only after this node's own rooms, so an out-of-date entry
            // cannot send a client away from a room that is here.
            std::string node = NodeOfRoom(m.name);
            if (!node.empty()) {
                ++redirects;
                log->info("actor {}: join of {} sent on to node {}", c.actor, Printable(m.name, 64),
                          node);
                Send(c, Redirect{op, m.name, node, AddressOf(node)});
                return;
            }
            Fail(c, op, ErrorCode::RoomNotFound, "no room named " + m.name.substr(0, 64));
            return;
        }
        Room& r = *it->second;
        // Visibility is not tested: a hidden room can be joined by anyone who knows its name.
        if (!r.isOpen) {
            Fail(c, op, ErrorCode::RoomClosed, "the room is closed");
            return;
        }
        if (r.members.size() >= r.maxPlayers) {
            Fail(c, op, ErrorCode::RoomFull, "the room is full");
            return;
        }
        Join(c, r);
    }

    void Handle(Connection& c, LeaveRoom&) {
        // Answered but not counted as a fault, as the client may just have been a moment late.
        if (c.room == nullptr) {
            Fail(c, kKindOf<LeaveRoom>, ErrorCode::NotInRoom, "not in a room");
            return;
        }
        // The client is then in neither a room nor the lobby; it gets room lists again after
        // asking with JoinLobby.
        RemoveFromRoom(c);
        Send(c, LeftRoom{});
    }

    void Handle(Connection& c, SetRoomProperties& m) {
        constexpr std::uint8_t op = kKindOf<SetRoomProperties>;
        Room* r = c.room;
        if (r == nullptr || r->master != c.actor) {
            Strike(c, op, "only the master changes the room");
            return;
        }
        // Each change goes to the whole room: a lower rate than other messages.
        auto now = Clock::now();
        // The same bucket scheme as in OnReceive with its own tokens; a change has to pass both.
        double elapsed = std::chrono::duration<double>(now - c.propertyRefilled).count();
        c.propertyRefilled = now;
        c.propertyTokens =
            std::min(options.maxPropertyChangeBurst,
                     c.propertyTokens + elapsed * options.maxPropertyChangesPerSecond);
        if (c.propertyTokens < 1) {
            Strike(c, op, "room property changes above their rate limit");
            return;
        }
        c.propertyTokens -= 1;
        // The changes are worked out on a copy, so a refusal below leaves the room untouched.
        Properties merged = r->properties;
        Properties changed;
        for (auto& [k, v] : m.properties) {
            const Value* old = FindProperty(merged, k);
            if (old != nullptr && *old == v) {
                continue;
            }
            // Copied here first, because the next line moves the key and value away.
            SetProperty(changed, k, v);
            SetProperty(merged, std::move(k), std::move(v));
        }
        // The limit holds for the merged set: many small messages cannot add up to more than one
        // large one could.
        if (merged.size() > kMaxProperties) {
            Strike(c, op, "too many room properties");
            return;
        }
        std::size_t before = PropertiesBytes(r->properties);
        std::size_t after = PropertiesBytes(merged);
        // Only growth needs room in the budget; a change that makes the set smaller goes through
        // even when the budget is used up.
        if (after > before && !Budget(c, op, after - before)) {
            return;
        }
        // Added first and subtracted after, so the unsigned total does not pass below zero on the
        // way.
        storedBytes = storedBytes + after - before;
        r->bytes = r->bytes + after - before;
        bool openChanged = m.setOpen && r->isOpen != m.isOpen;
        bool visibleChanged = m.setVisible && r->isVisible != m.isVisible;
        if (changed.empty() && !openChanged && !visibleChanged) {
            return;  // nothing new: nothing to tell anyone
        }
        r->properties = std::move(merged);
        if (m.setOpen) {
            r->isOpen = m.isOpen;
        }
        if (m.setVisible) {
            r->isVisible = m.isVisible;
        }
        RoomsChanged();
        // Only the keys that changed: the whole set again would multiply a master's traffic
        // by the room's size and the set's.
        SendRoom(*r, RoomPropertiesChanged{c.actor, r->isOpen, r->isVisible, std::move(changed)},
                 0);
    }

    // Whether `bytes` more fit the server's memory budget; a refusal is told and logged.
    bool Budget(Connection& c, std::uint8_t op, std::size_t bytes) {
        // Only asks: on true the caller adds the bytes to storedBytes and to the room itself. A
        // refusal counts as dropped but gives no strike, since others may have used up the budget.
        if (storedBytes + bytes <= options.maxStoredBytes) {
            return true;
        }
        ++dropped;
        budgetLog.Write([&](std::uint64_t skipped) {
            log->warn(
                "refused {} from actor {} ({}): the server's memory budget of {} bytes "
                "for rooms and objects is used up ({} more refused)",
                KindName(op), c.actor, c.userId, options.maxStoredBytes, skipped);
        });
        Fail(c, op, ErrorCode::InvalidRequest, "the server has no memory left for it");
        return false;
    }

    void Handle(Connection& c, Instantiate& m) {
        constexpr std::uint8_t op = kKindOf<Instantiate>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        // The id must lie in a block this actor holds in this room. The first half of the test
        // keeps scene ids from being used as an index here, and a block left by another player
        // does not match.
        if (!IsDynamicViewId(m.viewId) || r->blockOwner[m.viewId / kViewIdBlockSize] != c.actor) {
            Strike(c, op, fmt::format("view id {} is not the sender's", m.viewId));
            return;
        }
        if (r->objects.contains(m.viewId)) {
            Strike(c, op, fmt::format("view id {} is in use", m.viewId));
            return;
        }
        if (m.roomOwned && r->master != c.actor) {
            Strike(c, op, "only the master creates room objects");
            return;
        }
        if (m.prefab.empty()) {
            Strike(c, op, "no resource path");
            return;
        }
        // Counts created objects only, so entries for scene objects do not use up the allowance.
        if (r->liveObjects >= options.maxObjectsPerRoom) {
            Strike(c, op, "the room holds too many objects");
            return;
        }
        // Sender, owner and time are written by the server over whatever the client put there; the
        // others rely on them.
        m.sender = c.actor;
        m.owner = m.roomOwned ? 0 : c.actor;
        m.serverTime = Now();
        // The fields are copied and not moved out, because the message itself is relayed at the
        // end.
        NetObject o;
        o.viewId = m.viewId;
        o.prefab = m.prefab;
        o.position = m.position;
        o.rotation = m.rotation;
        o.data = m.data;
        o.owner = m.owner;
        o.creator = c.actor;
        o.bytes = ObjectBytes(o);
        if (!Budget(c, op, o.bytes)) {
            return;
        }
        storedBytes += o.bytes;
        r->bytes += o.bytes;
        r->objects.emplace(m.viewId, std::move(o));
        ++r->liveObjects;
        // The sender is left out; it gets no echo of its own creation.
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, Destroy& m) {
        constexpr std::uint8_t op = kKindOf<Destroy>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        auto it = r->objects.find(m.viewId);
        bool scene = IsSceneViewId(m.viewId);
        if (!scene && it == r->objects.end()) {
            log->debug("dropped Destroy of unknown view {} from actor {}", m.viewId, c.actor);
            return;  // destroyed already: a race, not a fault
        }
        if (scene) {
            if (r->master != c.actor) {
                Strike(c, op, "only the master destroys scene objects");
                return;
            }
            // Creates the entry if this scene object was not touched before. It stays as a mark:
            // SendCache tells late joiners of the removal, and ObjectFor, State and Rpc refuse the
            // view.
            NetObject& o = r->objects[m.viewId];
            o.viewId = m.viewId;
            o.scene = true;
            o.destroyed = true;
            o.hasState = false;
            o.state.clear();
            Restate(*r, o);
        } else {
            // The owner may destroy its object, and the master any object.
            if (it->second.owner != c.actor && r->master != c.actor) {
                Strike(c, op,
                       fmt::format("view {} is neither the sender's nor is it master", m.viewId));
                return;
            }
            // Subtracted before the erase, which ends the object and the iterator.
            storedBytes -= it->second.bytes;
            r->bytes -= it->second.bytes;
            r->objects.erase(it);
            --r->liveObjects;
            // If the block's holder has left and this was its last object, the ids can be given
            // out again.
            ReleaseBlockIfDone(*r, m.viewId / kViewIdBlockSize);
        }
        m.sender = c.actor;
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, State& m) {
        constexpr std::uint8_t op = kKindOf<State>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        // Counts the entries that pass. They are moved to the front of the same list, so no second
        // list is needed.
        std::size_t kept = 0;
        for (StateEntry& e : m.entries) {
            NetObject* o = nullptr;
            auto it = r->objects.find(e.viewId);
            if (it != r->objects.end()) {
                o = &it->second;
            } else if (IsSceneViewId(e.viewId) && r->master == c.actor) {
                // The master's first state for a scene object creates its entry; its bytes start
                // at 0 until Restate counts them.
                o = &r->objects[e.viewId];
                o->viewId = e.viewId;
                o->scene = true;
            }
            // Skipped without a strike: after a transfer the old controller's last states may
            // still arrive.
            if (o == nullptr || o->destroyed || r->ControllerOf(*o) != c.actor) {
                continue;  // not (or no longer) the sender's to write
            }
            std::size_t grows = ValuesBytes(e.values);
            std::size_t had = o->hasState ? ValuesBytes(o->state) : 0;
            // Only the growth is tested. The first half also keeps the unsigned subtraction from
            // running when the state shrinks.
            if (grows <= had || storedBytes + (grows - had) <= options.maxStoredBytes) {
                // Kept for late joiners; past the budget it is still relayed, not kept.
                o->state = e.values;
                o->hasState = true;
                Restate(*r, *o);
            } else {
                budgetLog.Write([&](std::uint64_t skipped) {
                    log->warn(
                        "state of view {} from actor {} not kept: the memory budget is "
                        "used up ({} more)",
                        e.viewId, c.actor, skipped);
                });
            }
            // Moves an entry only if one before it was refused. Of three entries with the second
            // refused, the third goes to slot 1 and kept ends at 2.
            if (kept != static_cast<std::size_t>(&e - m.entries.data())) {
                m.entries[kept] = std::move(e);
            }
            ++kept;
        }
        // Also true of a message without any entries. One strike for the whole message, however
        // many entries it had.
        if (kept == 0) {
            Strike(c, op, "no entry the sender controls");
            return;
        }
        m.serverTime = Now();
        if (kept == m.entries.size()) {
            // All of it stands: relay the sender's bytes with the receive time written in.
            scratch.assign(inboundBytes.begin(), inboundBytes.end());
            // The time stands right after the kind byte, in bytes 1 to 4, lowest byte first. A
            // change to the layout of State has to be followed here.
            for (int i = 0; i < 4; ++i) {
                scratch[1 + i] = static_cast<std::uint8_t>(m.serverTime >> (8 * i));
            }
            // The state channel for the running stream; the copies for joiners go out on the
            // reliable one.
            SendRoomBytes(*r, c.actor, kStateChannel);
            return;
        }
        m.entries.resize(kept);
        SendRoom(*r, m, c.actor, kStateChannel);
    }

    void Handle(Connection& c, Rpc& m) {
        constexpr std::uint8_t op = kKindOf<Rpc>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        auto it = r->objects.find(m.viewId);
        // A scene view counts as known without an entry, as long as the master has not destroyed
        // it; a created one needs its entry.
        bool known = IsSceneViewId(m.viewId) ? (it == r->objects.end() || !it->second.destroyed)
                                             : it != r->objects.end();
        if (!known) {
            Strike(c, op,
                   fmt::format("command {} for unknown view {}", m.name.substr(0, 64), m.viewId));
            return;
        }
        if (m.name.empty() || m.name.size() > kMaxCommandNameBytes) {
            Strike(c, op, "bad command name");
            return;
        }
        m.sender = c.actor;
        m.serverTime = Now();
        // Ends the match only when the master sends it. From anyone else the command is relayed
        // like any other and credits nobody.
        if (m.name == kEndMatchCommand && c.actor == r->master) {
            // Credited before the command goes out, so no one's score can arrive first.
            EndMatch(*r);
        }
        switch (m.target) {
            // Includes the sender, as no actor has the number 0.
            case RpcTarget::All:
                SendRoom(*r, m, 0);
                break;
            case RpcTarget::Others:
                SendRoom(*r, m, c.actor);
                break;
            case RpcTarget::MasterClient:
                if (Connection* to = r->Member(r->master)) {
                    Send(*to, m);
                }
                break;
            case RpcTarget::Player:
                if (Connection* to = r->Member(m.targetActor)) {
                    Send(*to, m);
                } else {
                    // The named player may have left a moment ago; this counts as a strike all the
                    // same.
                    Strike(c, op, fmt::format("no player {} in the room", m.targetActor));
                }
                break;
        }
    }

    // Recounts an object's bytes after its state changed.
    void Restate(Room& r, NetObject& o) {
        // The object's old figure must already be part of both totals; the difference is applied
        // to each. An object fresh in the map has 0 and so adds its full size.
        std::size_t now = ObjectBytes(o);
        storedBytes = storedBytes + now - o.bytes;
        r.bytes = r.bytes + now - o.bytes;
        o.bytes = now;
    }

    // Finds an object whose ownership is in question. A scene view without an entry gets one here,
    // since it needs a place to keep an owner. Null means destroyed or never created.
    NetObject* ObjectFor(Room& r, std::int16_t viewId) {
        auto it = r.objects.find(viewId);
        if (it != r.objects.end()) {
            return it->second.destroyed ? nullptr : &it->second;
        }
        if (IsSceneViewId(viewId)) {
            NetObject& o = r.objects[viewId];
            o.viewId = viewId;
            o.scene = true;
            return &o;
        }
        return nullptr;
    }

    void Handle(Connection& c, RequestOwnership& m) {
        constexpr std::uint8_t op = kKindOf<RequestOwnership>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        NetObject* o = ObjectFor(*r, m.viewId);
        if (o == nullptr) {
            log->debug("dropped ownership request for unknown view {} from actor {}", m.viewId,
                       c.actor);
            return;
        }
        // The server changes nothing itself: it passes the request to the controller, and
        // ownership moves when that one sends TransferOwnership.
        std::int32_t controller = r->ControllerOf(*o);
        if (controller == c.actor) {
            return;  // nothing to ask for
        }
        m.requester = c.actor;
        if (Connection* to = r->Member(controller)) {
            Send(*to, m);
        }
    }

    void Handle(Connection& c, TransferOwnership& m) {
        constexpr std::uint8_t op = kKindOf<TransferOwnership>;
        Room* r = c.room;
        if (r == nullptr) {
            Strike(c, op, "not in a room");
            return;
        }
        NetObject* o = ObjectFor(*r, m.viewId);
        if (o == nullptr) {
            log->debug("dropped transfer of unknown view {} from actor {}", m.viewId, c.actor);
            return;
        }
        // For an object of the room the controller is the master, so the master can hand it out;
        // an owner can pass on only its own.
        if (r->ControllerOf(*o) != c.actor) {
            Strike(c, op, fmt::format("view {} is not controlled by the sender", m.viewId));
            return;
        }
        // 0 gives the object to the room, and with that to whoever is master.
        if (m.newOwner != 0 && r->Member(m.newOwner) == nullptr) {
            Strike(c, op, fmt::format("no player {} in the room", m.newOwner));
            return;
        }
        // Takes the old owner down before the next line overwrites it.
        OwnershipChanged changed{m.viewId, o->owner, m.newOwner, c.actor};
        o->owner = m.newOwner;
        SendRoom(*r, changed, 0);
    }

    void Handle(Connection& c, LoadLevel& m) {
        constexpr std::uint8_t op = kKindOf<LoadLevel>;
        Room* r = c.room;
        if (r == nullptr || r->master != c.actor) {
            Strike(c, op, "only the master loads the level");
            return;
        }
        if (m.level.empty() || m.level.size() > kMaxLevelBytes) {
            Strike(c, op, "bad level name");
            return;
        }
        // Kept for those who join later: JoinedRoom carries it.
        r->level = m.level;
        // A new level opens a new match, so its end can credit the members again.
        r->matchOpen = true;
        m.sender = c.actor;
        SendRoom(*r, m, c.actor);
    }

    void Handle(Connection& c, RequestViewIds&) {
        constexpr std::uint8_t op = kKindOf<RequestViewIds>;
        Room* r = c.room;
        // Enough blocks to number all objects a room may hold, plus one. With 500 objects and
        // blocks of 100 a sender may hold 6.
        std::size_t maxBlocks = options.maxObjectsPerRoom / kViewIdBlockSize + 1;
        if (r == nullptr || c.blocks.size() >= maxBlocks) {
            Strike(c, op, "no more view ids for this sender");
            return;
        }
        int block = AllocateBlock(*r, c);
        // All blocks are taken. The client is told, without a strike, as others may hold them.
        if (block < 0) {
            Fail(c, op, ErrorCode::InvalidRequest, "the room has no free view ids");
            return;
        }
        Send(c, ViewIdBlock{static_cast<std::int16_t>(block * kViewIdBlockSize),
                            static_cast<std::uint16_t>(kViewIdBlockSize)});
    }

    void Handle(Connection& c, StatusRequest& m) {
        // Without a configured token nobody gets the full report, not even a request with an empty
        // one.
        bool full = !options.statusToken.empty() && m.token == options.statusToken;
        Send(c, Status(full));
        if (c.overflow) {
            Close(c, DisconnectCause::MaxConcurrentUsers);  // its slot is for the next asker
        }
    }

    // --- rooms ---

    int AllocateBlock(Room& r, Connection& c) {
        // Takes the lowest free block past the scene ids and records it on both sides, in the room
        // and in the connection; RemoveFromRoom needs both to agree.
        for (int b = kFirstDynamicBlock; b < kBlockCount; ++b) {
            if (r.blockOwner[b] == 0) {
                r.blockOwner[b] = c.actor;
                c.blocks.push_back(b);
                return b;
            }
        }
        return -1;
    }

    // --- leaderboards ---

    // The room's "mode" property as a board: the game sets the mode cut to one byte; a name
    // ("solo") is taken too.
    static bool RoomMode(const Room& r, BoardMode& mode) {
        const Value* v = FindProperty(r.properties, "mode");
        if (v == nullptr) {
            return false;
        }
        // Matches no mode, so a property of some other type ends as "no board".
        std::int32_t n = -1;
        if (const auto* b = std::get_if<std::uint8_t>(v)) {
            n = *b;
        } else if (const auto* i16 = std::get_if<std::int16_t>(v)) {
            n = *i16;
        } else if (const auto* i32 = std::get_if<std::int32_t>(v)) {
            n = *i32;
        } else if (const auto* text = std::get_if<std::string>(v)) {
            // HeliRun is left out in each form: its scores do not come from a match that a master
            // ends.
            return ParseBoardMode(*text, mode) && mode != BoardMode::HeliRun;
        }
        if (n == static_cast<std::int32_t>(BoardMode::Solo) ||
            n == static_cast<std::int32_t>(BoardMode::Team)) {
            mode = static_cast<BoardMode>(n);
            return true;
        }
        return false;
    }

    void EndMatch(Room& r) {
        // A second end without a new level credits nobody, so repeating the command earns no
        // further scores.
        if (!r.matchOpen) {
            log->info("room {}: the match had already ended; no scores credited", r.name);
            return;
        }
        // Closed before the mode is looked at, so a room without a board mode uses up its match as
        // well.
        r.matchOpen = false;
        BoardMode mode{};
        if (!RoomMode(r, mode)) {
            log->info("room {}: a match ended in a room of no board mode", r.name);
            return;
        }
        std::uint64_t match = ++nextMatch;
        auto now = Clock::now();
        for (Connection* m : r.members) {
            if (m->credits.size() >= kMaxCredits) {
                m->credits.erase(m->credits.begin());
            }
            // Credits go to those in the room at this moment. They hang on the connection, so a
            // player may leave the room first and post the score afterwards.
            m->credits.push_back(MatchCredit{mode, match, now});
        }
        log->info("room {}: {} match {} ended with {} players", r.name, BoardModeName(mode), match,
                  r.members.size());
    }

    // A refused board request: logged and counted like any refused message, and answered.
    template <class Reply>
    void RefuseBoard(Connection& c, std::uint8_t op, Reply reply, std::string reason) {
        // The strike may already close the connection; the answer needs the connection only and
        // not its room, so it can still be built. The reason is moved into the reply after the
        // strike has read it.
        Strike(c, op, reason);
        reply.ok = false;
        reply.reason = std::move(reason);
        Send(c, reply);
    }

    void Handle(Connection& c, BoardSignIn& m) {
        constexpr std::uint8_t op = kKindOf<BoardSignIn>;
        BoardSignedIn reply;
        if (!options.boards) {
            RefuseBoard(c, op, reply, "this server keeps no boards");
            return;
        }
        // Each try costs a key derivation: a connection gets a few.
        if (++c.signIns > kMaxSignIns) {
            RefuseBoard(c, op, reply, "too many sign-ins on one connection");
            return;
        }
        // An empty player id asks for a new account. The server makes up the id, the secret and
        // the salt, and stores the id, the salt and the derived key but not the secret.
        if (m.playerId.empty()) {
            BoardAccount account;
            account.playerId = "p-" + RandomHex(8);
            std::string secret = RandomHex(kSecretBytes);
            account.salt = RandomHex(16);
            account.hash = DeriveSecretKey(secret, account.salt);
            std::string error;
            // The store failing is not the client's fault: it gets an answer but no strike.
            if (!options.boards->AddAccount(account, error)) {
                log->error("board: could not store a new player: {}", error);
                reply.reason = "the board could not store the account";
                Send(c, reply);
                return;
            }
            c.boardPlayer = account.playerId;
            log->info("board: new player {} for actor {} ({})", c.boardPlayer, c.actor, c.userId);
            // The one time the secret is sent. The client has to keep it, as the server cannot
            // work it out again from what it stored.
            Send(c, BoardSignedIn{true, account.playerId, secret, {}});
            return;
        }
        std::optional<BoardAccount> account;
        // A secret of the wrong length cannot match, so it costs neither a lookup nor a
        // derivation.
        if (m.secret.size() == 2 * kSecretBytes) {
            account = options.boards->FindAccount(m.playerId);
        }
        // An unknown player, a secret of the wrong length and a wrong secret all end here with the
        // same answer.
        if (!account || !SameSecretKey(DeriveSecretKey(m.secret, account->salt), account->hash)) {
            RefuseBoard(
                c, op, reply,
                fmt::format("sign-in as {}: wrong player or secret", Printable(m.playerId)));
            return;
        }
        c.boardPlayer = account->playerId;
        log->info("board: player {} signed in as actor {} ({})", c.boardPlayer, c.actor, c.userId);
        Send(c, BoardSignedIn{true, account->playerId, {}, {}});
    }

    void Handle(Connection& c, BoardPost& m) {
        constexpr std::uint8_t op = kKindOf<BoardPost>;
        // The reply repeats the mode and score, so the client can tell which post it answers.
        BoardPosted reply{m.mode, m.score, false, {}};
        if (!options.boards) {
            RefuseBoard(c, op, reply, "this server keeps no boards");
            return;
        }
        if (c.boardPlayer.empty()) {
            RefuseBoard(c, op, reply, "score from a player not signed in");
            return;
        }
        if (!IsBoardMode(m.mode)) {
            RefuseBoard(c, op, reply, fmt::format("no board for mode {}", m.mode));
            return;
        }
        if (m.score < 0) {
            RefuseBoard(c, op, reply, fmt::format("negative score {}", m.score));
            return;
        }
        // The cast is valid because IsBoardMode has passed the number above.
        auto mode = static_cast<BoardMode>(m.mode);
        auto now = Clock::now();
        // No match stands behind a HeliRun score, so a highest score and a shortest interval take
        // the place of the credit.
        if (mode == BoardMode::HeliRun) {
            if (m.score > options.maxHeliRunScore) {
                RefuseBoard(c, op, reply,
                            fmt::format("HeliRun score {} above the bound of {}", m.score,
                                        options.maxHeliRunScore));
                return;
            }
            auto it = heliRunPosted.find(c.boardPlayer);
            auto interval = std::chrono::milliseconds(options.heliRunPostIntervalMs);
            if (it != heliRunPosted.end() && now - it->second < interval) {
                RefuseBoard(c, op, reply,
                            fmt::format("a second HeliRun score within {} ms",
                                        options.heliRunPostIntervalMs));
                return;
            }
            // Noted before the score is stored, so an attempt the store then fails still starts
            // the interval.
            heliRunPosted[c.boardPlayer] = now;
        } else {
            auto expired = [&](const MatchCredit& k) {
                return now - k.endedAt > std::chrono::milliseconds(options.matchCreditMs);
            };
            // Old credits go first, so the search below finds only those still valid.
            std::erase_if(c.credits, expired);
            auto it = std::find_if(c.credits.begin(), c.credits.end(),
                                   [&](const MatchCredit& k) { return k.mode == mode; });
            // Whether such a score came before changes only the wording of the refusal.
            if (it == c.credits.end()) {
                bool scored = std::any_of(c.scored.begin(), c.scored.end(),
                                          [&](BoardMode k) { return k == mode; });
                RefuseBoard(
                    c, op, reply,
                    scored ? fmt::format("a second {} score for one match", BoardModeName(mode))
                           : fmt::format("no {} match this player was in has ended",
                                         BoardModeName(mode)));
                return;
            }
            // One credit pays for one score. It is used up before the store is asked, so a failure
            // there does not give it back.
            c.credits.erase(it);
            if (c.scored.size() >= kMaxCredits) {
                c.scored.erase(c.scored.begin());
            }
            c.scored.push_back(mode);
        }
        std::string error;
        if (!options.boards->Submit(mode, c.boardPlayer, c.nickname, m.score, error)) {
            log->error("board: could not store {}'s {} score: {}", c.boardPlayer,
                       BoardModeName(mode), error);
            reply.reason = "the board could not store the score";
            Send(c, reply);
            return;
        }
        log->info("board: {} ({}) scored {} in {}", c.boardPlayer, Printable(c.nickname), m.score,
                  BoardModeName(mode));
        reply.ok = true;
        Send(c, reply);
    }

    void Handle(Connection& c, BoardQuery& m) {
        constexpr std::uint8_t op = kKindOf<BoardQuery>;
        // A query without a board counts as a fault and gets no answer.
        if (!IsBoardMode(m.mode)) {
            Strike(c, op, fmt::format("no board for mode {}", m.mode));
            return;
        }
        BoardPage page;
        page.mode = m.mode;
        // Without boards the page goes out empty, so the client is not left waiting.
        if (options.boards) {
            auto mode = static_cast<BoardMode>(m.mode);
            // The client chooses how many entries it wants, up to kMaxBoardTop.
            page.entries = options.boards->Top(mode, std::min(m.top, kMaxBoardTop));
            page.total = options.boards->Count(mode);
            if (!c.boardPlayer.empty()) {
                if (auto own = options.boards->RankOf(mode, c.boardPlayer)) {
                    page.ownRank = own->rank;
                    page.ownScore = own->score;
                }
            }
        }
        Send(c, page);
    }

    // Looks for the first object at or after the block's first id. With blocks of 100, block 5 has
    // objects if that id is below 600. Destroyed objects are gone from the map and do not count.
    bool BlockHasObjects(const Room& r, int block) const {
        auto first = static_cast<std::int16_t>(block * kViewIdBlockSize);
        auto it = r.objects.lower_bound(first);
        return it != r.objects.end() && it->first < first + kViewIdBlockSize;
    }

    void ReleaseBlockIfDone(Room& r, int block) {
        // A block whose holder is still in the room stays with it even when empty; only one left
        // behind becomes free.
        if (r.blockOwner[block] == kOrphanBlock && !BlockHasObjects(r, block)) {
            r.blockOwner[block] = 0;
        }
    }

    void RefreshPeers(Room& r) {
        r.peers.clear();
        for (const Connection* m : r.members) {
            r.peers.push_back(m->peer);
        }
    }

    void Join(Connection& c, Room& r) {
        c.inLobby = false;
        c.room = &r;
        c.blocks.clear();
        // May fail with -1, if objects of former players still fill the blocks; the player is let
        // in nevertheless.
        int block = AllocateBlock(r, c);
        r.members.push_back(&c);
        RefreshPeers(r);
        // Must be settled before JoinedRoom is filled in, which names the master.
        if (r.members.size() == 1) {
            r.master = c.actor;
        }
        RoomsChanged();

        JoinedRoom j;
        j.name = r.name;
        j.maxPlayers = r.maxPlayers;
        j.isOpen = r.isOpen;
        j.isVisible = r.isVisible;
        j.properties = r.properties;
        j.lobbyKeys = r.lobbyKeys;
        j.master = r.master;
        // The joiner is already a member and so finds itself in the list.
        for (const Connection* m : r.members) {
            j.players.push_back({m->actor, m->userId, m->nickname});
        }
        j.level = r.level;
        if (block >= 0) {
            j.viewIdStart = static_cast<std::int16_t>(block * kViewIdBlockSize);
            j.viewIdCount = kViewIdBlockSize;
        }
        host->SetTimeout(c.peer, options.peerTimeoutMs);
        // The order counts for the client: the room first, then its objects and states. The others
        // hear of the player last, so nothing they send in answer comes between.
        Send(c, j);
        if (block < 0) {
            // Leavers' objects still fill every block: the joiner can play, but create nothing.
            log->warn("actor {} joined {} without view ids: every block is in use", c.actor,
                      r.name);
            Fail(c, kKindOf<RequestViewIds>, ErrorCode::InvalidRequest,
                 "the room has no free view ids: objects of players who left fill them");
        }
        SendCache(c, r);
        SendRoom(r, PlayerJoined{{c.actor, c.userId, c.nickname}}, c.actor);
        log->info("actor {} joined {} ({}/{})", c.actor, r.name, r.members.size(), r.maxPlayers);
    }

    // A late joiner gets every live object with its data and owner, then the latest states,
    // on the reliable channel so each state follows its creation.
    void SendCache(Connection& c, const Room& r) {
        State states;
        for (const auto& [id, o] : r.objects) {
            // Every client has the scene's objects from the map, so only what differs is sent: a
            // removal or an owner.
            if (o.scene) {
                if (o.destroyed) {
                    Send(c, Destroy{id, r.master});
                } else if (o.owner != 0) {
                    Send(c, OwnershipChanged{id, 0, o.owner, r.master});
                }
            } else {
                // Built from the present owner and the first creator, so past changes of owner
                // need no messages of their own.
                Send(c, Instantiate{id, o.prefab, o.position, o.rotation, o.owner == 0, o.data,
                                    o.creator, o.owner, Now()});
            }
            if (o.hasState) {
                states.entries.push_back({id, o.state});
                if (states.entries.size() == kStateEntriesPerSnapshot) {
                    states.serverTime = Now();
                    Send(c, states);
                    states.entries.clear();
                }
            }
        }
        if (!states.entries.empty()) {
            states.serverTime = Now();
            Send(c, states);
        }
    }

    // Does nothing for a connection without a room. Close and the later Forget can therefore both
    // call it, and the others hear of the leaver once.
    void RemoveFromRoom(Connection& c) {
        Room* r = c.room;
        if (r == nullptr) {
            return;
        }
        c.room = nullptr;
        std::erase(r->members, &c);
        RefreshPeers(*r);
        for (int b : c.blocks) {
            // Ids of objects that live on must not be given out again. Such a block waits as an
            // orphan until Destroy removes its last object.
            r->blockOwner[b] = BlockHasObjects(*r, b) ? kOrphanBlock : 0;
        }
        c.blocks.clear();
        RoomsChanged();
        if (!c.closing) {
            host->SetTimeout(c.peer, options.lobbyPeerTimeoutMs);
        }
        log->info("actor {} left {}", c.actor, r->name);
        if (r->members.empty()) {
            log->info("{} closed: empty", r->name);
            // The room's figure holds its objects as well, so this one step gives back all its
            // memory. The pointer is dead after the erase, hence the return.
            storedBytes -= r->bytes;
            rooms.erase(r->name);
            return;
        }
        // The leaver's objects pass to the room (every client applies the same rule when it
        // sees PlayerLeft).
        for (auto& [id, o] : r->objects) {
            if (o.owner == c.actor) {
                o.owner = 0;
            }
        }
        // The successor learns its role before the old master's PlayerLeft arrives.
        if (r->master == c.actor) {
            // The longest-standing member follows.
            r->master = r->members.front()->actor;
            SendRoom(*r, MasterChanged{r->master}, 0);
        }
        SendRoom(*r, PlayerLeft{c.actor}, 0);
    }

    // The live node holding a room not here: the directory's, or for a room too new for the
    // directory to show yet, the node its name was given by ("n2-room-7": "n2").
    std::string NodeOfRoom(const std::string& name) const {
        // An empty result means that no live node is known to have the room, and the join then
        // fails.
        if (!directory) {
            return {};
        }
        for (const DirectoryRoom& r : view.rooms) {
            if (r.info.name == name) {
                return r.node;
            }
        }
        // Searched from the end because a node id may itself contain the text: "a-room-b-room-7"
        // belongs to node "a-room-b".
        std::size_t at = name.rfind("-room-");
        std::string node = at == std::string::npos ? std::string() : name.substr(0, at);
        // A name given by this node, but not found among its rooms, is a closed room. Without an
        // address the node is not live, and the client could not be sent there.
        if (node.empty() || node == directory->options().nodeId || AddressOf(node).empty()) {
            return {};
        }
        return node;
    }

    std::string AddressOf(const std::string& node) const {
        for (const NodeAddress& n : nodeAddresses) {
            if (n.node == node) {
                return n.address;
            }
        }
        return {};
    }

    RoomInfo InfoOf(const Room& r) const {
        RoomInfo info{r.name,       r.isOpen,
                      r.isVisible,  static_cast<std::uint8_t>(r.members.size()),
                      r.maxPlayers, {}};
        // A property too large for what is left is skipped, while later ones may still fit. With a
        // limit of 100 and sizes of 60, 70 and 30, the first and third are shown. The lobby keys'
        // order thus decides what goes first.
        std::size_t shown = 0;
        for (const std::string& key : r.lobbyKeys) {
            const Value* v = FindProperty(r.properties, key);
            std::size_t size = v == nullptr ? 0 : key.size() + 2 + ValueBytes(*v);
            if (v != nullptr && shown + size <= options.maxLobbyBytesPerRoom) {
                info.properties.emplace_back(key, *v);
                shown += size;
            }
        }
        return info;
    }

    // The rooms to the directory, and its view back: a new view changes the lobby's list, new
    // nodes go to every client (a redirect is followed only to a node it was told of).
    void SyncDirectory(Clock::time_point now) {
        if (!directory || now - directorySync < std::chrono::milliseconds(kDirectorySyncMs)) {
            return;
        }
        directorySync = now;
        // The flag is cleared and the whole set handed over, hidden rooms included: other nodes
        // need them to redirect a join by name.
        if (roomsChanged) {
            roomsChanged = false;
            std::vector<RoomInfo> infos;
            std::uint32_t players = 0;
            for (const auto& [name, r] : rooms) {
                infos.push_back(InfoOf(*r));
                players += static_cast<std::uint32_t>(r->members.size());
            }
            directory->Publish(std::move(infos), players);
        }
        DirectoryView next = directory->View();
        // The version moves whenever the view differs, so no comparison is needed here.
        if (next.version == view.version) {
            return;
        }
        view = std::move(next);
        roomListDirty = true;
        std::vector<NodeAddress> addresses;
        for (const DirectoryNode& n : view.nodes) {
            addresses.push_back({n.id, n.address});
        }
        // Room and player counts change often, addresses seldom. Clients are told only when an id
        // or an address changed.
        if (addresses == nodeAddresses) {
            return;
        }
        nodeAddresses = std::move(addresses);
        targets.clear();
        for (const auto& [peer, c] : connections) {
            if (c->welcomed && !c->closing) {
                targets.push_back(peer);
            }
        }
        if (!targets.empty()) {
            EncodeScratch(NodeList{nodeAddresses});
            SendMany(kKindOf<NodeList>, kReliableChannel);
        }
    }

    // Bounded: each room shows its lobby properties up to maxLobbyBytesPerRoom, and the list
    // stops at maxRoomListBytes, rooms a newcomer can join first. Unbounded, one master's
    // large properties made a list ENet would not send, and no lobby got any list.
    RoomList BuildRoomList() {
        RoomList list;
        // Eight bytes stand for the list's own header; the sizes here are estimates that keep the
        // sum under the limit.
        std::size_t bytes = 8;
        std::size_t left = 0;
        // This node's rooms and, in a cluster, the other nodes' (as they published them).
        std::vector<RoomInfo> all;
        for (const auto& [name, r] : rooms) {
            if (r->isVisible) {
                all.push_back(InfoOf(*r));
            }
        }
        for (const DirectoryRoom& r : view.rooms) {
            // A room of this node is taken from the live state, even if the directory shows one of
            // the same name.
            if (r.info.isVisible && !rooms.contains(r.info.name)) {
                all.push_back(r.info);
            }
        }
        // Sorted by name, so the rooms of all nodes mix in a steady order.
        std::sort(all.begin(), all.end(),
                  [](const RoomInfo& a, const RoomInfo& b) { return a.name < b.name; });
        // The first pass takes rooms with a free place, the second the closed and full ones, so
        // the latter are left off first when space runs out.
        for (int pass = 0; pass < 2; ++pass) {
            for (RoomInfo& info : all) {
                bool joinable = info.isOpen && info.playerCount < info.maxPlayers;
                if (joinable != (pass == 0)) {
                    continue;
                }
                std::size_t shown = PropertiesBytes(info.properties) - 1;
                std::size_t size = info.name.size() + 8 + shown;
                // Goes on to the next room instead of stopping, as a smaller one may still fit.
                if (bytes + size > options.maxRoomListBytes || list.rooms.size() >= kMaxListItems) {
                    ++left;
                    continue;
                }
                bytes += size;
                // The move empties the name and properties, but the flag and the counts the second
                // pass reads stay, so it skips this room again.
                list.rooms.push_back(std::move(info));
            }
        }
        if (left > 0) {
            listTrimLog.Write([&](std::uint64_t) {
                log->info("room list: {} rooms shown, {} left off to keep it under {} bytes",
                          list.rooms.size(), left, options.maxRoomListBytes);
            });
        }
        return list;
    }

    // Sends one room list to every lobby connection in `targets`.
    void SendRoomList() {
        if (targets.empty()) {
            return;
        }
        EncodeScratch(BuildRoomList());
        SendMany(kKindOf<RoomList>, kReliableChannel);
    }

    // --- periodic work ---

    void Tick() {
        auto now = Clock::now();
        // First, so that a new view can go out with the lobby list of the same tick.
        SyncDirectory(now);
        auto interval = std::chrono::milliseconds(options.roomListIntervalMs);
        // Changes within an interval are gathered into one list for the whole lobby.
        if ((roomListDirty || listsPending) && now - roomListSent >= interval) {
            listsPending = false;
            // Everyone in the lobby when something changed; otherwise only those who asked
            // again within their interval.
            targets.clear();
            for (auto& [peer, c] : connections) {
                bool due = roomListDirty || (c->listPending && now - c->listSent >= interval);
                if (c->inLobby && !c->closing && due) {
                    targets.push_back(peer);
                    c->listSent = now;
                    c->listPending = false;
                }
                // Keeps the flag up for those whose interval has not passed yet; a later tick
                // serves them.
                listsPending = listsPending || c->listPending;
            }
            // Answers to single requests do not move the shared timer, so they do not hold up the
            // next broadcast.
            if (roomListDirty) {
                roomListSent = now;
            }
            roomListDirty = false;
            SendRoomList();
        }
        // Each worker sweeps its own clients: their queues are its host's to read.
        Clock::time_point& lastSweep = lastSweeps[ShardedHost::CurrentWorker()];
        if (now - lastSweep >= std::chrono::milliseconds(kSweepIntervalMs)) {
            lastSweep = now;
            Sweep(now);
        }
        if (now - lastDecay >= std::chrono::milliseconds(kStrikeDecayMs)) {
            lastDecay = now;
            for (auto& [peer, c] : connections) {
                c->strikes /= 2;
            }
        }
        // Rates come from the growth of the counters over at least a second: 300 messages in 1.2 s
        // give 250 a second. Between two measurements the last figures stand.
        double span = std::chrono::duration<double>(now - rateStart).count();
        if (span >= 1.0) {
            TransportStats t = host->stats();
            messagesInPerSecond = static_cast<float>((messagesIn - rateMessagesIn) / span);
            messagesOutPerSecond = static_cast<float>((messagesOut - rateMessagesOut) / span);
            bytesInPerSecond = static_cast<float>((t.bytesReceived - rateBytesIn) / span);
            bytesOutPerSecond = static_cast<float>((t.bytesSent - rateBytesOut) / span);
            rateMessagesIn = messagesIn;
            rateMessagesOut = messagesOut;
            rateBytesIn = t.bytesReceived;
            rateBytesOut = t.bytesSent;
            rateStart = now;
        }
    }

    void HandleEvent(TransportEvent::Type type, PeerId peer, std::span<const std::uint8_t> bytes) {
        switch (type) {
            case TransportEvent::Type::Connect:
                OnConnect(peer);
                break;
            case TransportEvent::Type::Disconnect:
                OnDisconnect(peer);
                break;
            case TransportEvent::Type::Receive:
                OnReceive(peer, bytes);
                break;
            case TransportEvent::Type::None:
                break;
        }
    }

    // One turn of a worker: its outbox to ENet, its events (copied: ENet reuses the packet
    // at the next service) handled under the lock, then its sends flushed.
    void WorkerTurn(std::size_t w, std::uint32_t timeoutMs) {
        // Comes first, because Tick chooses its sweep timer by the current worker.
        ShardedHost::SetCurrentWorker(w);
        sharded->DrainOutbox(w);
        std::vector<Received>& batch = batches[w];
        std::size_t n = 0;
        TransportEvent ev;
        // Waits for the first event only and then takes what is there, up to 1024. The lock is not
        // held here, so an idle worker does not stop the others.
        for (; n < 1024 && sharded->ServiceWorker(w, ev, n == 0 ? timeoutMs : 0); ++n) {
            // The slots and their byte buffers are kept between turns; the batch grows to the
            // largest turn seen and then needs no more memory.
            if (batch.size() <= n) {
                batch.emplace_back();
            }
            batch[n].type = ev.type;
            batch[n].peer = ev.peer;
            batch[n].bytes.assign(ev.bytes.begin(), ev.bytes.end());
        }
        {
            std::lock_guard lock(logic);
            for (std::size_t i = 0; i < n; ++i) {
                HandleEvent(batch[i].type, batch[i].peer, batch[i].bytes);
            }
            Tick();
        }
        // A second time, so that what the handlers have queued meanwhile goes out in this turn and
        // not in the next.
        sharded->DrainOutbox(w);
        sharded->FlushWorker(w);
    }

    // Must not be called with the logic mutex held, since a worker needs it to finish its turn and
    // would never be joined. A second call finds no threads. The host leaves its threaded mode
    // after the last worker has ended.
    void StopWorkers() {
        stopWorkers = true;
        for (std::thread& t : threads) {
            t.join();
        }
        threads.clear();
        if (sharded != nullptr) {
            sharded->SetThreaded(false);
        }
    }

    // The workers hold a plain pointer to this object, so they are joined before any member goes.
    ~Impl() { StopWorkers(); }
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Connections that never said Hello, and clients that do not read what they are sent.
    void Sweep(Clock::time_point now) {
        // Collected first and dropped afterwards: Drop erases from connections, which would break
        // the loop over them.
        std::vector<std::pair<PeerId, DisconnectCause>> drop;
        for (const auto& [peer, c] : connections) {
            if (!c->welcomed &&
                now - c->connectedAt >= std::chrono::milliseconds(options.helloTimeoutMs)) {
                log->info("dropping actor {}: no Hello within {} ms", c->actor,
                          options.helloTimeoutMs);
                drop.emplace_back(peer, c->overflow ? DisconnectCause::MaxConcurrentUsers
                                                    : DisconnectCause::Timeout);
                continue;
            }
            std::size_t queued = host->QueuedBytes(peer);
            if (queued > options.maxQueuedBytesPerClient) {
                log->warn(
                    "dropping actor {} ({}): {} bytes wait unacknowledged, above the "
                    "limit of {}",
                    c->actor, c->userId, queued, options.maxQueuedBytesPerClient);
                drop.emplace_back(peer, DisconnectCause::Other);
            }
        }
        for (auto [peer, cause] : drop) {
            Drop(peer, cause);
        }
    }

    StatusReport Status(bool full) const {
        StatusReport s;
        s.rooms = static_cast<std::uint32_t>(rooms.size());
        for (const auto& [peer, c] : connections) {
            // Only those in a room count as players; those in the lobby are connections.
            s.players += c->room != nullptr ? 1 : 0;
        }
        s.connections = static_cast<std::uint32_t>(connections.size());
        s.messagesInPerSecond = messagesInPerSecond;
        s.messagesOutPerSecond = messagesOutPerSecond;
        s.bytesInPerSecond = bytesInPerSecond;
        s.bytesOutPerSecond = bytesOutPerSecond;
        TransportStats t = host->stats();
        s.messagesIn = messagesIn;
        s.messagesOut = messagesOut;
        s.bytesIn = t.bytesReceived;
        s.bytesOut = t.bytesSent;
        s.dropped = dropped;
        s.uptimeSeconds = std::chrono::duration<float>(Clock::now() - started).count();
        if (!full) {
            return s;  // the process's own figures only for those who hold the token
        }
        s.pid = static_cast<std::uint32_t>(getpid());
        rusage usage{};
        if (getrusage(RUSAGE_SELF, &usage) == 0) {
            // User and system time together, seconds and microseconds added separately.
            s.cpuSeconds =
                static_cast<float>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<float>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6F;
        }
        // The second number is the resident size in pages: 5000 pages of 4096 bytes are 20480000
        // bytes. If the file cannot be read, the report keeps its default.
        std::ifstream statm("/proc/self/statm");
        std::uint64_t size = 0, resident = 0;
        if (statm >> size >> resident) {
            s.rssBytes = resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        }
        return s;
    }
};

Server::Server(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Server::~Server() = default;

namespace {

// The node's registration, once the port is known; null with the reason when refused.
std::unique_ptr<Directory> StartDirectory(const ServerOptions& options, std::uint16_t port,
                                          std::string& error) {
    auto redis = ParseAddress(options.redis);
    if (!redis) {
        error = fmt::format("--redis \"{}\": expected HOST:PORT", Printable(options.redis));
        return nullptr;
    }
    DirectoryOptions d;
    d.redisHost = redis->host;
    d.redisPort = redis->port;
    d.nodeId = options.nodeId;
    d.publicAddress = options.publicAddress;
    if (d.publicAddress.empty()) {
        // Clients cannot connect to the wildcard address, so a node bound to it gives the loopback
        // address unless told otherwise. That serves clients on the same machine only.
        d.publicAddress =
            fmt::format("{}:{}", options.bind == "0.0.0.0" ? "127.0.0.1" : options.bind, port);
    } else if (d.publicAddress.ends_with(":0")) {
        // A port of 0 stands for the one the system chose: "HOST:0" with port 41000 becomes
        // "HOST:41000".
        d.publicAddress =
            d.publicAddress.substr(0, d.publicAddress.size() - 1) + std::to_string(port);
    }
    d.ttlMs = options.directoryTtlMs;
    d.intervalMs = options.directoryIntervalMs;
    d.logger = options.logger;
    return Directory::Start(d, error);
}

}  // namespace

std::unique_ptr<Server> Server::Start(const ServerOptions& options, std::string& error) {
    // The host comes first because the directory has to publish the real port, which is known only
    // once it listens.
    auto server = StartHost(options, error);
    if (!server || options.redis.empty()) {
        return server;
    }
    auto directory = StartDirectory(options, server->port(), error);
    // The id was refused, or an address did not parse. Leaving here destroys the server, which
    // stops its workers and closes the port.
    if (!directory) {
        return nullptr;
    }
    server->_impl->directory = std::move(directory);
    // Takes over the view that the directory read while starting, so the node list is there before
    // the first Poll.
    server->_impl->SyncDirectory(Clock::now());
    return server;
}

std::unique_ptr<Server> Server::StartHost(const ServerOptions& options, std::string& error) {
    // Spare slots so a full server can still answer status and tell newcomers it is full.
    std::size_t peers =
        std::min<std::size_t>(options.maxConnections, kMaxConnections) + kStatusSlots + 8;
    if (options.workers > 1) {
        // Each worker may end up with any share of the clients.
        std::vector<std::unique_ptr<TransportHost>> hosts;
        std::uint16_t port = options.port;
        // The first host may be given port 0 and gets one from the system; the rest then listen on
        // that same port. If one fails, those already made are closed with the vector.
        for (std::size_t w = 0; w < options.workers; ++w) {
            auto h =
                TransportHost::ListenShared(options.bind, port, peers, 2 * kMaxClientMessageBytes,
                                            kMaxServerMessageBytes, error);
            if (!h) {
                return nullptr;
            }
            port = h->port();
            hosts.push_back(std::move(h));
        }
        return Start(options, std::make_unique<ShardedHost>(std::move(hosts)));
    }
    // ENet takes a little more than a client may send, so an oversized message still
    // arrives to be refused with a log line and a strike; at exactly the limit ENet drops it
    // unseen and the sender's reliable channel stalls behind it. Either way the bytes a
    // client can make the server hold stay near the protocol's limit, not 256 KiB.
    auto host = TransportHost::Listen(options.bind, options.port, peers, 2 * kMaxClientMessageBytes,
                                      kMaxServerMessageBytes, error);
    if (!host) {
        return nullptr;
    }
    return Start(options, std::move(host));
}

std::unique_ptr<Server> Server::Start(const ServerOptions& options,
                                      std::unique_ptr<TransportHost> host) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->log = options.logger ? options.logger : spdlog::default_logger();
    // Lowered in the copy of the options, which OnConnect compares against; the caller's stay as
    // they were.
    if (options.maxConnections > kMaxConnections) {
        impl->log->warn("maxConnections {} lowered to {}, the most ENet can number",
                        options.maxConnections, kMaxConnections);
        impl->options.maxConnections = kMaxConnections;
    }
    impl->host = std::move(host);
    // Null for a plain host. Throughout the server this pointer decides whether the rules need the
    // lock.
    impl->sharded = dynamic_cast<ShardedHost*>(impl->host.get());
    impl->host->SetBundleInterval(options.sendBundleMs);
    std::size_t workers = impl->sharded != nullptr ? impl->sharded->workers() : 1;
    impl->lastSweeps.assign(workers, Clock::now());
    impl->batches.resize(workers);
    impl->log->info("rotorstorm-server listening on {}:{} (protocol {}, {} worker{})", options.bind,
                    impl->host->port(), kProtocolVersion, workers, workers == 1 ? "" : "s");
    if (impl->sharded != nullptr) {
        // Switched on before the first thread starts, so no worker meets the host in its
        // single-threaded mode.
        impl->sharded->SetThreaded(true);
        Impl* s = impl.get();
        // From 1, because worker 0 is the thread that calls Poll; if Poll is not called, that
        // worker's clients are not served.
        for (std::size_t w = 1; w < workers; ++w) {
            impl->threads.emplace_back([s, w] {
                while (!s->stopWorkers) {
                    s->WorkerTurn(w, 1);
                }
            });
        }
    }
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

std::uint16_t Server::port() const {
    return _impl->host->port();
}

void Server::Poll(std::uint32_t timeoutMs) {
    Impl& s = *_impl;
    if (s.sharded != nullptr) {
        // The wait is cut to 1 ms as for the other workers, so what they queue for this worker's
        // clients does not lie long.
        s.WorkerTurn(0, std::min<std::uint32_t>(timeoutMs, 1));
        return;
    }
    TransportEvent ev;
    // Bounded, so a flood can't keep the periodic work from running.
    for (int n = 0; n < 8192 && s.host->Service(ev, n == 0 ? timeoutMs : 0); ++n) {
        switch (ev.type) {
            case TransportEvent::Type::Connect:
                s.OnConnect(ev.peer);
                break;
            case TransportEvent::Type::Disconnect:
                s.OnDisconnect(ev.peer);
                break;
            case TransportEvent::Type::Receive:
                s.OnReceive(ev.peer, ev.bytes);
                break;
            case TransportEvent::Type::None:
                break;
        }
    }
    s.Tick();
    // Sends what the handlers and the tick have queued without waiting for the next Poll.
    s.host->Flush();
}

std::size_t Server::Shutdown(std::uint32_t timeoutMs) {
    Impl& s = *_impl;
    if (s.directory) {
        s.directory->Withdraw();  // the other lobbies drop this node's rooms at once
    }
    s.StopWorkers();  // from here on this thread serves every host
    std::size_t told = s.connections.size();
    s.log->info("shutting down: {} connections told ServerShutdown", told);
    for (auto& [peer, c] : s.connections) {
        if (!c->closing) {
            // Set directly and not through Close: the rooms are about to end, so no one is told of
            // leavers or new masters.
            c->closing = true;
            s.host->Disconnect(peer, static_cast<std::uint32_t>(DisconnectCause::ServerShutdown));
        }
    }
    s.host->Flush();
    // Every waiting event is handled each turn: one at a time, a thousand clients' answers
    // took longer than the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t acknowledged = 0;
    TransportEvent ev;
    while (!s.connections.empty() && Clock::now() < deadline) {
        for (bool first = true; s.host->Service(ev, first ? 5 : 0); first = false) {
            // Only answers from known connections count. Other events are taken from the queue and
            // ignored, which lets the answers behind them through.
            if (ev.type == TransportEvent::Type::Disconnect && s.connections.contains(ev.peer)) {
                ++acknowledged;
                s.Forget(ev.peer);
            }
        }
    }
    s.log->info("{} of {} connections acknowledged the shutdown", acknowledged, told);
    // Those who did not answer in time are cut off without waiting any longer.
    for (auto& [peer, c] : s.connections) {
        s.host->DisconnectNow(peer, static_cast<std::uint32_t>(DisconnectCause::ServerShutdown));
    }
    // Connections and rooms point at each other, but neither looks at the other while being
    // destroyed, so both can simply be cleared.
    s.connections.clear();
    s.rooms.clear();
    return acknowledged;
}

ClusterStatus Server::clusterStatus() const {
    ClusterStatus c;
    if (!_impl->directory) {
        return c;
    }
    // The directory guards its figures itself, so the logic mutex is needed for the redirect count
    // alone.
    DirectoryFigures f = _impl->directory->figures();
    c.enabled = true;
    c.redisReachable = f.reachable;
    c.nodes = f.nodes;
    c.directoryWrites = f.writes;
    c.directoryWritesPerSecond = f.writesPerSecond;
    c.redisRoundTripMs = f.roundTripMs;
    c.heartbeatAgeSeconds = f.heartbeatAgeSeconds;
    // With several workers handlers may be counting at this moment; with one, this has to be
    // called from the thread that polls.
    if (_impl->sharded != nullptr) {
        std::lock_guard lock(_impl->logic);
        c.redirects = _impl->redirects;
    } else {
        c.redirects = _impl->redirects;
    }
    return c;
}

// Gives the full report without a token, as the caller is the program itself and not a client. It
// takes the logic mutex when there are workers, so it must not be called from code that already
// holds it.
StatusReport Server::status() const {
    if (_impl->sharded != nullptr) {
        std::lock_guard lock(_impl->logic);
        return _impl->Status(true);
    }
    return _impl->Status(true);
}

}  // namespace service
