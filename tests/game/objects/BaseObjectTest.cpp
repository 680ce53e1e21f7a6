// The registry of damageable objects, their vitals, relations and smoke by health.
#include <gtest/gtest.h>

#include <cmath>

#include "ObjectsHarness.h"
#include "game/objects/BaseObject.h"

namespace game {
namespace {

using testing::ObjectsHarness;

// Each test gets a fresh fixture, and with it a harness of its own. The registry under test is
// reached through static calls on BaseObject, so the exact list sizes and counts hold only because
// a test starts with nothing registered but what it makes itself.
class BaseObjectTest : public ::testing::Test {
protected:
    // Makes a living object with no character parts. The maximums are set before MakeFullHealth,
    // because the value is clamped to the maximum in force when it is set. SetAlive(true) makes
    // the object count in GetAliveCount and qualify as a nearest enemy.
    BaseObject* Plain(const std::string& name, float maxHealth = 100.0f, float maxArmor = 0.0f) {
        auto* o = h.world.CreateObject(name)->AddComponent<BaseObject>();
        o->maxHealth = maxHealth;
        o->maxArmor = maxArmor;
        o->MakeFullHealth();
        o->SetAlive(true);
        return o;
    }
    ObjectsHarness h;
};

// One row drives health and armour alike: both get the same maximum and the same input, and both
// must give the same two results.
struct ClampCase {
    const char* what;
    float max;
    bool percent;  // set through the percentage instead of the value
    float set;
    // The value after clamping, which may differ from what was set: 210 against a maximum of 200
    // is stored as 200.
    float stored;
    float percentRead;
};

// The rows share one object, so each must set up all it depends on. Half by percent: 50 % of 200
// is stored as 100 and reads back as 50. With a maximum of 0 the percentage has no valid quotient
// and must read 0.
TEST_F(BaseObjectTest, HealthAndArmourSettersClampAndAMaximumOfZeroReadsZero) {
    const ClampCase cases[] = {
        {"below zero", 200, false, -5, 0, 0},
        {"above the maximum", 200, false, 210, 200, 100},
        {"percent above 100", 200, true, 150, 200, 100},
        {"half by percent", 200, true, 50, 100, 50},
        {"maximum 0 by value", 0, false, 10, 0, 0},
        {"maximum 0 by percent", 0, true, 50, 0, 0},
    };
    BaseObject* o = Plain("Box");
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The maximums go first, since the setters clamp against them. With the 200 of an earlier
        // row still in place, the row "maximum 0 by value" would store 10.
        o->maxHealth = c.max;
        o->maxArmor = c.max;
        if (c.percent) {
            o->SetHealthPercent(c.set);
            o->SetArmorPercent(c.set);
        } else {
            o->SetHealthValue(c.set);
            o->SetArmorValue(c.set);
        }
        EXPECT_FLOAT_EQ(o->healthValue(), c.stored);
        EXPECT_FLOAT_EQ(o->armorValue(), c.stored);
        EXPECT_FLOAT_EQ(o->healthPercent(), c.percentRead);
        EXPECT_FLOAT_EQ(o->armorPercent(), c.percentRead);
    }
    // No armour to hold still reads as "below full", so armour pickups are not refused.
    o->maxArmor = 0;
    // A NaN would fail here as well, because comparisons with NaN are false; the check after it
    // tells that cause apart from a percentage that is merely too high.
    EXPECT_LT(o->armorPercent(), 100.0f);
    EXPECT_FALSE(std::isnan(o->armorPercent()));
}

// The lists keep the order of registration, box before pilot. The counts can be narrowed by type,
// by team or by both, and a null team is a filter of its own, not a wildcard.
TEST_F(BaseObjectTest, RegistryListsByKindAndCountsTheLiving) {
    auto red = h.AddTeam(1);
    BaseObject* box = Plain("Box");
    box->type = ObjectType::Target;
    // The team has to exist before the spawn: a character whose team number matches no team stays
    // without one, and the counts by team would change.
    Character* heli = h.Spawn(true, "p1", "Pilot", 1);
    ASSERT_NE(heli, nullptr);

    ASSERT_EQ(BaseObject::objects().size(), 2u);
    EXPECT_EQ(BaseObject::objects()[0].get(), box);
    EXPECT_EQ(BaseObject::objects()[1].get(), heli);
    ASSERT_EQ(BaseObject::characters().size(), 1u);
    EXPECT_EQ(BaseObject::characters()[0].get(), heli);
    EXPECT_TRUE(BaseObject::builds().empty());

    EXPECT_EQ(BaseObject::GetAliveCount(), 2);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Heli), 1);
    EXPECT_EQ(BaseObject::GetAliveCount(red.get()), 1);
    // No team counts the alive objects without one.
    EXPECT_EQ(BaseObject::GetAliveCount(nullptr), 1);
    // The one living helicopter belongs to red, so asking for helicopters without a team finds
    // none, although a teamless object is alive.
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Heli, nullptr), 0);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Heli, red.get()), 1);

    // The dead stay registered; the counts skip them.
    box->SetAlive(false);
    EXPECT_EQ(BaseObject::objects().size(), 2u);
    EXPECT_EQ(BaseObject::GetAliveCount(), 1);
    // The box was the one object without a team. With it dead the teamless count drops from 1 to
    // 0, and the pilot is the 1 that remains in total.
    EXPECT_EQ(BaseObject::GetAliveCount(nullptr), 0);
}

