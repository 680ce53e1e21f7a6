// Two matches in one process: each world keeps its own match, singletons, clock and random
// stream, so two worlds stepped in turn play exactly what each would play alone, and nothing
// of one world shows in the other's registries or in what it draws.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_map>

#include "../objects/ObjectsHarness.h"
#include "engine/app/MediaSystem.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/platform/Window.h"
#include "engine/render/Render.h"
#include "engine/render/VirtualDisplay.h"
#include "game/ai/BotMatch.h"
#include "game/world/NetworkGame.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One bots-only match in a world of its own, set up as the program's --report run sets it up.
class MatchWorld {
public:
    // The match's callback only raises a flag, which Step reads; nothing is torn down from inside
    // the match.
    MatchWorld(engine::AssetDatabase& db, const char* map, GameMode mode, const char* modeName,
               std::uint64_t seed)
        : _match(world, Options(map, modeName, seed), [this] { _done = true; }) {
        // Both worlds of a test are served by the same database, so they share their asset source
        // while the rest of their state is meant to stay apart.
        db.Serve(world);
        loop.AddSystem(physics);
        loop.AddSystem(_match);
        // Game's static accessors act on the current world, so this scope has to cover the
        // selection, the initialisation and the scene load. It ends with the constructor, leaving
        // neither world current on its account.
        const engine::World::Scope scope(world);
        Game::selection() = {mode, "", 0, false};
        Game::Initialize(false);
        world.LoadScene(map);
        world.ProcessSceneLoads();
    }
    // The loop was given references to the match and the physics system, so both are taken out
    // before they are destroyed. The world is then cleared while loop, physics and match still
    // exist.
    ~MatchWorld() {
        loop.RemoveSystem(_match);
        loop.RemoveSystem(physics);
        world.Clear();
    }
    MatchWorld(const MatchWorld&) = delete;
    MatchWorld& operator=(const MatchWorld&) = delete;

    // One frame; false once the match has ended (or given up).
    bool Step() {
        // A finished match is neither counted nor stepped again. Otherwise up to 72000 calls run a
        // frame, and the next one returns false without stepping.
        if (_done || ++_frames > kMaxFrames) {
            return false;
        }
        loop.Step(1.0f / 60.0f);
        // The frame that ends the match already returns false, so a caller's loop stops without an
        // extra call.
        return !_done;
    }
    // The record without the one figure that depends on the machine.
    json Report() const {
        json r = json::parse(_match.Report());
        r.erase("wallSeconds");
        return r;
    }
    bool ok() const { return _match.ok(); }

    // The order of these members matters: loop, physics and the match are each built on the world,
    // so it is declared first and destroyed last.
    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world};

private:
    // At 1/60 s a frame this is 72000 frames, or 1200 s of simulated time.
    static constexpr int kMaxFrames = 60 * 1200;
    // Static because it runs while _match is being initialised and needs nothing from the object.
    // Map and seed make the file name, for example two-worlds-map_valley-1.json, so the two
    // matches of a test get separate paths, while a lone run and its paired run share one.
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

// Registers the component types and asset loaders before a test body loads a map. GoogleTest
// builds a new fixture for each test, so the database is shared by the worlds of one test but not
// between tests.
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

// The same mode is held twice: the enum goes to Game's selection and the name to the match
// options. The two must agree.
struct Setup {
    const char* map;
    GameMode mode;
    const char* modeName;
    std::uint64_t seed;
};
// The setups differ in map, mode and seed, so state leaking from one match into the other has a
// good chance of changing a report.
constexpr Setup kSolo{"map_valley", GameMode::Solo, "solo", 1};
constexpr Setup kTeam{"map_canyon", GameMode::Team, "team", 2};

// The report is taken before the local world is destroyed, and that world is gone when the
// function returns, so two baselines never exist side by side.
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

    // Both worlds exist before either takes its first step, so setting up the second is also part
    // of what must not disturb the first.
    auto solo = std::make_unique<MatchWorld>(db, kSolo.map, kSolo.mode, kSolo.modeName, kSolo.seed);
    auto team = std::make_unique<MatchWorld>(db, kTeam.map, kTeam.mode, kTeam.modeName, kTeam.seed);
    bool soloOn = true;
    bool teamOn = true;
    // The matches may differ in length. Once one has ended, its flag short-circuits the call and
    // only the other is stepped.
    while (soloOn || teamOn) {
        soloOn = soloOn && solo->Step();
        teamOn = teamOn && team->Step();
    }
    ASSERT_TRUE(solo->ok());
    ASSERT_TRUE(team->ok());
    // Comparing indented text rather than json objects lets a failure show the lines that differ.
    EXPECT_EQ(solo->Report().dump(2), soloAlone.dump(2));
    EXPECT_EQ(team->Report().dump(2), teamAlone.dump(2));
    // Guards against two equal but empty reports passing the comparison above.
    EXPECT_GT(soloAlone["participants"].size(), 1u) << "a match was played";
    EXPECT_EQ(teamAlone["teams"].size(), 2u);
}

