// A scripted fight in the headless match scene: two teams of pilots whose characters count
// their deaths and fall as wrecks like the aircraft do, a ground to fall on, hits through
// armour to the kill, a respawn, and the team counts and ranking at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ObjectsHarness.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;

class TestPilot : public Character {
public:
    void OnDead() override {
        stats.deaths += 1;
        StartRagdoll(transform().forward() * 20.0f);
    }
};

class FightTest : public ::testing::Test {
protected:
    FightTest() {
        engine::ComponentRegistry::Global().Add<TestPilot>("TestPilot");
        std::string text = testing::kTestCharacter;
        text.replace(text.find("\"Character\""), 11, "\"TestPilot\"");
        pilotTemplate = h.db.ParseTemplate(text, "tests/TestPilot.json");
        engine::SceneObject* ground = h.world.CreateObject("Ground");
        ground->SetActive(false);  // the collider takes its size when it becomes live
        ground->SetLayer(CollisionLayer::ObjCamBullet);
        ground->transform().SetPosition({0, -1, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {2000, 2, 2000};
        ground->SetActive(true);
        red = h.AddTeam(1, {0.86f, 0.2f, 0.18f, 1});
        blue = h.AddTeam(2, {0.18f, 0.47f, 0.92f, 1});
    }
    ~FightTest() override {
        if (pilotTemplate) {
            engine::SceneObject::DeleteDetached(pilotTemplate.release());
        }
    }
    TestPilot& Pilot(const std::string& id, int team, Vector3 position, float armor) {
        engine::SceneObject& o = Deref(
            h.world.Instantiate(*pilotTemplate, position, engine::Quaternion::identity(), nullptr,
                                Character::CreateData(true, id, "Pilot " + id, 0, 0, team)));
        h.Frame();
        auto& p = Deref(o.GetComponent<TestPilot>());
        p.MakeFullHealth();
        p.SetArmorValue(armor);
        return p;
    }
    ObjectsHarness h;
    std::unique_ptr<engine::SceneObject> pilotTemplate;
    std::shared_ptr<Team> red;
    std::shared_ptr<Team> blue;
};

TEST_F(FightTest, HitsThroughArmourKillTheWreckFallsAndTheRankingFollows) {
    h.MessageLine();
    TestPilot& me = Pilot("u-1", 1, {0, 30, 0}, 0);
    TestPilot& wing = Pilot("r2", 1, {20, 30, 0}, 0);
    TestPilot& p2 = Pilot("p2", 2, {0, 40, 300}, 100);
    TestPilot& p3 = Pilot("p3", 2, {30, 40, 300}, 0);
    auto* hq = Deref(h.world.CreateObject("HQ")).AddComponent<BaseObject>();
    hq->type = ObjectType::Build;
    hq->maxHealth = 2000;
    hq->MakeFullHealth();
    hq->SetAlive(true);
    hq->SetTeam(blue);
    blue->AddObject(*hq);
    ASSERT_EQ(Character::active.get(), &me);
    EXPECT_EQ(BaseObject::GetAliveCount(ObjectType::Heli, blue.get()), 2);

    // 12-point rounds on 400 health and 100 armour: 17 rounds lose 6 each to the armour
    // (its last 2 points absorb a full 6), then 25 more of 12: p2 goes down on the 42nd.
    int rounds = 0;
    while (p2.isAlive() && rounds < 100) {
        p2.ApplyBulletDamage(&me, 12, DamageType::Bullet, p2.centerPosition(), Vector3::back());
        ++rounds;
    }
    EXPECT_EQ(rounds, 42);
    EXPECT_EQ(me.stats.hits, 42);
    EXPECT_EQ(me.stats.kills, 1);
    EXPECT_EQ(p2.stats.deaths, 1);
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "Pilot p2 Destroyed");
    EXPECT_EQ(blue->GetAlivePlayerCount(), 1);
    EXPECT_EQ(blue->GetAliveObjectCount(), 1);

    // The wreck falls and comes to rest on the ground.
    const float startY = Deref(p2.root).transform().position().y;
    h.Run(4.0f);
    const float restY = Deref(p2.root).transform().position().y;
    EXPECT_LT(restY, startY - 20.0f);
    EXPECT_GT(restY, -1.0f);

    // p3 takes the wingman down with rockets, then me.
    while (wing.isAlive()) {
        wing.ApplyBulletDamage(&p3, 84, DamageType::Rocket, wing.centerPosition(), Vector3::up());
    }
    me.SetArmorValue(0);
    while (me.isAlive()) {
        me.ApplyBulletDamage(&p3, 84, DamageType::Rocket, me.centerPosition(), Vector3::up());
    }
    EXPECT_EQ(ObjectsHarness::ShownMessage(), "You Destroyed by Pilot p3");
    EXPECT_EQ(p3.stats.kills, 2);
    EXPECT_EQ(red->GetAlivePlayerCount(), 0);

    // p2 comes back (the respawn timer of an aircraft) and is whole; its statistics stay.
    p2.Respawn();
    EXPECT_TRUE(p2.isAlive());
    EXPECT_FLOAT_EQ(p2.healthPercent(), 100.0f);
    EXPECT_EQ(p2.stats.deaths, 1);
    EXPECT_EQ(blue->GetAlivePlayerCount(), 2);

    // Ranking of everyone: p3 (2 kills), me (1 kill, 42 hits), then wing and p2 on no kills
    // and no hits, the one with fewer deaths first... both died once: equal.
    std::vector<PlayerStats*> all = {&me.stats, &wing.stats, &p2.stats, &p3.stats};
    std::sort(all.begin(), all.end(),
              [](const PlayerStats* a, const PlayerStats* b) { return *a < *b; });
    EXPECT_EQ(all[0]->player.get(), &p3);
    EXPECT_EQ(all[1]->player.get(), &me);
    EXPECT_EQ(all[2]->CompareTo(*all[3]), 0);
    const auto blueRanked = blue->GetPlayersStats();
    ASSERT_EQ(blueRanked.size(), 2u);
    EXPECT_EQ(blueRanked[0]->player.get(), &p3);
}

}  // namespace
}  // namespace game
