// Characters in a room: where their commands go, and which senders' commands are applied.
#include <gtest/gtest.h>

#include "ObjectsHarness.h"

namespace game {
namespace {

using engine::Vector3;
using testing::Deref;
using testing::ObjectsHarness;
using testing::RoomNetwork;

// This client is actor 1 ("u-1") and the master; actor 2 flies "p2".
class CharacterNetworkTest : public ::testing::Test {
protected:
    // Makes a character and gives it an owner before the first frame, so that its start already
    // sees who controls it. An owner of 0 makes it a room object, which the master controls.
    Character& Spawn(bool isPlayer, const std::string& id, std::int32_t owner) {
        engine::SceneObject& o = Deref(
            h.world.Instantiate(*h.characterTemplate, Vector3(), engine::Quaternion::identity(),
                                nullptr, Character::CreateData(isPlayer, id, id, 0, 0, 0)));
        Character& c = Deref(o.GetComponent<Character>());
        net.SetOwnerOf(c, owner);
        h.Frame();
        return c;
    }
    // The arguments in the order the command expects: shooter's id, rate, type as a 32-bit
    // integer, then two vectors. The types count as much as the order, since a mismatch stops the
    // command.
    static NetValues Hit(float rate, const std::string& owner) {
        return {owner, rate, static_cast<std::int32_t>(DamageType::Bullet), Vector3(),
                Vector3::up()};
    }
    ObjectsHarness h;
    // Declared after the harness because it is built on the harness's world; members are destroyed
    // in reverse, so it also goes first.
    RoomNetwork net{h.world};
};

TEST_F(CharacterNetworkTest, AHitIsSentToTheTargetsOwnerAndBotsBelongToTheMaster) {
    Character& me = Spawn(true, "u-1", 1);
    Character& other = Spawn(true, "p2", 2);
    Character& bot = Spawn(false, "bot1", 0);
    EXPECT_TRUE(me.isMine());
    EXPECT_FALSE(other.isMine());
    EXPECT_TRUE(bot.isLocalBot());
    EXPECT_EQ(other.player(), 2);
    // The bot has no owner of its own, so its controller is the master, here actor 1.
    EXPECT_EQ(bot.player(), 1);

    other.ApplyBulletDamage(&me, 12, DamageType::Bullet, Vector3(), Vector3::up());
    bot.ApplyBulletDamage(&me, 12, DamageType::Rocket, Vector3(), Vector3::up());
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[0].name, "CmdApplyDamage");
    EXPECT_EQ(net.sent[0].target.kind, CommandTarget::Kind::Player);
    EXPECT_EQ(net.sent[0].target.actorNumber, 2);
    EXPECT_EQ(std::get<std::string>(net.sent[0].args[0]), "u-1");
    EXPECT_EQ(std::get<std::int32_t>(net.sent[1].args[2]),
              static_cast<std::int32_t>(DamageType::Rocket));
    // The bot's damage takes the same route although the master is this very client.
    EXPECT_EQ(net.sent[1].target.actorNumber, 1);
    // Applied on the owner's client, not here.
    EXPECT_FLOAT_EQ(other.healthValue(), 0.0f);
    // The shooter's side counts a hit when it is sent, without waiting for the owner to apply it.
    EXPECT_EQ(me.stats.hits, 2);
}

// A sender must control the shooter it names. If no shooter is named, the sender must be the
// victim's own owner.
TEST_F(CharacterNetworkTest, DamageIsAppliedOnlyFromTheShootersOwner) {
    Character& me = Spawn(true, "u-1", 1);
    Spawn(true, "p2", 2);
    me.MakeFullHealth();
    struct Case {
        const char* what;
        std::int32_t sender;
        std::string owner;
        float healthAfter;
    };
    // The rows run against one character and the losses add up: 400, 388 after the first accepted
    // hit, 376 after the second. A changed order needs new expected values.
    const Case cases[] = {
        {"a third client claiming p2's shot", 3, "p2", 400},
        {"p2's shot from p2's client", 2, "p2", 388},
        {"an unknown shooter", 2, "nobody", 388},
        {"no shooter, not from my owner", 2, "", 388},
        {"no shooter, from my owner", 1, "", 376},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.Arrive(me, "CmdApplyDamage", c.sender, Hit(12, c.owner));
        EXPECT_FLOAT_EQ(me.healthValue(), c.healthAfter);
    }
    // Wrong argument types never run the command.
    net.Arrive(me, "CmdApplyDamage", 2, {std::string("p2"), std::string("12")});
    // Here the rate arrived as text and most arguments were absent; the value is still that of the
    // last row.
    EXPECT_FLOAT_EQ(me.healthValue(), 376.0f);
}

TEST_F(CharacterNetworkTest, ADeathOnTheOwnerIsAnnouncedAndKillsComeOnlyFromTheController) {
    Character& me = Spawn(true, "u-1", 1);
    Character& other = Spawn(true, "p2", 2);
    // Less than the 12 of the hit, so the owner's client sees its character die.
    me.SetHealthValue(5);
    net.Arrive(me, "CmdApplyDamage", 2, Hit(12, "p2"));
    EXPECT_TRUE(me.isDead());
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].name, "CmdWriteKill");
    // The owner tells everyone, since the killer's client is the one that has to count the kill.
    EXPECT_EQ(net.sent[0].target.kind, CommandTarget::Kind::All);
    EXPECT_EQ(std::get<std::string>(net.sent[0].args[0]), "p2");

    // p2's own client counts p2's kill; this one must not.
    net.Arrive(me, "CmdWriteKill", 1, {std::string("p2"), std::int32_t{1}});
    // The sender was the victim's rightful owner, so the record was valid; the count stays at 0
    // because p2 is not controlled here.
    EXPECT_EQ(other.stats.kills, 0);

    // A kill record about p2 from anyone but p2's client is ignored.
    other.Dead();
    net.Arrive(other, "CmdWriteKill", 3, {std::string("u-1"), std::int32_t{1}});
    EXPECT_EQ(me.stats.kills, 0);
    // Differs from the refused record only in its sender, which is now the client that controls
    // the victim.
    net.Arrive(other, "CmdWriteKill", 2, {std::string("u-1"), std::int32_t{1}});
    EXPECT_EQ(me.stats.kills, 1);
    // Sent again: the same death counts once.
    net.Arrive(other, "CmdWriteKill", 2, {std::string("u-1"), std::int32_t{1}});
    EXPECT_EQ(me.stats.kills, 1);
}

