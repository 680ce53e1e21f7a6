// The shipped weapons fired at buildings, blocks and a ground unit: projectiles deal their
// rate to the master's copy, and a turret mounted on the anti-aircraft gun is the head it
// streams.
#include <gtest/gtest.h>

#include "WeaponsHarness.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Targets.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::Deref;
using testing::WeaponsHarness;

class TargetsWeaponsTest : public ::testing::Test {
protected:
    TargetsWeaponsTest() { h.MakeCamera({0, 30, -80}, {0, 5, 60}); }
    template <class T>
    T& Place(const char* path, Vector3 at) {
        const SceneObject& tpl = Deref(h.db.LoadTemplate(path));
        SceneObject& o = Deref(h.world.Instantiate(tpl, at, engine::Quaternion::identity()));
        h.Frame();
        return Deref(o.GetComponent<T>());
    }
    // Flies until every projectile is gone (at most five seconds).
    void Fly() {
        for (int i = 0; i < 250 && !h.Bullets().empty(); ++i) {
            h.Frame();
        }
    }
    void Shoot(WeaponBase& w, const Vector3& target) {
        if (auto* heli = dynamic_cast<WeaponHeli*>(&w)) {
            heli->magazineAmmoCount = 1;
            heli->FireSingle(target);
        } else {
            Deref(dynamic_cast<WeaponAntiAircraft*>(&w)).Fire(target);
        }
        Fly();
    }
    WeaponsHarness h;
};

TEST_F(TargetsWeaponsTest, EachWeaponDealsItsRateToBuildingsAndBlocks) {
    struct Case {
        const char* path;
        bool player;  // else a bot of this client, paid by the bot rates
        float expected;
    };
    const Case cases[] = {
        {"Weapons/wpn_mg_m30", true, 12.0f},
        {"Weapons/wpn_rl_hydra", true, 84.0f},
        {"Weapons/wpn_aa_twin23", false, 5.0f},
        {"Weapons/wpn_ugv_rockets", false, 5.0f},
    };
    h.botRates.rate = 5.0f;
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        const float x = 60.0f * static_cast<float>(n++);
        Character& shooter = Deref(h.Spawn(k.player, k.player ? "u-1" : "bot-" + std::to_string(n),
                                           "Shooter", 0, {x, 20, 0}));
        shooter.DisableCollider(0.2f);
        WeaponBase& w = h.Mount(shooter, k.path);
        Build& b = Place<Build>("Targets/bld_hangar", {x, 0, 80});
        Block& blk = Place<Block>("Targets/blk_barrier", {x, 0, 40});
        blk.applyDamage = false;
        Shoot(w, b.centerPosition() + Vector3(0, 2, 0));
        EXPECT_FLOAT_EQ(b.healthValue(), 1200 - k.expected);
        Shoot(w, blk.centerPosition());
        EXPECT_FLOAT_EQ(blk.healthValue(), 180 - k.expected);
        EXPECT_EQ(shooter.stats.hits, 0) << "targets count no hits";
        // Only the local player's own projectiles test for hits: the next player's character
        // takes its place.
        h.world.Destroy(&shooter.object());
        h.Frame();
    }
}

TEST_F(TargetsWeaponsTest, TheMountedTurretGunIsTheHeadTheGunStreams) {
    auto make = [&](Vector3 at) -> AntiAircraft& {
        const SceneObject& tpl = Deref(h.db.LoadTemplate("Characters/aa_twin23"));
        SceneObject& o =
            Deref(h.world.Instantiate(tpl, at, engine::Quaternion::identity(), nullptr,
                                      Character::CreateData(false, "aa", "AA", 0, 0, 0)));
        h.Frame();
        return Deref(o.GetComponent<AntiAircraft>());
    };
    AntiAircraft& owner = make({});
    AntiAircraft& copy = make({30, 0, 0});
    EXPECT_EQ(owner.weapon(), nullptr);
    auto& gun = h.Mount<WeaponAntiAircraft>(owner, "Weapons/wpn_aa_twin23");
    h.Mount<WeaponAntiAircraft>(copy, "Weapons/wpn_aa_twin23");
    EXPECT_EQ(owner.weapon(), &gun);
    EXPECT_EQ(owner.head(), &Deref(gun.head).transform());
    for (int i = 0; i < 100; ++i) {
        gun.LookAt({200, 150, 40});
        h.Frame();
    }
    StateStream out;
    owner.OnNetworkState(out);
    StateStream in(out.TakeValues());
    copy.OnNetworkState(in);
    EXPECT_TRUE(in.ok());
    EXPECT_LT(Vector3::Angle(Deref(copy.head()).forward(), Deref(owner.head()).forward()), 0.1f);
    EXPECT_GT(Deref(copy.head()).forward().y, 0.2f) << "the gun looks up";
    // The turret model's head turns with the gun.
    engine::Transform& modelHead = Deref(Deref(owner.root).FindChild("head")).transform();
    EXPECT_NE(&modelHead, owner.head());
    EXPECT_LT(Vector3::Angle(modelHead.forward(), Deref(owner.head()).forward()), 0.1f);
}

}  // namespace
}  // namespace game
