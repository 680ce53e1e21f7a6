/*
 * Keeps one node's registration and rooms in Redis under keys that expire, and reads back what the
 * live nodes have stored there. A background thread loops through connecting, claiming the node
 * id, beating and sleeping; a lost connection empties the view and sends the loop back to
 * connecting. The server's side touches just the rooms, players, view and figures, under a mutex
 * that is not held while Redis is waited for. The connection itself has no lock: Start uses it
 * before the thread exists and Withdraw after the thread has been joined, so one thread at a time
 * talks to Redis.
 */
#include "service/server/Directory.h"

#include <hiredis/hiredis.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "service/client/Regions.h"
#include "service/server/Server.h"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// Read scans for this prefix and cuts it off again to get the node id. The closing colon keeps
// kNodeNumberKey, which goes on with a dash, out of that scan.
constexpr const char* kNodePrefix = "rotorstorm:node:";
// One hash per node: the field is the room's name, the value the room as EncodeDirectoryRoom
// writes it.
constexpr const char* kRoomsPrefix = "rotorstorm:rooms:";
// A counter shared by the cluster; Register raises it once per process and sets no expiry on it.
constexpr const char* kNodeNumberKey = "rotorstorm:node-number";
constexpr std::uint32_t kReconnectMs = 500;
// Bounds connecting and each wait for a reply. Connect puts it into the microseconds field of a
// timeval, so it has to stay below 1000.
constexpr int kCommandTimeoutMs = 500;
constexpr double kWriteRateSpan = 10.0;

// Freeing a reply frees its nested elements too, so a view taken with ReplyString ends with the
// outermost Reply.
struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

struct ContextDeleter {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextDeleter>;

// The view borrows the reply's memory. Nil, error and integer replies give an empty view, so
// callers treat them all as "no value".
std::string_view ReplyString(const redisReply* r) {
    if (r == nullptr || (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS)) {
        return {};
    }
    return {r->str, r->len};
}

// Takes plain decimal digits that fit 32 bits: "12" passes, while "", "-1", "12x" and "4294967296"
// fail. After a failure such as "12x" out may already hold the 12.
bool ParseNumber(std::string_view s, std::uint32_t& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size() && !s.empty();
}

}  // namespace

// The allowed characters leave out ':' and line breaks, so an id can stand inside a Redis key. A
// '-' is allowed, which is why the server looks for the last "-room-" when it takes an id out of a
// room name.
bool IsValidNodeId(std::string_view id) {
    return !id.empty() && id.size() <= 32 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A room travels as a protocol RoomList of exactly one entry, so the directory shares the wire
// format's encoder and DecodeDirectoryRoom can use its decoder.
std::string EncodeDirectoryRoom(const RoomInfo& room) {
    std::vector<std::uint8_t> bytes = Encode(RoomList{{room}});
    return {bytes.begin(), bytes.end()};
}

// Another node wrote these bytes, so they must decode to a list of one named room. The output is
// assigned after the last check and stays as it was on failure.
bool DecodeDirectoryRoom(std::string_view bytes, RoomInfo& room) {
    Message m;
    std::string error;
    std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
    if (!Decode(span, m, error)) {
        return false;
    }
    auto* list = std::get_if<RoomList>(&m);
    if (list == nullptr || list->rooms.size() != 1 || list->rooms[0].name.empty()) {
        return false;
    }
    room = std::move(list->rooms[0]);
    return true;
}

// The instance comes last and is padded to 16 digits, so Register can recognise its own claim by
// the end of the value: 255 gives "00000000000000ff".
std::string EncodeDirectoryNode(const DirectoryNode& node, std::uint64_t instance) {
    return fmt::format("{}\n{}\n{}\n{:016x}", node.address, node.rooms, node.players, instance);
}

// The caller sets node.id, which comes from the key. The instance is required as a fourth part but
// not parsed. On failure rooms and players may already be overwritten, so the node must be thrown
// away.
bool DecodeDirectoryNode(std::string_view text, DirectoryNode& node) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        // The last part has no line break after it; npos as a length then means "the rest".
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.size() != 4 || !ParseAddress(std::string(parts[0])) ||
        !ParseNumber(parts[1], node.rooms) || !ParseNumber(parts[2], node.players)) {
        return false;
    }
    node.address = std::string(parts[0]);
    return true;
}

