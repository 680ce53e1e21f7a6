// The bot characters that fight from the ground: the anti-aircraft gun (`AntiAircraft`) and the
// ground vehicle with a turret (`Vehicle`). Their bot behaviour comes from the AI (GroundBots),
// which gives them health, armour and their turret gun and mounts it. Their state stream adds
// the direction the gun's head faces to the character's record.
#pragma once

#include "engine/scene/Scene.h"
#include "game/objects/Character.h"
#include "game/objects/GroundBots.h"

namespace game {

class WeaponAntiAircraft;

// What both kinds share: the bot behaviour of their kind, their markers, damage smoke and the
// head direction in the stream.
class GroundUnit : public Character {
public:
    virtual GroundUnitKind kind() const = 0;
    // The turret gun: the character's weapon when it is one, else none.
    WeaponAntiAircraft* weapon() const;
    // The part that turns toward the target: the turret gun's head, else the body's own
    // descendant named "head" (the turret model's), else none.
    engine::Transform* head();

    void OnLoadBot(engine::SceneObject* spawner) override;
    void OnUIReady() override;
    // The character's record, then the head's forward direction (written by the owner).
    void OnNetworkState(StateStream& stream) override;
    void Update() override;
    // The body's own head (the turret model's) turns with the mounted gun's.
    void LateUpdate() override;

private:
    // The body's descendant named "head" outside any weapon, or none.
    engine::Transform* bodyHead();
    engine::ObjectRef _bodyHead;
};

class AntiAircraft : public GroundUnit {
public:
    GroundUnitKind kind() const override { return GroundUnitKind::Turret; }
};

class Vehicle : public GroundUnit {
public:
    // Where the bot behaviour mounts the weapon: the body's child "weaponMount", or none.
    engine::ObjectRef weaponMount;

    GroundUnitKind kind() const override { return GroundUnitKind::Vehicle; }
    void Awake() override;
};

}  // namespace game
