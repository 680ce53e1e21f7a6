// The behaviour core on its own: a test bot that fires a burst whenever it sees its enemy and
// records each shot, so bursts, spread, lead and target choice can be read directly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "../objects/WeaponsHarness.h"
#include "engine/time/Time.h"
#include "game/ai/AIBase.h"
#include "game/ai/BotManager.h"
#include "game/aircraft/MatchClock.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

class RecordingAI : public AIBase {
public:
    struct Shot {
        float time;
        Vector3 point;
        int burst;
    };
    std::vector<Shot> shots;
    int bursts = 0;
    void OnAttackAction() override {
        if (BaseObject* e = enemy.get(); e != nullptr && isEnemySeen && !isFiring) {
            ++bursts;
            StartFire(*e);
        }
    }
    void OnFire(const Vector3& target) override {
        shots.push_back({engine::Clock::time(), target, bursts});
    }
};

class AIBaseTest : public ::testing::Test {
protected:
    AIBaseTest() {
        SceneObject& m = Deref(h.world.CreateObject("BotManager"));
        manager = m.AddComponent<BotManager>();
        manager->minFireCount = 3;
        manager->maxFireCount = 6;
        h.AddTeam(1);  // the bots' side: they never pick each other
    }
    // A bot of the test template at `at` with a recording behaviour and a weapon of `speed`.
    RecordingAI& Bot(Vector3 at, float bulletSpeed = 800.0f) {
        Character& c = Deref(h.Spawn(false, "bot", "Bot", 1, at));
        c.MakeFullHealth();
        auto& ai = Deref(c.object().AddComponent<RecordingAI>());
        ai.Initialize(nullptr);
        ai.data.viewDistance = 500.0f;
        ai.data.searchTime = 4.0f;
        auto& w = h.Mount(c, "Weapons/wpn_aa_twin23");
        w.bulletSpeed = bulletSpeed;
        ai.Initialize(nullptr);  // now it finds the weapon among its children
        return ai;
    }
    Character& Target(Vector3 at, const char* id = "u-1") {
        Character& c = Deref(h.Spawn(true, id, id, 0, at));
        c.MakeFullHealth();
        return c;
    }
    // The shots grouped by burst.
    static std::vector<std::vector<RecordingAI::Shot>> Bursts(
        const std::vector<RecordingAI::Shot>& shots) {
        std::map<int, std::vector<RecordingAI::Shot>> byBurst;
        for (const auto& s : shots) {
            byBurst[s.burst].push_back(s);
        }
        std::vector<std::vector<RecordingAI::Shot>> out;
        for (auto& [n, b] : byBurst) {
            out.push_back(std::move(b));
        }
        return out;
    }
    WeaponsHarness h;
    BotManager* manager = nullptr;
};

TEST_F(AIBaseTest, BurstsAreOfTheRostersSizesAndSpreadShotsByWholeUnits) {
    struct Case {
        float hitRate;
        std::set<int> offsets;  // whole-unit distances a shot may lie from the led point
    };
    const Case cases[] = {{0.4f, {0}}, {5.0f, {0, 1, 2, 3, 4}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.hitRate);
        manager->hitRate = k.hitRate;
        RecordingAI& ai = Bot({0, 0, 0});
        Character& still = Target({0, 10, 100});
        h.Run(20.0f);
        ASSERT_FALSE(ai.shots.empty());
        std::set<int> offsets;
        for (const auto& s : ai.shots) {
            const float d = Vector3::Distance(s.point, still.centerPosition());
            EXPECT_NEAR(d, std::round(d), 1e-3f);
            offsets.insert(static_cast<int>(std::lround(d)));
        }
        EXPECT_EQ(offsets, k.offsets) << "a still target is aimed at directly";
        std::set<std::size_t> sizes;
        const auto bursts = Bursts(ai.shots);
        ASSERT_GT(bursts.size(), 10u);
        for (const auto& b : bursts) {
            for (std::size_t i = 1; i < b.size(); ++i) {
                // Waits end on whole frames.
                EXPECT_NEAR(b[i].time - b[i - 1].time, AIBase::kShotInterval,
                            2.0f * h.loop.fixedDeltaTime() + 1e-3f);
            }
        }
        // The last burst may have been cut by the end of the run.
        for (std::size_t i = 0; i + 1 < bursts.size(); ++i) {
            sizes.insert(bursts[i].size());
        }
        EXPECT_EQ(sizes, (std::set<std::size_t>{3, 4, 5}));
        h.world.Destroy(&ai.object());
        h.world.Destroy(&still.object());
        Character::active.Reset();
        h.Frame();
    }
}