struct Directory::Impl {
    DirectoryOptions options;
    std::shared_ptr<spdlog::logger> log;
    // Drawn once per process and kept across reconnects. It tells this process's own earlier claim
    // from one made by another process under the same node id.
    std::uint64_t instance =
        std::random_device{}() * 0x9E3779B97F4A7C15ULL ^ std::random_device{}();
    // Null means not connected. Command and Pipeline reset it through Lose, so their callers test
    // it before they look at a reply.
    Context redis;

    // Guards stop, rooms, players, view and figures. It is not recursive: NodeValue, Lose and
    // UpdateFigures take it themselves and must be called without it.
    mutable std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    // Handed in by the server.
    std::vector<RoomInfo> rooms;
    std::uint32_t players = 0;
    // Handed out.
    DirectoryView view;
    DirectoryFigures figures;
    // Atomic because the server reads it without the lock while Register may be writing it.
    std::atomic<std::uint32_t> nodeNumber{0};

    // The thread's own.
    std::string publishedRooms;  // the encoded set last written, to write only changes
    bool registered = false;
    // Pairs of a time and the running total of writes then; UpdateFigures takes the rate from the
    // two ends.
    std::deque<std::pair<Clock::time_point, std::uint64_t>> writeHistory;
    std::uint64_t writes = 0;
    Clock::time_point lastHeartbeat{};
    std::map<std::string, std::string> badEntries;  // logged once until they change
    std::thread thread;

    std::string NodeKey(std::string_view id) const { return kNodePrefix + std::string(id); }
    std::string RoomsKey(std::string_view id) const { return kRoomsPrefix + std::string(id); }

    // Lengths are passed along with the pointers, so encoded rooms may hold zero bytes. A null
    // reply means the connection broke and redis is already null on return; an error reported by
    // Redis comes back as an ordinary reply.
    Reply Command(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        auto* r = static_cast<redisReply*>(
            redisCommandArgv(redis.get(), static_cast<int>(argv.size()), argv.data(), lens.data()));
        if (r == nullptr) {
            Lose(redis->errstr);
        }
        return Reply(r);
    }

