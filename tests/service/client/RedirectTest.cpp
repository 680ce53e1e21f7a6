// The client follows a redirect only to a node the directory listed: a server (or a forger)
// that sends it anywhere else gets a failed join, and the client stays where it is.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>

#include "service/ServiceHarness.h"
#include "service/transport/Transport.h"

namespace service::test {
namespace {

// A server by hand: welcomes, lists one node, and answers every join with a given redirect.
class FakeNode {
public:
    FakeNode() {
        std::string error;
        _host = TransportHost::Listen("127.0.0.1", 0, 8, kMaxClientMessageBytes * 2,
                                      kMaxServerMessageBytes, error);
    }
    std::uint16_t port() const { return _host->port(); }
    void Service() {
        TransportEvent ev;
        while (_host->Service(ev, 0)) {
            if (ev.type == TransportEvent::Type::Connect) {
                ++connects;
            }
            if (ev.type != TransportEvent::Type::Receive) {
                continue;
            }
            Message m;
            std::string error;
            if (!Decode(ev.bytes, m, error)) {
                continue;
            }
            if (std::holds_alternative<Hello>(m)) {
                Send(ev.peer, Welcome{"u-00000000000000aa", 1, 0, 10});
                Send(ev.peer, NodeList{{{"n1", "127.0.0.1:" + std::to_string(port())}}});
            } else if (std::holds_alternative<JoinRoom>(m)) {
                Send(ev.peer, redirect);
            }
        }
        _host->Flush();
    }
    Redirect redirect;
    int connects = 0;

private:
    void Send(PeerId peer, const Message& m) { _host->Send(peer, kReliableChannel, Encode(m)); }
    std::unique_ptr<TransportHost> _host;
};

TEST(Redirect, ToAnAddressNotInTheDirectoryIsRefused) {
    struct Case {
        const char* what;
        std::string node;
        std::string address;  // "@" stands for the fake node's own port
    };
    const Case cases[] = {
        {"a listed node at another address", "n1", "127.0.0.1:1"},
        {"a node the directory does not list", "n9", "@"},
        {"an address that does not parse", "n1", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNode node;
        std::string self = "127.0.0.1:" + std::to_string(node.port());
        node.redirect =
            Redirect{kKindOf<JoinRoom>, "n9-room-1", c.node, c.address == "@" ? self : c.address};
        ClientOptions o;
        o.logger = std::make_shared<spdlog::logger>("client");
        Client client(o);
        Recorder r;
        client.AddListener(&r);
        auto pump = [&](const std::function<bool()>& done) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (std::chrono::steady_clock::now() < deadline) {
                node.Service();
                client.Service();
                if (done()) {
                    return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(client.Connect("127.0.0.1", node.port()));
        ASSERT_TRUE(pump([&] { return client.isConnected() && client.nodes().size() == 1; }));
        ASSERT_TRUE(client.JoinRoom("n9-room-1"));
        ASSERT_TRUE(pump([&] { return r.Has("join failed 7"); }));
        // Still on the node it was on, free to try again; nothing was followed.
        EXPECT_EQ(client.state(), ClientState::ConnectedToMaster);
        EXPECT_EQ(client.redirectsFollowed(), 0U);
        EXPECT_FALSE(r.disconnected.has_value());
        EXPECT_EQ(node.connects, 1);
        EXPECT_TRUE(client.JoinRoom("n9-room-1"));
    }
}

}  // namespace
}  // namespace service::test
