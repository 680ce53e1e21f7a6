// The settings file is checked as strictly as the command line, and a fault loses nothing.
#include <gtest/gtest.h>

#include "service/server/Config.h"

namespace service {
namespace {

// Rows are run through ParseServerConfig under the name "server.json". A row's error is a part of
// the message, not all of it: most rows begin at the JSON path, while the 300 row and the two that
// are not objects also pin the file name in front.
TEST(ServerConfig, SettingsAreCheckedAsTheCommandLineChecksThem) {
    struct Case {
        const char* text;
        const char* error;  // empty: accepted
    };
    const Case cases[] = {
        {R"({"maxPlayers": 255, "maxConnections": 4000, "peerTimeoutMs": 3000,
             "lobbyPeerTimeoutMs": 1000, "statusToken": "t", "metricsPort": 9100})",
         ""},
        {R"({"maxPlayers": 300})", "server.json: /maxPlayers: expected a number from 1 to 255"},
        {R"({"maxPlayers": 0})", "/maxPlayers: expected a number from 1 to 255"},
        {R"({"maxConnections": 100000})", "/maxConnections: expected a number from 1 to 4000"},
        {R"({"port": 70000})", "/port: expected a port number"},
        {R"({"maxRooms": -1})", "/maxRooms: expected a positive number"},
        {R"({"maxMessageBurst": 0.5})", "/maxMessageBurst: expected a number of at least 1"},
        {R"({"maxMessagesPerSecond": 0})", "/maxMessagesPerSecond: expected a positive number"},
        {R"({"peerTimeoutMs": "soon"})", "/peerTimeoutMs: expected a number from 1 to 600000"},
        {R"({"statusToken": 5})", "/statusToken: expected a string"},
        {R"({"workers": 0})", "/workers: expected a number from 1 to 64"},
        {R"({"colour": "red"})", "/colour: unknown setting"},
        {R"({"redis": "127.0.0.1:6379", "nodeId": "eu-1", "publicAddress": "198.51.100.7:5055"})",
         ""},
        {R"({"redis": "localhost"})", "/redis: expected HOST:PORT"},
        {R"({"publicAddress": 5055})", "/publicAddress: expected HOST:PORT"},
        {R"({"nodeId": "two words"})", "/nodeId: expected 1 to 32 letters"},
        {R"([1, 2])", "server.json: expected a JSON object"},
        {"{broken", "server.json: expected a JSON object"},
    };
    for (const Case& c : cases) {
        // A fresh config for each row, so a value accepted in one row cannot hide a failure in the
        // next.
        ServerConfig config;
        // No row sets maxPlayers to 7, so this marks a field the parser has not touched.
        config.options.maxPlayersPerRoom = 7;
        std::string error;
        bool ok = ParseServerConfig(c.text, "server.json", config, error);
        // Only acceptance is checked for these rows; whether the values land in the right fields
        // is left to the next test.
        if (*c.error == '\0') {
            EXPECT_TRUE(ok) << c.text << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " said: " << error;
        // The rows with maxPlayers 300 and 0 matter most here: a parser that stored the number
        // before it checked the range would leave 300 or 0 in place of 7.
        EXPECT_EQ(config.options.maxPlayersPerRoom, 7U) << "a refused file changes nothing";
    }
}

// The two timeouts get different numbers, 3000 and 1000, so a parser that crossed the two fields
// would fail.
TEST(ServerConfig, AcceptedSettingsReachTheOptions) {
    ServerConfig config;
    std::string error;
    ASSERT_TRUE(ParseServerConfig(R"({"maxPlayers": 255, "peerTimeoutMs": 3000,
        "lobbyPeerTimeoutMs": 1000, "statusToken": "t", "metricsPort": 9100,
        "maxStoredMegabytes": 64, "shutdownWaitMs": 800, "redis": "127.0.0.1:6390",
        "nodeId": "n1", "publicAddress": "127.0.0.1:5101"})",
                                  "server.json", config, error))
        << error;
    EXPECT_EQ(config.options.maxPlayersPerRoom, 255U);
    EXPECT_EQ(config.options.peerTimeoutMs, 3000U);
    EXPECT_EQ(config.options.lobbyPeerTimeoutMs, 1000U);
    EXPECT_EQ(config.options.statusToken, "t");
    // The file gives megabytes and the option holds bytes: 64 becomes 64 * 1024 * 1024 = 67108864.
    EXPECT_EQ(config.options.maxStoredBytes, 64U * 1024 * 1024);
    // The metrics port and the shutdown wait are fields of ServerConfig itself, while the settings
    // around them go into its options.
    EXPECT_EQ(config.metricsPort, 9100);
    EXPECT_EQ(config.shutdownWaitMs, 800U);
    EXPECT_EQ(config.options.redis, "127.0.0.1:6390");
    EXPECT_EQ(config.options.nodeId, "n1");
    EXPECT_EQ(config.options.publicAddress, "127.0.0.1:5101");
    // The JSON never names maxRooms, so it must still equal the value of a freshly built
    // ServerOptions.
    EXPECT_EQ(config.options.maxRooms, ServerOptions{}.maxRooms) << "unnamed keep their value";
}

}  // namespace
}  // namespace service
