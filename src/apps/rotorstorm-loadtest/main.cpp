// rotorstorm-loadtest: R rooms of N clients of the real client library against a running
// server. Each client owns one object whose 40-byte state (position, rotation, health, flags,
// send time) it writes at the state rate, and sends a two-float command to All once a second.
// The last line sums it up:
//   rooms=R clients=N msgs_in/s=.. msgs_out/s=.. p50_ms=.. p99_ms=.. server_cores=.. rss_mb=..
// Message rates, cores and memory are the server's own figures (its status report, read from
// its /proc/self; cores and memory need the server's --status-token); latency is measured
// from the send time inside each state. Each client's state clock starts at a random phase,
// as real players' do; --aligned starts them together, which lets ENet bundle several
// clients' messages into one datagram and flatters the server.
#include <spdlog/spdlog.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "service/client/Client.h"
#include "service/client/Regions.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kLoadStateCode = 200;
constexpr std::size_t kLoadStateBytes = 40;
constexpr std::size_t kConnectingAtOnce = 4;  // per client thread

// Microseconds on the steady clock cut to 32 bits, so the value wraps about every 71.6 minutes. It
// is good only for unsigned differences between two calls in this process.
std::uint32_t NowUs() {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
            .count());
}

// Ten four-byte fields: 12 bytes of position, 16 of rotation, then 4 each for health, flags and
// send time, 40 in all with no padding. The struct travels as its raw bytes, so field order is the
// wire layout.
struct LoadState {
    float position[3] = {};
    float rotation[4] = {0, 0, 0, 1};
    float health = 100;
    std::uint32_t flags = 0;
    std::uint32_t sentUs = 0;
};
// The custom type is registered with kLoadStateBytes while the copies use sizeof, so a field added
// without changing the constant must stop the build.
static_assert(sizeof(LoadState) == kLoadStateBytes);

// Filled by main before the workers start and then only read, as the threads share it by
// reference.
struct Settings {
    // The servers (the nodes of a cluster): room r's clients connect to the (r mod N)th.
    std::vector<service::RegionAddress> servers;
    int rooms = 1;
    int clients = 16;
    int rate = 10;
    double seconds = 10;
    int threads = 4;
    bool aligned = false;
    int connectAttempts = 3;
    std::string statusToken;
};

// Latencies in 0.1 ms buckets up to 2 s.
struct Histogram {
    // Bucket b holds latencies from b/10 ms up to the next tenth, so 12.34 ms lands in bucket 123.
    // The extra last bucket, 20000, takes everything from 2 s up.
    std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(20001, 0);
    std::uint64_t count = 0;
    void Add(double ms) {
        // The clamp comes before the cast, so no value can index outside the buckets.
        auto b = static_cast<std::size_t>(std::clamp(ms * 10, 0.0, 20000.0));
        ++buckets[b];
        ++count;
    }
    // Adds bucket by bucket, so threads can collect on their own and be joined at the end without
    // losing precision.
    void Merge(const Histogram& o) {
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            buckets[i] += o.buckets[i];
        }
        count += o.count;
    }
    // Walks up the buckets until more than q * count samples are passed, and returns that bucket's
    // lower edge in ms. With 1000 samples and q = 0.99, want is 990, so the 991st smallest sample
    // decides. An empty histogram passes no bucket and gives 2000.1.
    double Quantile(double q) const {
        auto want = static_cast<std::uint64_t>(q * static_cast<double>(count));
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            seen += buckets[i];
            if (seen > want) {
                return static_cast<double>(i) / 10.0;
            }
        }
        return static_cast<double>(buckets.size()) / 10.0;
    }
};