TEST_F(BaseObjectTest, DestructionLeavesRegistryAndTeam) {
    auto red = h.AddTeam(1);
    // Starts from an empty list, so that the sizes checked below speak of the box alone.
    red->objects.clear();
    BaseObject* box = Plain("Box");
    box->type = ObjectType::Build;
    box->SetTeam(red);
    // The membership has two sides: the box points at its team and the team lists the box. After
    // both calls the box must be listed exactly once.
    red->AddObject(*box);
    ASSERT_EQ(red->objects.size(), 1u);

    h.world.Destroy(&box->object());
    // The lists are read after a frame, once the world has carried out the destruction.
    h.Frame();
    EXPECT_TRUE(BaseObject::objects().empty());
    EXPECT_TRUE(red->objects.empty());
}

TEST_F(BaseObjectTest, ObjectsWakingOutsideAMatchAreNeverRegistered) {
    // Must be off before the object is made, because the flag matters when the component wakes. It
    // is static, so the test switches it back on at the end.
    Game::initialized() = false;
    Plain("Preview");
    EXPECT_TRUE(BaseObject::objects().empty());
    Game::initialized() = true;
}

TEST_F(BaseObjectTest, InitializeEmptiesEveryListEvenWithObjectsStillAlive) {
    Plain("Box");
    h.Spawn(false, "bot1", "Bot");
    ASSERT_EQ(BaseObject::objects().size(), 2u);
    // Nothing has been destroyed at this point, so the lists are emptied by the call itself. The
    // bot matters here: it gives the list of characters an entry to lose.
    Game::Initialize(true);
    EXPECT_TRUE(BaseObject::objects().empty());
    EXPECT_TRUE(BaseObject::characters().empty());
    EXPECT_TRUE(BaseObject::builds().empty());
}

TEST_F(BaseObjectTest, ObjectGoneAfterTheMatchControllerReadsAsMissing) {
    BaseObject* box = Plain("Box");
    // The controller goes first (as at a scene teardown): the object does not leave the list,
    // but the handle it left there reads as missing.
    Game* game = Game::active;
    ASSERT_NE(game, nullptr);
    h.world.Destroy(&game->object());
    // A frame of its own for each destruction fixes the order: the controller is gone before the
    // box starts to go.
    h.Frame();
    h.world.Destroy(&box->object());
    h.Frame();
    ASSERT_EQ(BaseObject::objects().size(), 1u);
    // Code that walks the list has to expect such empty handles. GetAliveCount does, and passes
    // over this one.
    EXPECT_EQ(BaseObject::objects()[0].get(), nullptr);
    EXPECT_EQ(BaseObject::GetAliveCount(), 0);
}

