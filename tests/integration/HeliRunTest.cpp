// A whole HeliRun on the Endless Reach map, headless, in the program's own runtime: a test
// pilot keeps the helicopter on the route the generator lays ahead and shoots the blocks in
// front of it; once it has flown 3 km and passed three levels it takes hits until every heart
// is spent. The run ends with its score written as the high score, the route never holds more
// than a handful of pieces, and the same seed flies the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "engine/app/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/core/VectorXZ.h"
#include "game/data/DataPath.h"
#include "game/data/Profile.h"
#include "game/flight/CameraController.h"
#include "game/objects/Character.h"
#include "game/objects/Targets.h"
#include "game/world/LevelManager.h"
#include "game/world/Platform.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;

constexpr float kGoalDistance = 3000.0f;
constexpr int kGoalLevel = 3;
constexpr float kTurnRate = 90.0f;      // degrees per second
constexpr float kGunRange = 180.0f;     // blocks ahead within this are shot
constexpr float kShotInterval = 0.25f;  // one shot in this long
constexpr float kShotDamage = Character::kMaxDamageRate;

// What the run looked like at a whole simulated minute.
struct MinuteSample {
    long rssKb = 0;  // resident set size
    int level = 0;
    std::size_t piecesLaid = 0;
    int livePieces = 0;
};

struct RunRecord {
    float distance = 0.0f;
    int level = 0;
    int kills = 0;
    int score = 0;
    int hearts = -1;
    int maxLivePieces = 0;
    int deaths = 0;
    int continues = 0;
    std::vector<std::string> route;  // the pieces in the order they were laid, with positions
    std::map<int, MinuteSample> minutes;
};

// Flies the route: turns the nose (and the camera rig, when there is one) toward the active
// piece's exit, or the next piece's once near it, and shoots the blocks ahead. With the goals
// reached it stands in for the hits that end a life.
class TestPilot : public engine::Component {
public:
    RunRecord* record = nullptr;
    // Flies on without end: no hits taken on purpose, and a continue whenever the hearts run
    // out.
    bool endurance = false;

    void Update() override {
        LevelManager* run = LevelManager::active;
        PlatformCreator* route = PlatformCreator::active;
        Character* me = Character::active;
        if (run == nullptr || route == nullptr || record == nullptr) {
            return;
        }
        Note(*run, *route);
        if (me == nullptr || !me->isAlive()) {
            _aliveSince = -1.0f;
            if (endurance && run->isOver()) {
                ++record->continues;
                run->OnGameContinue();
            }
            return;
        }
        const float now = engine::Clock::time();
        if (_aliveSince < 0.0f) {
            _aliveSince = now;
        }
        if (endurance) {
            // flies on
        } else if (record->distance >= kGoalDistance && run->level >= kGoalLevel) {
            if (now - _aliveSince > 2.0f) {
                me->OnDamage(Character::kMaxDamageRate);
            }
            return;
        }
        Steer(*me, *route);
        Shoot(*me);
    }

private:
    void Note(const LevelManager& run, const PlatformCreator& route) {
        float done = 0.0f;
        for (int l = 0; l < run.level; ++l) {
            done += run.GetLevelData(l).length;
        }
        record->distance = done + run.traveledDistance;
        record->level = run.level;
        record->kills = run.kills;
        record->score = run.score;
        if (record->hearts >= 0 && run.hearts < record->hearts) {
            ++record->deaths;
        }
        record->hearts = run.hearts;
        const float now = engine::Clock::time();
        if (now - _lastNote < 0.5f) {
            return;
        }
        _lastNote = now;
        // Each piece once, by its place: no two pieces of a route share an entry.
        for (const Platform* p : route.world()->FindObjectsOfType<Platform>()) {
            const Vector3 at = p->transform().position();
            const std::string key = p->object().name() + "@" +
                                    std::to_string(static_cast<int>(at.x)) + "," +
                                    std::to_string(static_cast<int>(at.z));
            if (std::find(record->route.begin(), record->route.end(), key) == record->route.end()) {
                record->route.push_back(key);
            }
        }
        record->maxLivePieces = std::max(record->maxLivePieces, route.livePieceCount());
        const int minute = static_cast<int>(now / 60.0f);
        if (record->minutes.find(minute) == record->minutes.end()) {
            record->minutes[minute] = {ResidentKb(), run.level, record->route.size(),
                                       route.livePieceCount()};
        }
    }

