// The lobby's choice of a room from the service's list, and the texts of a lost connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/menus/MainMenu.h"

namespace game {
namespace {

// Checks the lobby's decisions that need no connection: which listed room suits a game mode, what
// text a disconnect cause shows and which code a region has. Rooms are built as plain RoomInfo
// values carrying the properties "map" and "mode", then passed to FindRoom with KnownMap as its
// test for maps. The default arguments describe an open, visible room with free places on a known
// map, so a case spells out little more than what makes its room differ.
service::RoomInfo Room(std::string name, std::uint8_t mode, std::string map = "map_valley",
                       std::uint8_t players = 1, std::uint8_t max = 8, bool open = true,
                       bool visible = true) {
    service::RoomInfo r;
    r.name = std::move(name);
    r.isOpen = open;
    r.isVisible = visible;
    r.playerCount = players;
    r.maxPlayers = max;
    service::SetProperty(r.properties, "map", std::move(map));
    service::SetProperty(r.properties, "mode", mode);
    return r;
}

// Passed to FindRoom as its map test: a room whose map gets false here is skipped, as "far" on
// map_nowhere is below.
bool KnownMap(const std::string& map) {
    return map == "map_valley" || map == "map_canyon";
}

struct FindCase {
    const char* what;
    std::vector<service::RoomInfo> rooms;
    GameMode mode;
    const char* expected;  // nullptr: none
};

TEST(Matchmaking, FindRoomTakesTheFirstJoinableRoomOfTheModeInListOrder) {
    service::RoomInfo textMode = Room("text", 0);
    // Clearing drops the byte mode that Room set, so "mode" holds only a string: a value of the
    // wrong type must count as no match.
    textMode.properties.clear();
    service::SetProperty(textMode.properties, "map", std::string("map_valley"));
    service::SetProperty(textMode.properties, "mode", std::string("solo"));
    // Solo is the byte 200 and Team 201. In the third case four rooms fail for one reason each, so
    // "ok" is taken, and "later" would also do but stands behind it.
    const std::vector<FindCase> cases = {
        {"an empty list", {}, GameMode::Solo, nullptr},
        {"the only room", {Room("a", 200)}, GameMode::Solo, "a"},
        {"full, closed, invisible and Team skipped",
         {Room("full", 200, "map_valley", 8, 8), Room("closed", 200, "map_valley", 1, 8, false),
          Room("hidden", 200, "map_valley", 1, 8, true, false), Room("team", 201), Room("ok", 200),
          Room("later", 200)},
         GameMode::Solo,
         "ok"},
        {"Team matches 201 only", {Room("solo", 200), Room("team", 201)}, GameMode::Team, "team"},
        {"first wins, not the fullest",
         {Room("one", 200, "map_valley", 1), Room("seven", 200, "map_canyon", 7)},
         GameMode::Solo,
         "one"},
        {"a map this build lacks",
         {Room("far", 200, "map_nowhere"), Room("near", 200)},
         GameMode::Solo,
         "near"},
        {"a mode that is no byte", {textMode}, GameMode::Solo, nullptr},
        {"a room of size 0 counts as full",
         {Room("zero", 200, "map_valley", 0, 0)},
         GameMode::Solo,
         nullptr},
    };
    for (const FindCase& c : cases) {
        const service::RoomInfo* r = NetworkLobby::FindRoom(&c.rooms, c.mode, KnownMap);
        if (c.expected == nullptr) {
            EXPECT_EQ(r, nullptr) << c.what;
        } else {
            // Must be an ASSERT, since the next line reads through r.
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_EQ(r->name, c.expected) << c.what;
        }
    }
}

TEST(Matchmaking, NoListYetFindsNoRoom) {
    // A null list means none has arrived, which is a different input from the empty list above but
    // has the same answer.
    EXPECT_EQ(NetworkLobby::FindRoom(nullptr, GameMode::Solo, KnownMap), nullptr);
}

TEST(Matchmaking, EachDisconnectCauseHasItsText) {
    using C = service::DisconnectCause;
    const struct {
        C cause;
        const char* text;
    } cases[] = {
        {C::InvalidRegion, "Connection error!\nInvalid server region!\n(InvalidRegion)"},
        {C::MaxConcurrentUsers,
         "Connection error!\nServer is busy! After try again.\n(MaxConcurrentUsers)"},
        {C::Timeout, "Connection error!\nPlease check your internet connection!\n(Timeout)"},
        {C::ServerShutdown,
         "Connection error!\nPlease check your internet connection!\n(ServerShutdown)"},
        {C::VersionMismatch,
         "Connection error!\nPlease check your internet connection!\n(VersionMismatch)"},
        {C::ClientRequested, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkLobby::DisconnectText(c.cause), c.text);
    }
}

TEST(Matchmaking, RegionCodesFollowTheEnumeration) {
    EXPECT_EQ(RegionCode(ServerRegion::None), "none");
    EXPECT_EQ(RegionCode(ServerRegion::EU), "eu");
    EXPECT_EQ(RegionCode(ServerRegion::USW), "usw");
    EXPECT_EQ(RegionCode(ServerRegion::IN), "in");
    // A value outside the enumeration gets the code of None.
    EXPECT_EQ(RegionCode(static_cast<ServerRegion>(42)), "none");
}

}  // namespace
}  // namespace game