    // Several commands in one round trip; empty when Redis went away.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string>>& commands) {
        // Appending puts the commands in the output buffer; the replies are read afterwards in the
        // same order, so replies[i] answers commands[i].
        for (const auto& args : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lens;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            redisAppendCommandArgv(redis.get(), static_cast<int>(argv.size()), argv.data(),
                                   lens.data());
        }
        std::vector<Reply> replies;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            void* r = nullptr;
            if (redisGetReply(redis.get(), &r) != REDIS_OK) {
                Lose(redis->errstr);
                return {};
            }
            replies.emplace_back(static_cast<redisReply*>(r));
        }
        return replies;
    }

    // Forgetting publishedRooms makes the next beat write the rooms in full, since the hash may
    // have expired by then.
    void Lose(const char* why) {
        // The reason can point into the context, so it is logged before the reset frees it.
        log->warn("directory: lost Redis at {}:{} ({}); serving this node's rooms alone",
                  options.redisHost, options.redisPort, why);
        redis.reset();
        registered = false;
        publishedRooms.clear();
        std::lock_guard g(lock);
        // The higher version is what makes the server notice that the view is now empty.
        view = DirectoryView{false, view.version + 1, {}, {}};
        figures.reachable = false;
        figures.nodes = 0;
    }

    bool Connect() {
        // 500 ms become 500000 microseconds.
        timeval timeout{0, kCommandTimeoutMs * 1000};
        redisContext* c =
            redisConnectWithTimeout(options.redisHost.c_str(), options.redisPort, timeout);
        // A failed connect can still return a context carrying the error; nothing owns it yet, so
        // it is freed here.
        if (c == nullptr || c->err != 0) {
            if (c != nullptr) {
                redisFree(c);
            }
            return false;
        }
        redisSetTimeout(c, timeout);
        redis.reset(c);
        return true;
    }

    std::string NodeValue() {
        std::lock_guard g(lock);
        return EncodeDirectoryNode({options.nodeId, options.publicAddress,
                                    static_cast<std::uint32_t>(rooms.size()), players},
                                   instance);
    }

    // Claims the id; "" when done, else why not. Another live node's claim is refused, the
    // node's own earlier one (before a Redis loss) is taken back.
    std::string Register() {
        std::string key = NodeKey(options.nodeId);
        // NX and PX in one SET make the test, the claim and the expiry a single step, so two nodes
        // starting together cannot both get the id. A nil reply means the key exists.
        Reply r = Command({"SET", key, NodeValue(), "NX", "PX", std::to_string(options.ttlMs)});
        if (!redis) {
            return "Redis went away";
        }
        if (r->type == REDIS_REPLY_NIL) {
            Reply held = Command({"GET", key});
            if (!redis) {
                return "Redis went away";
            }
            std::string_view value = ReplyString(held.get());
            // A value ending in this process's instance is its own claim from before a lost
            // connection, and registration goes on.
            if (!value.ends_with(fmt::format("{:016x}", instance))) {
                return fmt::format(
                    "node id \"{}\" is already alive in the directory: another node holds it "
                    "(choose another id, or stop that node; one that crashed holds it for {} ms)",
                    options.nodeId, options.ttlMs);
            }
        } else if (r->type == REDIS_REPLY_ERROR) {
            return std::string(r->str, r->len);
        }
        // A number once given is kept through reconnects, so the user ids of this node keep their
        // first digits.
        if (nodeNumber == 0) {
            Reply n = Command({"INCR", kNodeNumberKey});
            if (!redis) {
                return "Redis went away";
            }
            // Taking one off before the remainder keeps 0 out: 65535 stays 65535 and 65536 becomes
            // 1. On any other reply the number stays 0, which the server reads as "none".
            if (n->type == REDIS_REPLY_INTEGER) {
                // Four hex digits of the user ids: wraps after 65535 registrations.
                nodeNumber = static_cast<std::uint32_t>((n->integer - 1) % 0xFFFF + 1);
            }
        }
        registered = true;
        Wrote(Clock::now(), 1);
        log->info("directory: node {} registered at {}:{} as {}", options.nodeId, options.redisHost,
                  options.redisPort, options.publicAddress);
        return {};
    }

    void Wrote(Clock::time_point now, std::uint64_t n) {
        writes += n;
        writeHistory.emplace_back(now, writes);
        // Drops what is older than the span, but keeps the newest entry as the start of the next
        // measurement.
        while (writeHistory.size() > 1 &&
               std::chrono::duration<double>(now - writeHistory.front().first).count() >
                   kWriteRateSpan) {
            writeHistory.pop_front();
        }
    }

    // One heartbeat: the registration, the rooms when they changed, then a read of the whole
    // directory.
    void Beat() {
        auto start = Clock::now();
        std::vector<RoomInfo> mine;
        {
            std::lock_guard g(lock);
            // Copied, so Publish does not wait while the beat talks to Redis.
            mine = rooms;
        }
        std::string ttl = std::to_string(options.ttlMs);
        std::string roomsKey = RoomsKey(options.nodeId);
        std::vector<std::vector<std::string>> commands;
        // Without NX, since the id is already claimed. It renews the expiry and brings the room
        // and player counts up to date even when the rooms are not rewritten.
        commands.push_back({"SET", NodeKey(options.nodeId), NodeValue(), "PX", ttl});
        std::string encoded;
        std::vector<std::string> hset = {"HSET", roomsKey};
        // Builds the HSET and, beside it, one string of all names and bytes to compare with what
        // was last written.
        for (const RoomInfo& r : mine) {
            std::string bytes = EncodeDirectoryRoom(r);
            encoded += r.name;
            encoded += '\0';
            encoded += bytes;
            hset.push_back(r.name);
            hset.push_back(std::move(bytes));
        }
        bool changed = encoded != publishedRooms;
        // The hash is deleted first so that closed rooms disappear. HSET needs at least one field,
        // so a node without rooms stops at the DEL.
        if (changed) {
            commands.push_back({"DEL", roomsKey});
            if (!mine.empty()) {
                commands.push_back(std::move(hset));
            }
        }
        // Needed on every beat: a hash just recreated has no expiry, and an unchanged one would
        // run out.
        if (!mine.empty()) {
            commands.push_back({"PEXPIRE", roomsKey, ttl});
        }
        std::vector<Reply> replies = Pipeline(commands);
        if (!redis) {
            return;
        }
        // Reached when all replies came; after a loss the string stays empty and the rooms are
        // sent again.
        publishedRooms = std::move(encoded);
        auto beaten = Clock::now();
        lastHeartbeat = beaten;
        // With rooms, an unchanged beat counts 2 writes (SET, PEXPIRE) and a changed one 4.
        Wrote(beaten, commands.size());
        Read(start);
    }

    void Read(Clock::time_point start) {
        std::vector<std::string> keys;
        std::string cursor = "0";
        // SCAN hands out the keys in steps; a returned cursor of "0" marks the end. COUNT is a
        // hint, not a limit.
        do {
            Reply r =
                Command({"SCAN", cursor, "MATCH", std::string(kNodePrefix) + "*", "COUNT", "1000"});
            if (!redis) {
                return;
            }
            if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) {
                break;
            }
            cursor = std::string(ReplyString(r->element[0]));
            for (std::size_t i = 0; i < r->element[1]->elements; ++i) {
                keys.emplace_back(ReplyString(r->element[1]->element[i]));
            }
        } while (cursor != "0" && !cursor.empty());
        // SCAN may return a key twice. The sorting also gives the view a steady order, which the
        // comparison with the last one relies on.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::vector<std::string>> commands;
        // Two commands for each key, so key i is answered by replies 2*i and 2*i+1.
        for (const std::string& k : keys) {
            std::string id = k.substr(std::string_view(kNodePrefix).size());
            commands.push_back({"GET", k});
            commands.push_back({"HGETALL", RoomsKey(id)});
        }
        std::vector<Reply> replies = Pipeline(commands);
        if (!redis) {
            return;
        }
        DirectoryView next;
        next.reachable = true;
        std::map<std::string, std::string> bad;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::string id = keys[i].substr(std::string_view(kNodePrefix).size());
            DirectoryNode node;
            node.id = id;
            std::string_view value = ReplyString(replies[2 * i].get());
            if (value.empty()) {
                continue;  // expired between the scan and the read
            }
            if (!IsValidNodeId(id) || !DecodeDirectoryNode(value, node)) {
                bad[keys[i]] = std::string(value.substr(0, 64));
                continue;
            }
            next.nodes.push_back(node);
            const redisReply* h = replies[2 * i + 1].get();
            // This node stays in the list of nodes, but its rooms are left out: the server has
            // them at first hand.
            if (id == options.nodeId || h->type != REDIS_REPLY_ARRAY) {
                continue;
            }
            // HGETALL answers with a flat array of field, value, field, value.
            for (std::size_t e = 0; e + 1 < h->elements; e += 2) {
                DirectoryRoom room;
                room.node = id;
                std::string_view field = ReplyString(h->element[e]);
                if (!DecodeDirectoryRoom(ReplyString(h->element[e + 1]), room.info) ||
                    room.info.name != field) {
                    bad[RoomsKey(id) + " " + std::string(field)] = "room entry";
                    continue;
                }
                next.rooms.push_back(std::move(room));
            }
        }
        // Warns about an entry when it is new or has changed. As the map is replaced below, an
        // entry that was mended and breaks again is logged again.
        for (const auto& [where, what] : bad) {
            auto it = badEntries.find(where);
            if (it == badEntries.end() || it->second != what) {
                log->warn("directory: skipped an entry that does not parse: {} ({})",
                          Printable(where), Printable(what));
            }
        }
        badEntries = std::move(bad);
        auto now = Clock::now();
        std::lock_guard g(lock);
        // The server compares versions, not contents, so the version must move on each difference.
        // A view that was not reachable counts as different, even if the cluster is empty.
        bool same = view.reachable && next.nodes.size() == view.nodes.size() &&
                    next.rooms.size() == view.rooms.size() &&
                    std::equal(next.nodes.begin(), next.nodes.end(), view.nodes.begin(),
                               [](const DirectoryNode& a, const DirectoryNode& b) {
                                   return a.id == b.id && a.address == b.address &&
                                          a.rooms == b.rooms && a.players == b.players;
                               }) &&
                    std::equal(next.rooms.begin(), next.rooms.end(), view.rooms.begin(),
                               [](const DirectoryRoom& a, const DirectoryRoom& b) {
                                   return a.node == b.node && EncodeDirectoryRoom(a.info) ==
                                                                  EncodeDirectoryRoom(b.info);
                               });
        next.version = same ? view.version : view.version + 1;
        view = std::move(next);
        figures.reachable = true;
        figures.nodes = static_cast<std::uint32_t>(view.nodes.size());
        figures.roundTripMs = std::chrono::duration<float, std::milli>(now - start).count();
    }

    // Runs on every turn, connected or not, so the heartbeat's age keeps growing during an outage.
    void UpdateFigures() {
        std::lock_guard g(lock);
        figures.writes = writes;
        if (writeHistory.size() >= 2) {
            // Totals of 10 and 28 taken 9 seconds apart give 18 / 9 = 2 writes per second.
            double span = std::chrono::duration<double>(writeHistory.back().first -
                                                        writeHistory.front().first)
                              .count();
            figures.writesPerSecond =
                span > 0 ? static_cast<float>(static_cast<double>(writeHistory.back().second -
                                                                  writeHistory.front().second) /
                                              span)
                         : 0.0F;
        }
        figures.heartbeatAgeSeconds =
            lastHeartbeat == Clock::time_point{}
                ? -1.0F
                : std::chrono::duration<float>(Clock::now() - lastHeartbeat).count();
    }

    // One turn connects if needed, registers if needed, beats if registered, then sleeps. Each
    // step tests redis again because the one before may have lost it.
    void Run() {
        bool warned = false;
        while (true) {
            {
                std::unique_lock g(lock);
                if (stop) {
                    return;
                }
            }
            std::uint32_t wait = options.intervalMs;
            if (!redis) {
                if (Connect()) {
                    log->info("directory: reached Redis at {}:{}", options.redisHost,
                              options.redisPort);
                    warned = false;
                } else {
                    if (!warned) {
                        log->warn("directory: cannot reach Redis at {}:{}; retrying",
                                  options.redisHost, options.redisPort);
                        warned = true;
                    }
                    wait = kReconnectMs;
                }
            }
            if (redis && !registered) {
                std::string error = Register();
                // An error with the connection still up is a refusal; if the connection is gone,
                // Lose has already logged it.
                if (!error.empty() && redis) {
                    // Someone took the id while Redis was away: this node stays out.
                    log->error("directory: {}; not publishing", error);
                    wait = kReconnectMs;
                }
            }
            if (redis && registered) {
                Beat();
            }
            UpdateFigures();
            std::unique_lock g(lock);
            // StopThread wakes this early, so stopping does not last a whole interval.
            wake.wait_for(g, std::chrono::milliseconds(wait), [this] { return stop; });
        }
    }

    // Called by Withdraw and again by the destructor; the second call finds nothing to join. The
    // flag is set under the lock, so the thread cannot miss it between testing it and falling
    // asleep.
    void StopThread() {
        {
            std::lock_guard g(lock);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) {
            thread.join();
        }
    }
};

