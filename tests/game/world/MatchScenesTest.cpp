// The battle maps as matches: in each mode a map keeps the pads and bot points of that mode
// only, the player's character appears on the mode's first pad, every other bot point is
// handed to the bot roster, loot lies about up to the map's cap and the loot points are gone
// once the match has placed it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../objects/ObjectsHarness.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/objects/Item.h"
#include "game/world/BotSpawner.h"
#include "game/world/ItemSpawner.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"
#include "game/world/PlayerSpawner.h"

namespace game {
namespace {

using testing::Deref;

std::vector<int> Range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) {
        ids.push_back(id);
    }
    return ids;
}

std::vector<int> Join(std::vector<std::vector<int>> parts) {
    std::vector<int> ids;
    for (const auto& p : parts) {
        ids.insert(ids.end(), p.begin(), p.end());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The bot roster as the match sees it: which bot points it was asked to fill.
struct BotRoster : MatchPartners {
    std::vector<int> spawned;
    void SpawnBot(BotSpawner& spawner) override { spawned.push_back(spawner.id); }
};

class MatchScenesTest : public ::testing::Test {
protected:
    MatchScenesTest() {
        engine::RegisterPhysicsAssetLoaders(h.db);
        engine::RegisterNavigationComponents();  // the maps' bot roster names its agents
        h.world.Set<MatchPartners>(&roster);
    }
    ~MatchScenesTest() override {
        h.world.Set<MatchPartners>(nullptr);
        MapArea::active.Reset();
    }
    testing::ObjectsHarness h;
    BotRoster roster;
};

TEST_F(MatchScenesTest, EachModeKeepsItsPadsAndBotPointsAndPlacesThePlayerAndTheLoot) {
    struct Case {
        const char* scene;
        GameMode mode;
        std::vector<int> pads;
        std::vector<int> bots;
        int maxItems;
        float size;
    };
    const std::vector<int> red = {51, 52, 53, 56, 57};
    const std::vector<int> blue = {61, 62, 63, 66, 67};
    const std::vector<int> neutral = Range(41, 44);
    const Case cases[] = {
        {"map_valley", GameMode::Training, {21}, Join({{21}, Range(31, 34), red}), 70, 2500},
        {"map_valley", GameMode::Solo, Range(11, 18), Join({Range(11, 18), neutral}), 70, 2500},
        {"map_valley", GameMode::Team, Range(1, 8), Join({Range(1, 8), red, blue}), 70, 2500},
        {"map_canyon", GameMode::Solo, Range(11, 18), Join({Range(11, 18), neutral}), 80, 2800},
        {"map_canyon", GameMode::Team, Range(1, 8), Join({Range(1, 8), red, blue}), 80, 2800},
        {"map_islands", GameMode::Solo, Range(11, 18), Join({Range(11, 18), neutral}), 90, 3000},
        {"map_islands", GameMode::Team, Range(1, 8), Join({Range(1, 8), red, blue}), 90, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(static_cast<int>(c.mode)));
        roster.spawned.clear();
        Game::selection() = {c.mode, "test_heli", 0, false};
        Game::Initialize(false);
        h.world.LoadScene(c.scene);
        h.Frames(3);
        ASSERT_TRUE(h.db.errors().empty());

        PlayerSpawner::Sort();
        std::vector<int> pads;
        for (const auto& r : PlayerSpawner::spawners()) {
            pads.push_back(Deref(r.get()).id);
        }
        EXPECT_EQ(pads, c.pads);
        std::vector<int> bots;
        for (const auto& r : BotSpawner::spawners()) {
            bots.push_back(Deref(r.get()).id);
        }
        std::sort(bots.begin(), bots.end());
        EXPECT_EQ(bots, c.bots);
        // Every bot point of the mode gets its bot but the pad the player took.
        std::vector<int> wanted = c.bots;
        std::erase(wanted, c.pads.front());
        std::sort(roster.spawned.begin(), roster.spawned.end());
        EXPECT_EQ(roster.spawned, wanted);

        // The player's helicopter floats over the mode's first pad.
        Character& me = Deref(Character::active.get());
        const PlayerSpawner& first = Deref(PlayerSpawner::Find(c.pads.front()));
        EXPECT_LT(engine::Vector3::Distance(me.position(), first.position()), 0.01f);
        engine::RaycastHit hit;
        auto* physics = h.world.Get<engine::PhysicsSystem>();
        ASSERT_TRUE(physics->Raycast(engine::Ray(first.position(), {0, -1, 0}), 10.0f,
                                     CollisionMask::Eye, hit));
        EXPECT_NEAR(first.position().y - hit.point.y, 3.0f, 0.05f) << "3 m above the deck";

        // Loot up to the cap (a spawner that starts below it places its whole entry), the
        // pad's gun kit among it, and no loot point left.
        const NetworkGame& match = Deref(NetworkGame::active.get());
        EXPECT_EQ(match.maxItemCount, c.maxItems);
        EXPECT_GE(Item::items().size(), 3u);
        EXPECT_LE(static_cast<int>(Item::items().size()), c.maxItems + 2);
        bool gunNearPad = false;
        for (const auto& r : Item::items()) {
            const Item& item = Deref(r.get());
            gunNearPad = gunNearPad || (item.object().name() == "wpn_mg_m30" &&
                                        item.Distance(first.position()) < 10.0f);
        }
        EXPECT_TRUE(gunNearPad);
        EXPECT_EQ(h.world.FindObjectsOfType<ItemSpawner>().size(), 0u);
        EXPECT_FLOAT_EQ(Deref(MapArea::active.get()).size, c.size);
        EXPECT_TRUE(match.isGameStarting) << "the HUD scene made the match start";
    }
}

}  // namespace
}  // namespace game