TEST_F(CharacterNetworkTest, OnlyTheMasterCreatesThePlayerCrate) {
    Character& me = Spawn(true, "u-1", 1);
    // Actor 2 does not own this character, so its request is dropped although this client is the
    // master.
    net.Arrive(me, "CmdCreateCrate", 2, {});
    EXPECT_TRUE(net.roomObjects.empty());
    net.Arrive(me, "CmdCreateCrate", 1, {});
    EXPECT_EQ(net.roomObjects, std::vector<std::string>{"Items/crate_player"});

    // With the mastership moved, even the character's own call must leave the room unchanged.
    net.master = 2;
    me.CreateCrate();
    EXPECT_EQ(net.roomObjects.size(), 1u) << "a client that is not master creates nothing";
}

TEST_F(CharacterNetworkTest, APlayerCharacterMadeByTheMasterGoesToItsPlayer) {
    // Owner 0 stands for a room object of the master. In the first frame the character finds the
    // actor with its player id and passes to it.
    Character& c = Spawn(true, "p2", 0);
    EXPECT_EQ(Deref(c.networkView()).ownerActor(), 2);
    EXPECT_FALSE(c.isMine());
    // A player who is not in the room leaves it with the master.
    Character& lost = Spawn(true, "gone", 0);
    EXPECT_TRUE(Deref(lost.networkView()).isRoomObject());
    EXPECT_TRUE(lost.isMine());
}

TEST_F(CharacterNetworkTest, TheStateStreamWritesOnTheControllerAndAppliesElsewhere) {
    Character& me = Spawn(true, "u-1", 1);
    me.SetHealthValue(57.9f);
    me.stats.kills = 40000;  // saturates on the wire
    StateStream out;
    // One method serves both directions: a character controlled here fills the stream, and one
    // controlled elsewhere reads from it.
    me.OnNetworkState(out);
    ASSERT_EQ(out.values().size(), 1u);
    const auto& sent = std::get<CharacterNetworkData>(out.values()[0]);
    // Health travels as a whole number with the fraction cut off, so 57.9 arrives as 57.
    EXPECT_EQ(sent.health, 57);
    // The largest signed 16-bit value. Without the limit 40000 would wrap round to -25536.
    EXPECT_EQ(sent.kills, 32767);

    Character& other = Spawn(true, "p2", 2);
    // Starts from a valid record and changes only the life and the deaths, the two fields checked
    // below.
    CharacterNetworkData dead = sent;
    dead.isAlive = false;
    dead.deaths = 3;
    StateStream in(NetValues{dead});
    other.OnNetworkState(in);
    EXPECT_TRUE(other.isDead());
    EXPECT_EQ(other.stats.deaths, 3);
    // A damaged stream applies nothing.
    StateStream broken(NetValues{std::string("junk")});
    other.OnNetworkState(broken);
    // The deaths and the life set by the good record must survive a stream whose value has the
    // wrong type.
    EXPECT_TRUE(other.isDead());
}

}  // namespace
}  // namespace game