// One simulated player: it writes its own state, receives the others' and keeps its own tallies.
// The tallies are plain integers because one thread drives the client; only the measuring flag is
// shared between threads. The object hands out its own address as listener and in the state
// writer, so it must stay where it was built, which is why RunRooms holds it by unique_ptr.
class LoadClient : public service::ClientListener {
public:
    LoadClient(const Settings& s, std::shared_ptr<spdlog::logger> log, std::atomic<bool>& measuring,
               std::uint32_t phaseMs)
        : _measuring(measuring) {
        service::ClientOptions o;
        o.logger = std::move(log);
        o.stateRate = static_cast<std::uint16_t>(s.rate);
        o.timeoutMs = 15000;
        o.statePhaseMs = phaseMs;
        client = std::make_unique<service::Client>(o);
        client->AddListener(this);
        // Both directions copy the struct byte for byte, with no byte order conversion: writer and
        // reader are the same program.
        client->customTypes().Register<LoadState>(
            kLoadStateCode, kLoadStateBytes,
            [](const LoadState& v, std::span<std::uint8_t> out) {
                std::memcpy(out.data(), &v, sizeof v);
            },
            [](std::span<const std::uint8_t> in) {
                LoadState v;
                std::memcpy(&v, in.data(), sizeof v);
                return v;
            });
    }

    // Called once the client is in its room. The writer installed here builds a new state value
    // each time it is called.
    void Spawn() {
        view = client->Instantiate("Load/Heli", {}, {}, {});
        client->SetStateWriter(view, [this](service::ValueList& out) {
            _state.position[0] += 0.1F;
            // Stamped as the state is written, so any wait between this point and the receiver's
            // OnState counts as latency.
            _state.sentUs = NowUs();
            out.push_back(*client->customTypes().Make(_state));
            // States written during setup, warm-up or after the window still load the server but
            // are not tallied.
            if (_measuring) {
                ++sent;
            }
        });
    }

    void OnState(std::int16_t, const service::ValueList& values,
                 const service::MessageInfo&) override {
        if (!_measuring || values.empty()) {
            return;
        }
        if (auto v = client->customTypes().Get<LoadState>(values[0])) {
            // Sender and receiver share one process and so one clock. Unsigned subtraction
            // survives the wrap: sent at 4294967000 and read at 704 gives 1000 us, which is 1.0
            // ms.
            latency.Add(static_cast<double>(NowUs() - v->sentUs) / 1000.0);
            ++received;
        }
    }
    // A command carries no send time, so it counts as received but adds no latency sample.
    void OnRpc(std::int16_t, const std::string&, const service::ValueList&,
               const service::MessageInfo&) override {
        if (_measuring) {
            ++received;
        }
    }

    std::unique_ptr<service::Client> client;
    std::int16_t view = 0;
    Histogram latency;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t commands = 0;

private:
    std::atomic<bool>& _measuring;
    LoadState _state;
};

// The meeting point of main and the workers. The atomics steer the run while it goes on; the plain
// totals below the mutex are added to by each worker as it ends, and main reads them only after
// joining all workers.
struct Shared {
    // Counts threads that are through with setup, whether it worked or not; failed also counts
    // threads, while refused counts clients.
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::atomic<int> refused{0};  // clients told the server is full
    std::atomic<bool> measuring{false};
    std::atomic<bool> stop{false};
    std::mutex lock;
    Histogram latency;
    std::uint64_t sent = 0, received = 0, bytesDown = 0, commands = 0, datagramsDown = 0;
};