TEST_F(AIBaseTest, ABotThatDiesMidBurstFiresNoMoreOfIt) {
    manager->minFireCount = 20;
    manager->maxFireCount = 21;
    RecordingAI& ai = Bot({0, 0, 0});
    Target({0, 10, 100});
    for (int i = 0; i < 200 && ai.shots.size() < 2; ++i) {
        h.Frame();
    }
    ASSERT_EQ(ai.shots.size(), 2u);
    Deref(ai.owner()).SetAlive(false);
    h.Run(2.0f);
    EXPECT_EQ(ai.shots.size(), 2u);
    EXPECT_FALSE(ai.isFiring);
}

TEST_F(AIBaseTest, ShotsAreLedByTheTargetsObservedVelocity) {
    manager->hitRate = 0.4f;
    RecordingAI& ai = Bot({0, 0, 0});
    RecordingAI& noLead = Bot({0, 0, 10}, 0.0f);  // a projectile speed of 0: no lead
    Character& mover = Target({-100, 30, 200});
    const Vector3 velocity{40, 0, 0};
    for (int i = 0; i < 100; ++i) {
        mover.transform().SetPosition(mover.position() + velocity * h.loop.fixedDeltaTime());
        h.Frame();
    }
    ASSERT_EQ(ai.enemy.get(), &mover);
    const Vector3 c = mover.centerPosition();
    const Vector3 led = ai.GetFireTarget(mover);
    const Vector3 expected = c + velocity * (ai.Distance(c) / 800.0f);
    EXPECT_LT(Vector3::Distance(led, expected), 0.5f);
    EXPECT_GT(Vector3::Distance(led, c), 5.0f);
    EXPECT_EQ(noLead.GetFireTarget(mover), c);
}

TEST_F(AIBaseTest, OfTwoEnemiesInViewTheFirstRegisteredIsPicked) {
    RecordingAI& ai = Bot({0, 0, 0});
    Character& far = Target({0, 10, 300}, "u-1");
    Target({0, 10, 50}, "p2");
    h.Run(1.5f);
    EXPECT_EQ(ai.enemy.get(), &far);
    EXPECT_EQ(ai.action, AIAction::Attack);
}

// The match's clock as a test sets it.
class StartClock : public MatchClock {
public:
    bool started = false;
    float remainingTime() const override { return 10.0f; }
    bool isGameStarting() const override { return started; }
};

// Before the start and after the end the bots neither look for enemies nor shoot.
TEST_F(AIBaseTest, TheDecisionLoopRunsOnlyBetweenTheStartAndTheEnd) {
    const struct {
        bool started;
        bool completed;
        bool acts;
    } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
    StartClock clock;
    h.world.Set<MatchClock>(&clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "started " << c.started << " completed " << c.completed);
        clock.started = c.started;
        h.rules.completed = c.completed;
        RecordingAI& ai = Bot({0, 0, 0});
        Character& still = Target({0, 10, 100});
        h.Run(3.0f);
        EXPECT_EQ(ai.enemy.get() != nullptr, c.acts);
        EXPECT_EQ(!ai.shots.empty(), c.acts);
        h.world.Destroy(&ai.object());
        h.world.Destroy(&still.object());
        Character::active.Reset();
        h.Frame();
    }
    h.world.Set<MatchClock>(nullptr);
    h.rules.completed = false;
}

}  // namespace
}  // namespace game