// Which world's renderer drew each item of a world's last draw list (nullptr: none known).
std::vector<const engine::World*> DrawnWorlds(engine::World& drawn,
                                              std::initializer_list<engine::World*> worlds) {
    // A draw item is traced back through the address of its material. If renderers shared a
    // material, the last one entered would own it, so this relies on materials not being shared
    // between worlds.
    std::unordered_map<const engine::Material*, const engine::World*> owner;
    for (engine::World* w : worlds) {
        for (const engine::MeshRenderer* r : w->Ensure<engine::RenderScene>().renderers) {
            owner[&r->material()] = r->object().world();
        }
    }
    std::vector<const engine::World*> out;
    for (const engine::DrawItem& item : drawn.Ensure<engine::RenderList>().meshes) {
        const auto it = owner.find(item.material);
        // Unknown items are kept as nullptr, so the result has one entry for each draw item and
        // the caller can notice them.
        out.push_back(it != owner.end() ? it->second : nullptr);
    }
    return out;
}

TEST_F(TwoWorlds, RenderingOneOfTwoMatchWorldsDrawsNoneOfTheOthersObjects) {
    // The null device needs no window; the test looks only at the draw list and the counters.
    engine::Graphics::Initialize(engine::GraphicsDevice::Null);
    MatchWorld valley(db, kSolo.map, kSolo.mode, kSolo.modeName, kSolo.seed);
    MatchWorld canyon(db, kTeam.map, kTeam.mode, kTeam.modeName, kTeam.seed);
    for (int frame = 0; frame < 90; ++frame) {  // both fields filled with their helicopters
        ASSERT_TRUE(valley.Step());
        ASSERT_TRUE(canyon.Step());
    }
    // Without renderers in the canyon, drawing the valley would prove nothing about keeping them
    // out.
    ASSERT_FALSE(canyon.world.Ensure<engine::RenderScene>().renderers.empty());
    for (MatchWorld* shown : {&valley, &canyon}) {
        engine::World& other = shown == &valley ? canyon.world : valley.world;
        SCOPED_TRACE(shown == &valley ? "valley drawn" : "canyon drawn");
        {
            const engine::World::Scope scope(shown->world);
            engine::RenderWorld(shown->world);
        }
        const auto drawn = DrawnWorlds(shown->world, {&valley.world, &canyon.world});
        ASSERT_FALSE(drawn.empty()) << "the map's terrain, props and helicopters are drawn";
        int own = 0;
        for (const engine::World* w : drawn) {
            EXPECT_NE(w, &other) << "a renderer of the other world was drawn";
            // An item with no known owner passes the check above but is not counted here, so the
            // total below still catches it.
            own += w == &shown->world ? 1 : 0;
        }
        EXPECT_EQ(own, static_cast<int>(drawn.size())) << "every item is one of this world's";
        const auto& stats = engine::Graphics::stats();
        // Each listed item must end up either drawn or culled. Anything drawn from another list
        // would push the sum above the list's size.
        EXPECT_EQ(stats.meshesDrawn + stats.meshesCulled, static_cast<int>(drawn.size()))
            << "the frame drew from this list only";
        int cameras = 0;
        for (const engine::Camera* c : engine::Camera::all(shown->world)) {
            EXPECT_EQ(c->world(), &shown->world);
            // Inactive or disabled cameras may be listed but do not render, so they are left out
            // of the expected count.
            cameras += c->isActiveAndEnabled() ? 1 : 0;
        }
        EXPECT_EQ(stats.cameras, cameras) << "only this world's cameras rendered";
    }
}