// Services all the given clients about once a millisecond until done() holds, and returns false if
// the time runs out first. Callers pass the thread's whole list even when waiting for a few, so
// clients that are already connected keep being serviced meanwhile.
bool Pump(std::vector<std::unique_ptr<LoadClient>>& cs, const std::function<bool()>& done,
          double seconds) {
    auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        for (auto& c : cs) {
            c->client->Service();
        }
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One thread drives whole rooms, so the clients of a room never wait on each other.
void RunRooms(const Settings& s, const std::vector<int>& rooms, Shared& shared) {
    // A logger made without sinks writes nowhere, which keeps the client library's messages out of
    // the results.
    auto log = std::make_shared<spdlog::logger>("load");
    std::vector<std::unique_ptr<LoadClient>> all;
    std::mt19937 random(std::random_device{}());
    // The phase spans one send interval: at rate 10 it is 0 to 99 ms, at rate 60 it is 0 to 15 ms.
    // The option's range of 1 to 60 keeps the divisor above zero and the upper bound from going
    // below zero.
    std::uniform_int_distribution<std::uint32_t> phase(0,
                                                       1000U / static_cast<unsigned>(s.rate) - 1);
    for (int room : rooms) {
        for (int i = 0; i < s.clients; ++i) {
            all.push_back(std::make_unique<LoadClient>(s, log, shared.measuring,
                                                       s.aligned ? 0 : phase(random)));
            all.back()->client->SetNickname("load-" + std::to_string(room) + "-" +
                                            std::to_string(i));
        }
    }
    // A few at a time: a server lets one address hold only a few connections that have not
    // said Hello yet. A connect whose handshake got lost is tried again; one the server
    // refused as full is not: a full server fails the run.
    auto refused = [](auto& c) {
        return c->client->state() == service::ClientState::Disconnected &&
               c->client->lastDisconnectCause() == service::DisconnectCause::MaxConcurrentUsers;
    };
    bool ok = true;
    // Waves go strictly in turn: the next one starts only when the whole current one is connected,
    // and a wave that uses up its attempts ends the setup.
    for (std::size_t first = 0; ok && first < all.size(); first += kConnectingAtOnce) {
        auto begin = all.begin() + static_cast<std::ptrdiff_t>(first);
        auto end = all.begin() +
                   static_cast<std::ptrdiff_t>(std::min(all.size(), first + kConnectingAtOnce));
        bool wave = false;
        for (int attempt = 1; !wave && attempt <= s.connectAttempts; ++attempt) {
            for (auto it = begin; it != end; ++it) {
                // A retry touches only the clients still missing, so those that got through keep
                // their connection.
                if (!(*it)->client->isConnected()) {
                    // Clients were added room after room, so the index divided by the room size
                    // finds the room: with 16 clients each, client 35 belongs to rooms[2]. The
                    // server is then picked by the room's global number, which sends a whole room
                    // to the same address.
                    int room = rooms[static_cast<std::size_t>(it - all.begin()) /
                                     static_cast<std::size_t>(s.clients)];
                    const service::RegionAddress& a =
                        s.servers[static_cast<std::size_t>(room) % s.servers.size()];
                    (*it)->client->Disconnect();
                    (*it)->client->Connect(a.host, a.port);
                }
            }
            // A client that has dropped back to Disconnected counts as settled, so a failed wave
            // ends without sitting out the 5 seconds. The result is ignored because the check
            // below tells success from failure.
            Pump(
                all,
                [&] {
                    return std::all_of(begin, end, [&](auto& c) {
                        return c->client->isConnected() ||
                               c->client->state() == service::ClientState::Disconnected;
                    });
                },
                5);
            wave = std::all_of(begin, end, [](auto& c) { return c->client->isConnected(); });
            if (std::any_of(begin, end, refused)) {
                break;
            }
        }
        ok = wave;
    }
    // Rooms are filled one by one. The first client creates the room and must be inside before the
    // others join, since they take the room's name from it.
    for (std::size_t r = 0; ok && r < rooms.size(); ++r) {
        auto first = all.begin() + static_cast<std::ptrdiff_t>(r) * s.clients;
        service::RoomOptions o;
        // The cast loses nothing, as --clients is limited to 64.
        o.maxPlayers = static_cast<std::uint8_t>(s.clients);
        o.properties = {{"map", service::Value(std::string("Load"))}};
        (*first)->client->CreateRoom(o);
        ok = Pump(
            all, [&] { return (*first)->client->inRoom(); }, 10);
        for (auto it = first + 1; ok && it != first + s.clients; ++it) {
            (*it)->client->JoinRoom((*first)->client->room().name);
        }
        ok = ok && Pump(
                       all,
                       [&] {
                           return std::all_of(first, first + s.clients,
                                              [](auto& c) { return c->client->inRoom(); });
                       },
                       20);
    }
    if (ok) {
        for (auto& c : all) {
            c->Spawn();
        }
        // Being in the room is not enough: wait until each client's player list shows the full
        // room, so that the load starts with complete rooms.
        ok = Pump(
            all,
            [&] {
                return std::all_of(all.begin(), all.end(), [&](auto& c) {
                    return c->client->players().size() == static_cast<std::size_t>(s.clients);
                });
            },
            10);
    }
    if (!ok) {
        ++shared.failed;
        shared.refused += static_cast<int>(std::count_if(all.begin(), all.end(), refused));
    }
    // Raised after a failure too, since main waits for every thread to report. A failed thread
    // then goes on to the loop below and services its clients until told to stop.
    ++shared.ready;
    std::vector<std::uint64_t> bytesAtStart(all.size());
    std::vector<std::uint64_t> datagramsAtStart(all.size());
    bool started = false;
    auto nextCommand = Clock::now();
    std::size_t nextCommandClient = 0;
    while (!shared.stop) {
        // Setup and warm-up have already moved these counters, so the first pass that sees the
        // flag keeps their values, to be subtracted in the totals.
        if (shared.measuring && !started) {
            started = true;
            for (std::size_t i = 0; i < all.size(); ++i) {
                bytesAtStart[i] = all[i]->client->bytesReceived();
                datagramsAtStart[i] = all[i]->client->datagramsReceived();
            }
        }
        // Commands spread over the second: each client once a second.
        auto now = Clock::now();
        if (ok && now >= nextCommand && !all.empty()) {
            // With 32 clients a command is due every 31.25 ms, and the round robin brings each
            // client's turn once a second. The next one is timed from now, so a late pass is not
            // followed by a burst to catch up.
            auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                        static_cast<int>(all.size());
            nextCommand = now + step;
            LoadClient& c = *all[nextCommandClient];
            nextCommandClient = (nextCommandClient + 1) % all.size();
            c.client->Rpc(c.view, "CmdLoad", service::RpcTarget::All,
                          {service::Value(1.0F), service::Value(2.0F)});
            // A command counts in both tallies: sent covers all messages, and commands alone is
            // needed to work out how many echoes the senders are due.
            if (shared.measuring) {
                ++c.sent;
                ++c.commands;
            }
        }
        for (auto& c : all) {
            c->client->Service();
        }
        // Messages that arrive during this sleep wait for the next pass, so a longer pause would
        // show up as latency.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::lock_guard lock(shared.lock);
    for (std::size_t i = 0; i < all.size(); ++i) {
        shared.latency.Merge(all[i]->latency);
        shared.sent += all[i]->sent;
        shared.received += all[i]->received;
        shared.commands += all[i]->commands;
        shared.bytesDown += all[i]->client->bytesReceived() - bytesAtStart[i];
        shared.datagramsDown += all[i]->client->datagramsReceived() - datagramsAtStart[i];
    }
}

// Asks one server, with a fresh client for each attempt and up to 2 seconds for the answer. A
// Connect that fails outright ends it at once; only silence is tried again.
std::optional<service::StatusReport> AskStatus(const Settings& s,
                                               const service::RegionAddress& server) {
    service::ClientOptions o;
    o.logger = std::make_shared<spdlog::logger>("status");
    o.statusOnly = true;  // no Hello: a full server still answers
    o.statusToken = s.statusToken;
    for (int attempt = 0; attempt < s.connectAttempts; ++attempt) {
        service::Client c(o);
        if (!c.Connect(server.host, server.port)) {
            return std::nullopt;
        }
        auto deadline = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < deadline && !c.lastStatus()) {
            c.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (c.lastStatus()) {
            return c.lastStatus();
        }
    }
    return std::nullopt;
}

// The figures of every server, added up (a cluster's as one).
std::optional<service::StatusReport> AskStatus(const Settings& s) {
    service::StatusReport sum;
    for (const service::RegionAddress& a : s.servers) {
        auto one = AskStatus(s, a);
        // One silent server voids the whole sum, because totals missing a node would make the
        // before and after reports incomparable.
        if (!one) {
            std::cerr << "no status report from " << a.host << ":" << a.port << "\n";
            return std::nullopt;
        }
        sum.messagesIn += one->messagesIn;
        sum.messagesOut += one->messagesOut;
        sum.cpuSeconds += one->cpuSeconds;
        sum.rssBytes += one->rssBytes;
        // Counters add up over the nodes but time does not: uptimes of 100 and 90 seconds give
        // 100, not 190.
        sum.uptimeSeconds = std::max(sum.uptimeSeconds, one->uptimeSeconds);
    }
    return sum;
}

}  // namespace

// Starts the workers, waits for their setup, lets the load settle, then takes a server report on
// each side of the measured window and prints the differences. Every exit after the workers start
// sets stop and joins them first, as they hold references to s and shared. Returns 2 for a
// malformed address and 1 when setup or a status report fails.
int main(int argc, char** argv) {
    CLI::App cli{"rotorstorm-loadtest - rooms of clients against a running rotorstorm-server"};
    Settings s;
    std::string server = "127.0.0.1:5055";
    cli.add_option("--server", server,
                   "HOST:PORT of the server; a comma-separated list for the nodes of a cluster "
                   "(rooms are spread over them, and may be redirected)");
    cli.add_option("--rooms", s.rooms, "Rooms")->check(CLI::Range(1, 1000));
    cli.add_option("--clients", s.clients, "Clients per room")->check(CLI::Range(1, 64));
    cli.add_option("--rate", s.rate, "State sends per second per client")->check(CLI::Range(1, 60));
    cli.add_option("--seconds", s.seconds, "Measured seconds")->check(CLI::Range(0.5, 600.0));
    cli.add_option("--threads", s.threads, "Client threads")->check(CLI::Range(1, 64));
    cli.add_flag("--aligned", s.aligned,
                 "Start every client's state clock together (default: a random phase each)");
    cli.add_option("--connect-attempts", s.connectAttempts, "Tries per client to connect")
        ->check(CLI::Range(1, 20));
    cli.add_option("--status-token", s.statusToken,
                   "The server's status token, for its CPU and memory figures");
    CLI11_PARSE(cli, argc, argv);
    // For "a:1,b:2" the pieces end at 3 and 7, and start then becomes 8, past the size, which ends
    // the loop. The body runs at least once and either adds an address or returns, so the list is
    // never empty when RunRooms takes a remainder by its size.
    for (std::size_t start = 0; start <= server.size();) {
        std::size_t end = std::min(server.find(',', start), server.size());
        std::string one = server.substr(start, end - start);
        auto address = service::ParseAddress(one);
        if (!address) {
            std::cerr << "expected HOST:PORT, got \"" << one << "\"\n";
            return 2;
        }
        s.servers.push_back(*address);
        start = end + 1;
    }
    // One socket per client.
    rlimit files{};
    // Raises the soft limit on open files to the hard one, which a process may do without
    // privileges. The largest run allowed, 1000 rooms of 64, needs 64000 sockets.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    Shared shared;
    // No more threads than rooms, so each worker has at least one.
    int threads = std::min(s.threads, s.rooms);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        std::vector<int> rooms;
        // Deals the rooms out in turn: 5 rooms on 2 threads give 0, 2, 4 and 1, 3.
        for (int r = t; r < s.rooms; r += threads) {
            rooms.push_back(r);
        }
        workers.emplace_back(RunRooms, std::cref(s), rooms, std::ref(shared));
    }
    while (shared.ready < threads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int total = s.rooms * s.clients;
    if (shared.failed > 0) {
        std::cerr << "setup failed: not every client got into its room";
        if (shared.refused > 0) {
            std::cerr << " (" << shared.refused << " refused: the server is full)";
        }
        std::cerr << "\n";
        // Workers leave their loop only on this flag, so it must be set before the joins or they
        // would never return.
        shared.stop = true;
        for (auto& w : workers) {
            w.join();
        }
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // warm up
    auto before = AskStatus(s);
    if (!before) {
        std::cerr << "the server sends no status report\n";
        shared.stop = true;
        for (auto& w : workers) {
            w.join();
        }
        return 1;
    }
    auto start = Clock::now();
    shared.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
    shared.measuring = false;
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    // Asked before stop is set, so the clients are still running while the server answers.
    auto after = AskStatus(s);
    shared.stop = true;
    // Each worker adds its tallies just before it ends, so the totals are complete, and can be
    // read without the lock, only after these joins.
    for (auto& w : workers) {
        w.join();
    }

    if (!after) {
        std::cerr << "the server sent no status report after the run\n";
        return 1;
    }
    double msgsIn = 0, msgsOut = 0, cores = 0, rssMb = 0;
    {
        // Over the server's own clock: its answers come late when it is saturated.
        double span =
            std::max(1e-3, static_cast<double>(after->uptimeSeconds - before->uptimeSeconds));
        // The reports hold running totals, so rates come from differences: 12000 messages before
        // and 62000 after, 10 seconds apart, make 5000 a second. The floor on span keeps the
        // division defined if the uptime has not moved.
        msgsIn = static_cast<double>(after->messagesIn - before->messagesIn) / span;
        msgsOut = static_cast<double>(after->messagesOut - before->messagesOut) / span;
        // CPU seconds per second of uptime: 5 seconds of CPU over a span of 10 is 0.5 cores.
        cores = (after->cpuSeconds - before->cpuSeconds) / span;
        // Memory is a level, not a counter, so the closing report is used as it stands.
        rssMb = static_cast<double>(after->rssBytes) / (1024.0 * 1024.0);
    }
    // Every state and command goes to the other members of its room (commands to All come
    // back to the sender too).
    double expected =
        static_cast<double>(shared.sent) * (s.clients - 1) + static_cast<double>(shared.commands);
    // Example for the share due: with 16 clients in a room, 1000 messages sent of which 100 are
    // commands make 1000 * 15 + 100 = 15100 expected. The 28 bytes added per datagram are 20 of
    // IPv4 header and 8 of UDP.
    std::cout << fmt::format(
        "clients sent {:.0f} msgs/s, received {:.0f} msgs/s ({:.1f}% of those due); down {:.2f} "
        "KB/s per client in ENet bytes, {:.2f} KB/s with UDP/IPv4 headers; latency samples {}\n",
        static_cast<double>(shared.sent) / wall, static_cast<double>(shared.received) / wall,
        expected > 0 ? 100.0 * static_cast<double>(shared.received) / expected : 0.0,
        static_cast<double>(shared.bytesDown) / wall / total / 1000.0,
        static_cast<double>(shared.bytesDown + 28 * shared.datagramsDown) / wall / total / 1000.0,
        shared.latency.count);
    // The clients figure here is the total over all rooms. Rates, cores and memory come from the
    // server's reports, the percentiles from the merged client histograms.
    std::cout << fmt::format(
        "rooms={} clients={} msgs_in/s={:.0f} msgs_out/s={:.0f} p50_ms={:.1f} p99_ms={:.1f} "
        "server_cores={:.3f} rss_mb={:.1f}\n",
        s.rooms, total, msgsIn, msgsOut, shared.latency.Quantile(0.5),
        shared.latency.Quantile(0.99), cores, rssMb);
    return 0;
}