    static long ResidentKb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                return std::stol(line.substr(6));
            }
        }
        return 0;
    }

    void Steer(Character& me, const PlatformCreator& route) {
        const Platform* active = route.activePlatform.get();
        const engine::SceneObject* exit = active != nullptr ? active->p2.get() : nullptr;
        if (exit == nullptr) {
            return;
        }
        Vector3 target = exit->transform().position();
        const Vector3 pos = me.transform().position();
        if (VectorXZ::Distance(pos, target) < 80.0f) {
            // On to the piece laid on this exit.
            for (const Platform* p : me.world()->FindObjectsOfType<Platform>()) {
                const engine::SceneObject* entry = p->p1.get();
                const engine::SceneObject* far = p->p2.get();
                if (entry != nullptr && far != nullptr &&
                    Vector3::Distance(entry->transform().position(), target) < 1.0f) {
                    target = far->transform().position();
                    break;
                }
            }
        }
        const Vector3 want = VectorXZ::Normalized(target - pos);
        const Vector3 have = VectorXZ::Normalized(me.transform().forward());
        const float angle = VectorXZ::SignedAngle(have, want);
        const float step = std::clamp(angle, -kTurnRate * engine::Clock::deltaTime(),
                                      kTurnRate * engine::Clock::deltaTime());
        const Vector3 e = me.transform().eulerAngles();
        me.transform().SetEulerAngles({0.0f, e.y + step, 0.0f});
        if (CameraController* rig = CameraController::active) {
            rig->SetEnabled(false);
            rig->transform().SetPosition(pos - want * 20.0f + Vector3::up() * 6.0f);
            rig->transform().SetForward(want);
        }
    }

    void Shoot(Character& me) {
        const float now = engine::Clock::time();
        if (now - _lastShot < kShotInterval) {
            return;
        }
        const Vector3 pos = me.transform().position();
        const Vector3 ahead = VectorXZ::Normalized(me.transform().forward());
        // Blocks keep out of the object registry; the world has them.
        for (Block* block : me.world()->FindObjectsOfType<Block>()) {
            if (!block->isAlive()) {
                continue;
            }
            const Vector3 to = block->position() - pos;
            if (VectorXZ::Magnitude(to) < kGunRange &&
                Vector3::Dot(VectorXZ::Normalized(to), ahead) > 0.8f) {
                block->ApplyBulletDamage(&me, kShotDamage, block->position());
                _lastShot = now;
                return;
            }
        }
    }

    float _aliveSince = -1.0f;
    float _lastNote = -10.0f;
    float _lastShot = -10.0f;
};

// One run of `seconds` at the fixed step, with this seed, its save files in `data`.
RunRecord Fly(std::uint64_t seed, const fs::path& data, float seconds, bool endurance = false) {
    RegisterGameComponents();
    DataPath::SetDataDirectoryOverride(data.string());
    // Start-up as the program makes it: the profile read once, held by the run's world.
    Profile profile;
    profile.Load();
    if (!profile.stats) {
        profile.stats = UserStats::Create();
    }

    RunRecord record;
    engine::RuntimeOptions options;
    options.app.headless = true;
    options.app.scene = "map_helirun";
    options.app.dt = 0.02f;
    options.app.frames = static_cast<int>(seconds / options.app.dt);
    options.platform.headless = true;
    engine::Runtime runtime(options);
    engine::World& world = runtime.app().world();
    world.Set<Profile>(&profile);
    // The match choice and the seed are the run's world's.
    Game::selection() = {GameMode::HeliRun, "heli_wasp", 0, false};
    Game::Initialize(false);
    engine::Random::Seed(seed);
    engine::SceneObject* pilot = world.CreateObject("TestPilot");
    world.KeepAcrossLoads(pilot);
    auto* flying = pilot->AddComponent<TestPilot>();
    flying->record = &record;
    flying->endurance = endurance;
    EXPECT_EQ(runtime.Run(), 0);
    DataPath::SetDataDirectoryOverride({});
    return record;
}

TEST(HeliRun, ARunFliesTheRoutePastThreeLevelsSpendsItsHeartsAndKeepsItsHighScore) {
    const fs::path data = fs::path(RS_TEST_OUTPUT_DIR) / "helirun" / "first";
    fs::remove_all(data);
    fs::create_directories(data);
    const RunRecord run = Fly(7, data, 700.0f);

    EXPECT_GE(run.distance, kGoalDistance);
    EXPECT_GE(run.level, kGoalLevel);
    EXPECT_EQ(run.hearts, 0);
    EXPECT_EQ(run.deaths, 3);
    EXPECT_GT(run.score, 0) << "blocks shot on the way";
    EXPECT_GE(run.route.size(), 8u);
    EXPECT_LE(run.maxLivePieces, 12) << "passed pieces go";

    {
        DataPath::SetDataDirectoryOverride(data.string());
        const std::unique_ptr<UserStats> stats = UserStats::Load();
        DataPath::SetDataDirectoryOverride({});
        ASSERT_TRUE(stats);
        ASSERT_TRUE(stats->highScore);
        EXPECT_EQ(stats->highScore->score, run.score);
        EXPECT_EQ(stats->highScore->level, run.level);
    }

    // The same seed lays the same route and ends with the same figures.
    const fs::path again = fs::path(RS_TEST_OUTPUT_DIR) / "helirun" / "again";
    fs::remove_all(again);
    fs::create_directories(again);
    const RunRecord twin = Fly(7, again, 700.0f);
    EXPECT_EQ(twin.route, run.route);
    EXPECT_EQ(twin.score, run.score);
    EXPECT_EQ(twin.level, run.level);
    EXPECT_FLOAT_EQ(twin.distance, run.distance);
}