// The same on the real device: the picture of one world is the same pixel for pixel whether
// or not the other world, with all its objects, is there.
TEST_F(TwoWorlds, OneOfTwoMatchWorldsLooksTheSameWithoutTheOther) {
    // Keeps Mesa's software driver loaded to the end (sanitizer builds' leak checker).
    static void* const driver =
        dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
    (void)driver;
    // Declared before the window so that it is destroyed after it, even when an assertion leaves
    // the test early.
    const engine::test::VirtualDisplay display;
    if (!display.ok()) {
        GTEST_SKIP() << "no X display and no Xvfb to start one";
    }
    // Held by pointers so that the canyon can be destroyed halfway through the test while the
    // valley lives on.
    auto valley =
        std::make_unique<MatchWorld>(db, kSolo.map, kSolo.mode, kSolo.modeName, kSolo.seed);
    auto canyon =
        std::make_unique<MatchWorld>(db, kTeam.map, kTeam.mode, kTeam.modeName, kTeam.seed);
    // All stepping happens before the first picture. The valley is not stepped between its two
    // captures, so its scene has no reason to change.
    for (int frame = 0; frame < 90; ++frame) {
        ASSERT_TRUE(valley->Step());
        ASSERT_TRUE(canyon->Step());
    }
    std::unique_ptr<engine::Window> window;
    std::shared_ptr<engine::Texture> withOther;
    std::shared_ptr<engine::Texture> alone;
    {
        const engine::World::Scope scope(valley->world);
        engine::WindowOptions o;
        o.width = 480;
        o.height = 270;
        o.vsync = false;
        o.resizable = false;
        // The window comes before the graphics device because OpenGL needs a context to work on.
        window = engine::Window::Open(o);
        ASSERT_TRUE(window) << "a window with OpenGL 3.3 core should open under Xvfb";
        ASSERT_TRUE(engine::Graphics::Initialize(engine::GraphicsDevice::OpenGL));
        engine::RenderWorld(valley->world);
        withOther = engine::Graphics::CaptureFrame();
    }
    {
        const engine::World::Scope scope(canyon->world);
        engine::RenderWorld(canyon->world);  // the other world drawn in between
    }
    // Destroyed while the device is still running, so the second valley picture is made with the
    // canyon's objects really gone.
    canyon.reset();
    {
        const engine::World::Scope scope(valley->world);
        engine::RenderWorld(valley->world);
        alone = engine::Graphics::CaptureFrame();
    }
    // The device is shut down before the window that carries its context. The captured pixels are
    // compared only afterwards, from the textures' own copies.
    engine::Graphics::Shutdown();
    window.reset();
    ASSERT_TRUE(withOther);
    ASSERT_TRUE(alone);
    const auto& a = withOther->pixels();
    const auto& b = alone->pixels();
    ASSERT_EQ(a.size(), b.size());
    std::size_t differing = 0;
    std::set<std::uint32_t> colours;
    // Pixels are four bytes each; the fourth is left out of the comparison. The bound i + 3 keeps
    // all four reads inside the buffer.
    for (std::size_t i = 0; i + 3 < a.size(); i += 4) {
        differing += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
        // Keeps the top five bits of each channel, so nearly equal shades mostly count as one
        // colour. For example, 255, 128, 0 becomes 31, 16, 0 and the key 32256.
        colours.insert((a[i] >> 3) << 10 | (a[i + 1] >> 3) << 5 | (a[i + 2] >> 3));
    }
    EXPECT_GT(colours.size(), 20u) << "the valley map is drawn, not a blank frame";
    EXPECT_EQ(differing, 0u) << "pixels that the other world changed";
    const fs::path dir(RS_TEST_OUTPUT_DIR);
    fs::create_directories(dir);
    EXPECT_TRUE(withOther->SavePng((dir / "two-worlds-valley.png").string()));
}

// Uses two small harness worlds instead of full matches, so the expected contents of each list are
// known exactly: one pilot in the first, a pilot and a bot in the second.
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
        // A registry shared by both worlds would hold three objects here.
        EXPECT_EQ(BaseObject::objects().size(), 1u);
        EXPECT_EQ(BaseObject::characters().size(), 1u);
        // The same static handle must name a different Game in each scope; the second block checks
        // it from the other side.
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
        // The bot belongs to B while A is current. Its own pilot is 195 m away; a search of A's
        // lists would return PilotA at 200 m instead.
        EXPECT_EQ(BaseObject::FindNearestEnemy(*botB, 1000.0f), inB);
    }
}

}  // namespace
}  // namespace game
