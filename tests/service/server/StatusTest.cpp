/*
 * Checks the server's status report from three sides: read straight from the server, received by a
 * client that asks for it, and turned into text. The first two use a live server through the
 * shared fixture, while the text test fills a report by hand and needs no network. What a client
 * receives depends on its token, since process figures arrive as zero without the right one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "service/ServiceHarness.h"
#include "service/server/Status.h"

namespace service::test {
namespace {

using Status = ServiceTest;

TEST_F(Status, TheReportCountsRoomsPlayersAndTraffic) {
    Peer& a = Connected("Ann");
    Peer& b = Connected("Bob");
    MakeRoom(a, {&b});
    std::int16_t id = a->Instantiate("Network/NetworkPlayer", {}, {}, {});
    ASSERT_TRUE(Pump([&] { return b->object(id) != nullptr; }));
    StatusReport s = server->status();
    EXPECT_EQ(s.rooms, 1U);
    EXPECT_EQ(s.players, 2U);
    EXPECT_EQ(s.connections, 2U);
    EXPECT_GT(s.messagesIn, 0U);
    EXPECT_GT(s.bytesOut, 0U);
    EXPECT_GT(s.rssBytes, 0U);

    // The same figures reach a client that asks.
    ASSERT_TRUE(b->RequestStatus());
    ASSERT_TRUE(Pump([&] { return b->lastStatus().has_value(); }));
    EXPECT_EQ(b->lastStatus()->rooms, 1U);
    EXPECT_EQ(b->lastStatus()->players, 2U);
}

TEST_F(Status, ProcessFiguresGoOnlyToHoldersOfTheToken) {
    // Anyone, before Hello, got the pid, CPU time and memory of the server.
    ServerOptions o;
    o.statusToken = "s3cret";
    StartServer(o);
    struct Case {
        std::string token;
        bool full;
    };
    // An empty token and a wrong one must give the same result; only the matching one brings the
    // pid and the memory figure.
    for (const Case& c : {Case{"", false}, Case{"guess", false}, Case{"s3cret", true}}) {
        ClientOptions co;
        co.statusOnly = true;
        co.statusToken = c.token;
        Peer& p = AddClient("asker", co);
        ASSERT_TRUE(p->Connect("127.0.0.1", server->port()));
        ASSERT_TRUE(Pump([&] { return p->lastStatus().has_value(); })) << c.token;
        const StatusReport& s = *p->lastStatus();
        EXPECT_EQ(s.pid != 0, c.full) << c.token;
        EXPECT_EQ(s.rssBytes != 0, c.full) << c.token;
        EXPECT_GT(s.uptimeSeconds, 0.0F) << "public figures for everyone";
    }
}

TEST(StatusText, PrometheusPageHasOneTypedSampleAFigure) {
    StatusReport s;
    s.rooms = 3;
    s.players = 12;
    s.messagesIn = 1000;
    s.rssBytes = 1 << 20;
    std::string page = FormatMetrics(s);
    std::istringstream lines(page);
    std::string line;
    int samples = 0;
    std::string lastType;
    while (std::getline(lines, line)) {
        if (line.starts_with("# TYPE ")) {
            // Skips the seven characters of "# TYPE " and reads up to the next space, so "# TYPE x
            // gauge" gives "x".
            lastType = line.substr(7, line.find(' ', 7) - 7);
            EXPECT_TRUE(line.ends_with(" gauge") || line.ends_with(" counter")) << line;
        } else if (!line.starts_with("# HELP ")) {
            ++samples;
            EXPECT_EQ(line.substr(0, line.find(' ')), lastType) << "sample under its TYPE";
        }
    }
    EXPECT_EQ(samples, 14);
    // The leading newline ties the match to the start of a line, so a HELP or TYPE line with the
    // same name cannot satisfy it.
    EXPECT_NE(page.find("\nrotorstorm_rooms 3\n"), std::string::npos);
    EXPECT_NE(page.find("\nrotorstorm_messages_in_total 1000\n"), std::string::npos);
    EXPECT_NE(FormatStatus(s).find("players: 12\n"), std::string::npos);
}

}  // namespace
}  // namespace service::test