// The route of the program run from the command line: what the dump shows of the pieces.
std::vector<std::string> ProgramRoute(const std::string& seed, const fs::path& data) {
    const rs_test::ProgramRun run = rs_test::Rotorstorm(
        "--headless --scene map_helirun --mode helirun --frames 1500 --dt 0.05 --dump-scene"
        " --seed " +
        seed + " --data-dir " + data.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> pieces;
    const auto dump = rs_test::SceneDump(run.output);
    if (!dump) {
        ADD_FAILURE() << "no scene dump";
        return pieces;
    }
    for (const auto& scene : (*dump)["scenes"]) {
        for (const auto& o : scene.value("objects", nlohmann::json::array())) {
            const std::string name = o.value("name", "");
            if (name.rfind("pf_", 0) == 0 && o.contains("position")) {
                pieces.push_back(name + "@" + o["position"].dump());
            }
        }
    }
    return pieces;
}

TEST(HeliRun, TheProgramLaysTheSameRouteForTheSameSeed) {
    const fs::path data = rs_test::WorkDir("helirun-seed");
    const std::vector<std::string> first = ProgramRoute("5", data);
    EXPECT_GE(first.size(), 4u) << "the route ahead of the start";
    EXPECT_EQ(ProgramRoute("5", data), first);
    EXPECT_NE(ProgramRoute("6", data), first);
}

// The run as the game draws it under the test's X display, early on: the sky above and the
// route's dark deck on the pale salt below. The picture stays in test-output/helirun/.
TEST(HeliRun, TheRunIsDrawnWithItsDeckOnTheSaltUnderTheSky) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    }
    const fs::path dir = fs::path(RS_TEST_OUTPUT_DIR) / "helirun";
    fs::create_directories(dir);
    const fs::path png = dir / "helirun_run.png";
    fs::remove(png);
    const rs_test::ProgramRun run = rs_test::Rotorstorm(
        "--scene map_helirun --mode helirun --frames 120 --seed 4 --no-vsync --width 1280"
        " --height 720 --screenshot " +
        png.string() + " --data-dir " + rs_test::WorkDir("helirun-look").string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto shot = engine::Texture::Load(png.string());
    ASSERT_FALSE(shot->isPlaceholder()) << png;
    int sky = 0;
    int skyRows = 0;
    int deck = 0;
    int low = 0;
    for (int y = 0; y < shot->height(); y += 2) {
        for (int x = 0; x < shot->width(); x += 2) {
            const engine::Color c = shot->GetPixel(x, y);
            // Rows count from the bottom.
            if (y > shot->height() * 5 / 6) {
                sky += c.b > c.r + 0.1f ? 1 : 0;
                ++skyRows;
            } else if (y < shot->height() / 2) {
                const float v = (c.r + c.g + c.b) / 3.0f;
                deck += v > 0.2f && v < 0.55f && c.b > c.r && c.g - c.r < 0.06f ? 1 : 0;
                ++low;
            }
        }
    }
    EXPECT_GT(sky, skyRows * 3 / 4) << "a blue sky on top";
    EXPECT_GT(deck, low / 50) << "the deck shows: " << deck << " of " << low;
}

// Half an hour of flight: the route lays and removes pieces all along, and the number alive at
// once stays small. The resident memory at 1, 10 and 30 minutes is printed for the record.
TEST(HeliRun, HalfAnHourOfRouteKeepsFewPiecesAlive) {
    const fs::path data = fs::path(RS_TEST_OUTPUT_DIR) / "helirun" / "long";
    fs::remove_all(data);
    fs::create_directories(data);
    const RunRecord run = Fly(11, data, 30.0f * 60.0f + 5.0f, true);
    EXPECT_GE(run.route.size(), 200u) << "the route never stalls for long";
    // Behind: the pieces within the removal distance (700 m) of the player, more where the
    // route folds on itself; ahead: up to the view distance (900 m) and one step of three more.
    // With 220 m the shortest piece, some twenty is the ceiling; a leak would pass it within
    // minutes.
    EXPECT_LE(run.maxLivePieces, 20);
    for (const int minute : {1, 10, 30}) {
        const auto it = run.minutes.find(minute);
        ASSERT_NE(it, run.minutes.end()) << minute;
        const MinuteSample& m = it->second;
        std::printf("HeliRun at %d min: RSS %ld kB, level %d, %zu pieces laid, %d alive\n", minute,
                    m.rssKb, m.level, m.piecesLaid, m.livePieces);
    }
    std::printf("HeliRun: at most %d pieces alive at once\n", run.maxLivePieces);
}

}  // namespace
}  // namespace game
