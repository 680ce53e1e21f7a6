// The objects harness with what the weapon tests add: a ground of soil that projectiles hit,
// an ammunition supply on a character, weapons made from the game's templates and mounted on
// a character, and a count of the projectiles in flight.
#pragma once

#include <map>

#include "ObjectsHarness.h"
#include "game/effects/PhysicsObject.h"
#include "game/objects/AmmoType.h"
#include "game/objects/BotDamageRates.h"
#include "game/objects/Bullet.h"
#include "game/objects/Weapon.h"

namespace game::testing {

// The rounds a character carries, as its inventory would hold them.
class TestAmmo : public engine::Component, public AmmoSupply {
public:
    std::map<AmmoType, std::int32_t> rounds;
    std::int32_t AmmoCount(AmmoType type) const override {
        auto it = rounds.find(type);
        return it != rounds.end() ? it->second : 0;
    }
    void TakeAmmo(AmmoType type, std::int32_t count) override {
        if (count > 0) {
            rounds[type] -= count;
        }
    }
};

// Bot damage by target, as the bot roster would give it.
class FixedBotRates : public BotDamageRates {
public:
    float rate = 0.0f;
    float GetDamageRate(const BaseObject&) const override { return rate; }
};

class WeaponsHarness : public ObjectsHarness {
public:
    WeaponsHarness() {
        engine::SceneObject* ground = world.CreateObject("Ground");
        ground->SetActive(false);
        ground->transform().SetPosition({0, -1, 0});
        ground->AddComponent<engine::BoxCollider>()->size = {4000, 2, 4000};
        ground->AddComponent<PhysicsObject>()->type = ElementType::Soil;
        ground->SetActive(true);
        world.Set<BotDamageRates>(&botRates);
    }

    // The weapon template at `path` mounted on the character, its owner set and selected.
    template <class W = WeaponBase>
    W& Mount(Character& c, const std::string& path) {
        const engine::SceneObject* tpl = db.LoadTemplate(path);
        EXPECT_NE(tpl, nullptr) << path;
        engine::Transform* parent =
            c.root.get() != nullptr ? &c.root.get()->transform() : &c.transform();
        engine::SceneObject& o = Deref(world.Instantiate(Deref(tpl), parent));
        auto& w = Deref(dynamic_cast<W*>(o.GetComponent<WeaponBase>()));
        w.SetParent(parent);
        c.SetWeapon(&w);
        return w;
    }

    TestAmmo& Ammo(Character& c) {
        auto* a = c.GetComponent<TestAmmo>();
        return a != nullptr ? *a : Deref(c.object().AddComponent<TestAmmo>());
    }

    std::vector<Bullet*> Bullets() const { return world.FindObjectsOfType<Bullet>(); }

    FixedBotRates botRates;
};

}  // namespace game::testing
