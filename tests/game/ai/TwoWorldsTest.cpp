// Two matches in one process: each world keeps its own match, singletons, clock and random
// stream, so two worlds stepped in turn play exactly what each would play alone, and nothing
// of one world shows in the other's registries.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "../objects/ObjectsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "game/ai/BotMatch.h"
#include "game/world/NetworkGame.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One bots-only match in a world of its own, set up as the program's --report run sets it up.
class MatchWorld {
public:
    MatchWorld(engine::AssetDatabase& db, const char* map, GameMode mode, const char* modeName,
               std::uint64_t seed)
        : _match(world, Options(map, modeName, seed), [this] { _done = true; }) {
        db.Serve(world);
        loop.AddSystem(physics);
        loop.AddSystem(_match);
        const engine::World::Scope scope(world);
        Game::selection() = {mode, "", 0, false};
        Game::Initialize(false);
        world.LoadScene(map);
        world.ProcessSceneLoads();
    }
    ~MatchWorld() {
        loop.RemoveSystem(_match);
        loop.RemoveSystem(physics);
        world.Clear();
    }
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    // One frame; false once the match has ended (or given up).
    bool Step() {
        if (_done || ++_frames > kMaxFrames) {
            return false;
        }
        loop.Step(1.0f / 60.0f);
        return !_done;
    }
    // The record without the one figure that depends on the machine.
    json Report() const {
        json r = json::parse(_match.Report());
        r.erase("wallSeconds");
        return r;
    }
    bool ok() const { return _match.ok(); }

    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world};

private:
    static constexpr int kMaxFrames = 60 * 1200;
    static BotMatchOptions Options(const char* map, const char* mode, std::uint64_t seed) {
        BotMatchOptions o;
        o.map = map;
        o.mode = mode;
        o.seed = seed;
        o.reportPath = (fs::path(RS_TEST_OUTPUT_DIR) /
                        ("two-worlds-" + std::string(map) + "-" + std::to_string(seed) + ".json"))
                           .string();
        fs::create_directories(fs::path(o.reportPath).parent_path());
        return o;
    }
    BotMatch _match;
    bool _done = false;
    int _frames = 0;
};

class TwoWorlds : public ::testing::Test {
protected:
    TwoWorlds() {
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterPhysicsComponents();
        engine::RegisterNavigationComponents();
        engine::RegisterMediaLoaders(db);
        engine::RegisterPhysicsAssetLoaders(db);
        engine::RegisterWidgetAssets(db);
        RegisterGameComponents();
    }
    engine::AssetDatabase db;
};

struct Setup {
    const char* map;
    GameMode mode;
    const char* modeName;
    std::uint64_t seed;
};
constexpr Setup kSolo{"map_valley", GameMode::Solo, "solo", 1};
constexpr Setup kTeam{"map_canyon", GameMode::Team, "team", 2};

json PlayAlone(engine::AssetDatabase& db, const Setup& s) {
    MatchWorld w(db, s.map, s.mode, s.modeName, s.seed);
    while (w.Step()) {
    }
    EXPECT_TRUE(w.ok()) << s.map;
    return w.Report();
}

TEST_F(TwoWorlds, TwoBotMatchesSteppedInTurnEachPlayWhatTheyPlayAlone) {
    const json soloAlone = PlayAlone(db, kSolo);
    const json teamAlone = PlayAlone(db, kTeam);

    auto solo = std::make_unique<MatchWorld>(db, kSolo.map, kSolo.mode, kSolo.modeName, kSolo.seed);
    auto team = std::make_unique<MatchWorld>(db, kTeam.map, kTeam.mode, kTeam.modeName, kTeam.seed);
    bool soloOn = true;
    bool teamOn = true;
    while (soloOn || teamOn) {
        soloOn = soloOn && solo->Step();
        teamOn = teamOn && team->Step();
    }
    ASSERT_TRUE(solo->ok());
    ASSERT_TRUE(team->ok());
    EXPECT_EQ(solo->Report().dump(2), soloAlone.dump(2));
    EXPECT_EQ(team->Report().dump(2), teamAlone.dump(2));
    EXPECT_GT(soloAlone["participants"].size(), 1u) << "a match was played";
    EXPECT_EQ(teamAlone["teams"].size(), 2u);
}

TEST(TwoWorldsRegistries, AWorldsListsAndSingletonsNeverShowAnotherWorldsObjects) {
    testing::ObjectsHarness a;
    Character* inA = nullptr;
    {
        const engine::World::Scope scope(a.world);
        inA = a.Spawn(true, "pa", "PilotA", 0, {0, 0, 0});
    }
    testing::ObjectsHarness b;
    Character* inB = nullptr;
    Character* botB = nullptr;
    {
        const engine::World::Scope scope(b.world);
        inB = b.Spawn(true, "pb", "PilotB", 0, {0, 0, 5});
        botB = b.Spawn(false, "bot", "Bot", 0, {0, 0, 200});
    }
    ASSERT_NE(inA, nullptr);
    ASSERT_NE(inB, nullptr);
    ASSERT_NE(botB, nullptr);
    {
        const engine::World::Scope scope(a.world);
        EXPECT_EQ(BaseObject::objects().size(), 1u);
        EXPECT_EQ(BaseObject::characters().size(), 1u);
        EXPECT_EQ(Game::active.get(), a.world.FindObjectOfType<Game>());
        EXPECT_EQ(BaseObject::FindNearestEnemy(*inA, 1000.0f), nullptr)
            << "world B's pilot stands 5 m away, but in another world";
    }
    {
        const engine::World::Scope scope(b.world);
        EXPECT_EQ(BaseObject::objects().size(), 2u);
        EXPECT_EQ(Game::active.get(), b.world.FindObjectOfType<Game>());
        EXPECT_NE(Game::active.get(), a.world.FindObjectOfType<Game>());
        EXPECT_EQ(Character::FindByPlayerId("pa"), nullptr);
    }
    // Whichever world is current, a bot looks for enemies in its own.
    {
        const engine::World::Scope scope(a.world);
        EXPECT_EQ(BaseObject::FindNearestEnemy(*botB, 1000.0f), inB);
    }
}

}  // namespace
}  // namespace game