// Two objects without a team share the same null team, yet that must not make them friends. The
// mixed pair is tested in both directions, since either side may be the one that has no team.
TEST_F(BaseObjectTest, FriendsShareATeamAndTeamlessObjectsAreEveryonesEnemy) {
    auto red = h.AddTeam(1);
    auto blue = h.AddTeam(2, engine::Color::blue());
    BaseObject* r1 = Plain("r1");
    BaseObject* r2 = Plain("r2");
    BaseObject* b1 = Plain("b1");
    BaseObject* n1 = Plain("n1");
    BaseObject* n2 = Plain("n2");
    r1->SetTeam(red);
    r2->SetTeam(red);
    b1->SetTeam(blue);
    struct Case {
        BaseObject* a;
        BaseObject* b;
        bool friends;
        bool enemies;
    };
    const Case cases[] = {
        {r1, r2, true, false}, {r1, b1, false, true}, {n1, n2, false, true},
        {r1, n1, false, true}, {n1, r1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a->object().name() + " / " + c.b->object().name());
        EXPECT_EQ(c.a->IsFriend(*c.b), c.friends);
        EXPECT_EQ(c.a->IsEnemy(*c.b), c.enemies);
    }
    // On the HUD: a team's colour, else the colour of those without a team.
    EXPECT_EQ(b1->GetUIColor(), blue->color);
    EXPECT_EQ(n1->GetUIColor(), h.rules.botPlayerColor());
}

TEST_F(BaseObjectTest, SmokeBelowThirtyPercentGoesAtThirty) {
    // With a maximum of 1000 one point is 0.1 %, which lets the test step just below the
    // threshold: 300 is 30 %, 299 is 29.9 %.
    BaseObject* o = Plain("Tower", 1000.0f);
    o->smokeEffect = engine::ObjectRef(h.db.LoadTemplate("Effects/fx_smoke_building"));
    ASSERT_NE(o->smokeEffect.get(), nullptr);

    o->SetHealthValue(300.0f);  // exactly 30 %
    o->UpdateSmokeEffect();
    EXPECT_EQ(o->smoke(), nullptr);

    o->SetHealthValue(299.0f);  // 29.9 %
    o->UpdateSmokeEffect();
    // Kept to prove that the second update leaves the same plume in place instead of making
    // another.
    engine::SceneObject* smoke = o->smoke();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->parent(), &o->object());
    o->UpdateSmokeEffect();
    EXPECT_EQ(o->smoke(), smoke) << "one smoke at a time";

    o->SetHealthValue(300.0f);
    o->UpdateSmokeEffect();
    // The object lets go of its smoke at once, while the plume itself lives on for a moment. That
    // is why a handle to the plume is taken for the check after the wait.
    EXPECT_EQ(o->smoke(), nullptr);
    // The old plume stops emitting and goes a second later.
    engine::ObjectRef old(smoke);
    h.Run(1.2f);
    EXPECT_EQ(old.get(), nullptr);
}

// Each object nearer than the expected one is ruled out for a different reason: the mate at 5 m by
// its team, nearDead at 10 m by being dead. The object far, at 80 m, qualifies but is further
// away.
TEST_F(BaseObjectTest, NearestEnemyIsTheClosestLivingObjectOfAnotherSide) {
    auto red = h.AddTeam(1);
    BaseObject* me = Plain("me");
    me->SetTeam(red);
    BaseObject* mate = Plain("mate");
    mate->SetTeam(red);
    mate->transform().SetPosition({5, 0, 0});
    BaseObject* far = Plain("far");
    far->transform().SetPosition({0, 0, 80});
    BaseObject* nearDead = Plain("nearDead");
    nearDead->transform().SetPosition({10, 0, 0});
    nearDead->SetAlive(false);
    BaseObject* nearAlive = Plain("nearAlive");
    // Height does not count: the distance is on the ground plane.
    nearAlive->transform().SetPosition({20, 300, 0});

    // On the ground nearAlive is 20 m away. Measured in space it would be about 301 m, and far
    // with its 80 m would win.
    EXPECT_EQ(BaseObject::FindNearestEnemy(*me, 1000.0f), nearAlive);
    // Within 15 m there are only the mate and the dead object, so the answer is null and callers
    // must be ready for it.
    EXPECT_EQ(BaseObject::FindNearestEnemy(*me, 15.0f), nullptr);
}

}  // namespace
}  // namespace game
