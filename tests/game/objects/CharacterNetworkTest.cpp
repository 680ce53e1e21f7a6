// Characters in a room: where their commands go, and which senders' commands are applied.
#include <gtest/gtest.h>

#include "ObjectsHarness.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::FakeNetwork;
using testing::ObjectsHarness;

// This client is actor 1 and the master; actor 2 flies "p2".
class CharacterNetworkTest : public ::testing::Test {
protected:
    CharacterNetworkTest() {
        h.world.Set<ObjectNetwork>(&net);
        Game::isOnline = true;
        net.actorsByUserId = {{"user-1", 1}, {"p2", 2}};
    }
    Character& Spawn(bool isPlayer, const std::string& id, int owner) {
        engine::SceneObject& o = Deref(
            h.world.Instantiate(*h.characterTemplate, Vector3(), engine::Quaternion::identity(),
                                nullptr, Character::CreateData(isPlayer, id, id, 0, 0, 0)));
        net.owners[&o] = owner;
        h.Frame();
        return Deref(o.GetComponent<Character>());
    }
    static DamageCommand Hit(float rate, const std::string& owner) {
        DamageCommand c;
        c.damageOwnerId = owner;
        c.damageRate = rate;
        c.damageType = DamageType::Bullet;
        return c;
    }
    ObjectsHarness h;
    FakeNetwork net;
};

TEST_F(CharacterNetworkTest, AHitIsSentToTheTargetsOwnerAndBotsBelongToTheMaster) {
    Character& me = Spawn(true, "user-1", 1);
    Character& other = Spawn(true, "p2", 2);
    Character& bot = Spawn(false, "bot1", 0);
    EXPECT_TRUE(me.isMine());
    EXPECT_FALSE(other.isMine());
    EXPECT_TRUE(bot.isLocalBot());

    other.ApplyBulletDamage(&me, 12, DamageType::Bullet, Vector3(), Vector3::up());
    bot.ApplyBulletDamage(&me, 12, DamageType::Bullet, Vector3(), Vector3::up());
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].name, "CmdApplyDamage");
    EXPECT_EQ(net.sent[0].actor, 2);
    EXPECT_EQ(net.sent[0].command.damageOwnerId, "user-1");
    EXPECT_EQ(net.sent[1].actor, 1);
    // Applied on the owner's client, not here.
    EXPECT_FLOAT_EQ(other.healthValue(), 0.0f);
    EXPECT_EQ(me.stats.hits, 2);
}

TEST_F(CharacterNetworkTest, DamageIsAppliedOnlyFromTheShootersOwner) {
    Character& me = Spawn(true, "user-1", 1);
    Spawn(true, "p2", 2);
    me.MakeFullHealth();
    struct Case {
        const char* what;
        int sender;
        std::string owner;
        float healthAfter;
    };
    const Case cases[] = {
        {"a third client claiming p2's shot", 3, "p2", 400},
        {"p2's shot from p2's client", 2, "p2", 388},
        {"an unknown shooter", 2, "nobody", 388},
        {"no shooter, not from my owner", 2, "", 388},
        {"no shooter, from my owner", 1, "", 376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        me.ReceiveApplyDamage(c.sender, Hit(12, c.owner));
        EXPECT_FLOAT_EQ(me.healthValue(), c.healthAfter);
    }
}

TEST_F(CharacterNetworkTest, ADeathOnTheOwnerIsAnnouncedAndKillsComeOnlyFromTheOwner) {
    Character& me = Spawn(true, "user-1", 1);
    Character& other = Spawn(true, "p2", 2);
    me.SetHealthValue(5);
    me.ReceiveApplyDamage(2, Hit(12, "p2"));
    EXPECT_TRUE(me.isDead());
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].name, "CmdWriteKill");
    EXPECT_EQ(net.sent[0].command.damageOwnerId, "p2");

    // p2's own client counts p2's kill; this one must not.
    me.ReceiveWriteKill(1, "p2", DamageType::Bullet);
    EXPECT_EQ(other.stats.kills, 0);

    // A kill record about p2 from anyone but p2's client is ignored.
    other.Dead();
    other.ReceiveWriteKill(3, "user-1", DamageType::Bullet);
    EXPECT_EQ(me.stats.kills, 0);
    other.ReceiveWriteKill(2, "user-1", DamageType::Bullet);
    EXPECT_EQ(me.stats.kills, 1);
}

TEST_F(CharacterNetworkTest, OnlyTheMasterCreatesThePlayerCrate) {
    Character& me = Spawn(true, "user-1", 1);
    me.ReceiveCreateCrate(2);
    EXPECT_TRUE(net.roomObjects.empty());
    me.ReceiveCreateCrate(1);
    EXPECT_EQ(net.roomObjects, std::vector<std::string>{"Items/crate_player"});

    net.master = 2;
    me.CmdCreateCrate();
    EXPECT_EQ(net.roomObjects.size(), 1u) << "a client that is not master creates nothing";
}

TEST_F(CharacterNetworkTest, APlayerCharacterMadeByTheMasterGoesToItsPlayer) {
    Character& c = Spawn(true, "p2", 0);
    EXPECT_EQ(net.OwnerOf(c.object()), 2);
    EXPECT_FALSE(c.isMine());
    // A player who is not in the room leaves it with the master.
    Character& lost = Spawn(true, "gone", 0);
    EXPECT_EQ(net.OwnerOf(lost.object()), 0);
    EXPECT_TRUE(lost.isMine());
}

}  // namespace
}  // namespace game