Directory::Directory(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}

Directory::~Directory() {
    _impl->StopThread();
}

std::unique_ptr<Directory> Directory::Start(const DirectoryOptions& options, std::string& error) {
    if (!IsValidNodeId(options.nodeId)) {
        error = fmt::format("node id \"{}\": expected 1 to 32 letters, digits, '-' or '_'",
                            Printable(options.nodeId));
        return nullptr;
    }
    if (!ParseAddress(options.publicAddress)) {
        error = fmt::format("public address \"{}\": expected HOST:PORT",
                            Printable(options.publicAddress));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->log = options.logger ? options.logger : spdlog::default_logger();
    // Done on the caller's thread, so that a refused id comes back as an error and the view is
    // filled before the server takes clients.
    if (impl->Connect()) {
        error = impl->Register();
        // Only a refusal stops the start. If Redis went away meanwhile, the error is cleared and
        // the thread tries again.
        if (!error.empty() && impl->redis) {
            return nullptr;
        }
        error.clear();
        if (impl->redis) {
            impl->Beat();
            impl->UpdateFigures();
        }
    } else {
        impl->log->warn("directory: cannot reach Redis at {}:{}; serving alone until it can",
                        options.redisHost, options.redisPort);
    }
    // The thread keeps this raw pointer; moving the unique_ptr does not move the Impl, and the
    // destructor joins before it is freed.
    Impl* s = impl.get();
    impl->thread = std::thread([s] { s->Run(); });
    return std::unique_ptr<Directory>(new Directory(std::move(impl)));
}

void Directory::Publish(std::vector<RoomInfo> rooms, std::uint32_t players) {
    std::lock_guard g(_impl->lock);
    _impl->rooms = std::move(rooms);
    _impl->players = players;
}

void Directory::Withdraw() {
    _impl->StopThread();
    // Without a registration the keys may belong to another node, so they are left alone.
    if (_impl->redis && _impl->registered) {
        _impl->Pipeline({{"DEL", _impl->NodeKey(_impl->options.nodeId)},
                         {"DEL", _impl->RoomsKey(_impl->options.nodeId)}});
        _impl->registered = false;
    }
}

DirectoryView Directory::View() const {
    std::lock_guard g(_impl->lock);
    return _impl->view;
}

DirectoryFigures Directory::figures() const {
    std::lock_guard g(_impl->lock);
    return _impl->figures;
}

std::uint32_t Directory::nodeNumber() const {
    return _impl->nodeNumber;
}

// Returned without the lock: the options do not change once the thread runs.
const DirectoryOptions& Directory::options() const {
    return _impl->options;
}

}  // namespace service
