// Command tables: derived types take their base's commands and may replace a handler, the
// decoder follows the handler's parameter types, and a component of another type is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "game/net/Commands.h"

namespace game {
namespace {

// Checks how command tables are built from a type's handlers and how an entry is run on a
// component. RegisterNetworked makes a type's table available in the global registry, Find looks
// it up by component type, and invoke passes the values to the handler and returns an empty string
// or the reason for a refusal. The turrets write each call to their log, which shows which handler
// really ran.
class Turret : public engine::Component {
public:
    std::vector<std::string> log;
    static void DescribeCommands(CommandTable& t) {
        t.Add("CmdAim", &Turret::CmdAim);
        t.Add("CmdFire", &Turret::CmdFire);
    }
    void CmdAim(const CommandInfo&, const engine::Vector3& forward) {
        log.push_back("aim " + std::to_string(forward.z));
    }
    virtual void CmdFire(const CommandInfo& info, std::int32_t rounds) {
        log.push_back("fire " + std::to_string(rounds) + " by " + info.sender.userId);
    }
};

// Takes its base's commands without a list of its own.
class HeavyTurret : public Turret {};

// Replaces one handler and adds one.
class FlakTurret : public Turret {
public:
    static void DescribeCommands(CommandTable& t) {
        // The base's commands go in first, so that the second Add of "CmdFire" replaces the base's
        // handler. The table ends up with three entries, not four.
        Turret::DescribeCommands(t);
        t.Add("CmdFire", &FlakTurret::CmdBurst);
        t.Add("CmdReload", &FlakTurret::CmdReload);
    }
    // Has another name than the handler it replaces: a command is found by the text given to Add,
    // not by the method's name.
    void CmdBurst(const CommandInfo&, std::int32_t rounds) {
        log.push_back("burst " + std::to_string(rounds));
    }
    void CmdReload(const CommandInfo&) { log.push_back("reload"); }
};

class Other : public engine::Component {};

TEST(CommandsTest, DerivedTypesTakeTheirBasesCommandsAndMayReplaceThem) {
    engine::ComponentRegistry components;
    RegisterNetworked<HeavyTurret>(components, "HeavyTurret");
    RegisterNetworked<FlakTurret>(components, "FlakTurret");
    RegisterNetworked<Other>(components, "Other");  // no commands: no table
    EXPECT_EQ(CommandRegistry::Global().Find(engine::ComponentType::Of<Other>()), nullptr);

    engine::ObjectRegistry registry;
    engine::SceneObject holder(registry, "turrets");
    auto* heavy = holder.AddComponent<HeavyTurret>();
    auto* flak = holder.AddComponent<FlakTurret>();
    CommandInfo info;
    info.sender.userId = "u-3";

    // Looked up by the component's own type: HeavyTurret has a table under its own type although
    // it declares no list.
    const CommandTable* heavyTable = CommandRegistry::Global().Find(heavy->type());
    const CommandTable* flakTable = CommandRegistry::Global().Find(flak->type());
    ASSERT_NE(heavyTable, nullptr);
    ASSERT_NE(flakTable, nullptr);
    EXPECT_EQ(heavyTable->entries().size(), 2u);
    EXPECT_EQ(flakTable->entries().size(), 3u);
    EXPECT_EQ(heavyTable->Find("CmdReload"), nullptr);

    // The value is an int32 because CmdFire's parameter is one; the entry's signature below names
    // the same type.
    const NetValues rounds = {std::int32_t{3}};
    EXPECT_EQ(heavyTable->Find("CmdFire")->invoke(*heavy, info, rounds), "");
    EXPECT_EQ(flakTable->Find("CmdFire")->invoke(*flak, info, rounds), "");
    EXPECT_EQ(flakTable->Find("CmdAim")->invoke(*flak, info, {{engine::Vector3(0, 0, 1)}}), "");
    EXPECT_EQ(flakTable->Find("CmdReload")->invoke(*flak, info, {}), "");
    EXPECT_EQ(heavy->log, std::vector<std::string>{"fire 3 by u-3"});
    // "CmdFire" was sent, yet the log says "burst", so the replacement ran. CmdAim is still the
    // base's handler, working on the derived object.
    EXPECT_EQ(flak->log, (std::vector<std::string>{"burst 3", "aim 1.000000", "reload"}));

    // The handler takes a const reference, but the signature names the plain value type.
    EXPECT_EQ(flakTable->Find("CmdAim")->signature, "(Vector3)");
    EXPECT_EQ(flakTable->Find("CmdFire")->signature, "(int32)");
    EXPECT_EQ(flakTable->Find("CmdReload")->signature, "()");
}

TEST(CommandsTest, AComponentOfAnotherTypeIsRefused) {
    engine::ComponentRegistry components;
    RegisterNetworked<FlakTurret>(components, "FlakTurret");
    engine::ObjectRegistry registry;
    engine::SceneObject holder(registry, "other");
    auto* other = holder.AddComponent<Other>();
    auto* turret = holder.AddComponent<Turret>();
    const CommandTable* table =
        CommandRegistry::Global().Find(engine::ComponentType::Of<FlakTurret>());
    ASSERT_NE(table, nullptr);
    // The refusal comes back as text, so the caller must look at the result to learn that no
    // handler ran.
    EXPECT_EQ(table->Find("CmdReload")->invoke(*other, {}, {}), "not a receiver of this command");
    // A base-type component is not a FlakTurret either.
    EXPECT_EQ(table->Find("CmdReload")->invoke(*turret, {}, {}), "not a receiver of this command");
    // The empty log proves that the refused call did not reach a handler.
    EXPECT_TRUE(turret->log.empty());
}

}  // namespace
}  // namespace game
