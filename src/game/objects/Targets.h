// The damageable objects that stand on the maps and are not characters: buildings (`Build`,
// which may belong to a team and decide the team match) and the endless run's obstacles
// (`Block`). Both belong to the master client online: only it applies their damage, and it
// streams their state to the others.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/core/Timer.h"
#include "game/net/Commands.h"
#include "game/net/NetworkData.h"
#include "game/objects/BaseObject.h"

namespace game {

class Character;

class Build : public BaseObject {
public:
    // --- template values ---
    std::int32_t teamId = 0;      // in the team match
    std::int32_t soloTeamId = 0;  // in every other mode
    // Parts shown only while the building stands (every renderer among each one and its
    // descendants).
    std::vector<engine::ObjectRef> affectedObjects;
    // Found on waking.
    engine::Ref<engine::ColliderComponent> collider;

    static void DescribeFields(engine::FieldTable& t);
    static void DescribeCommands(CommandTable& t);

    bool isBuild() const override { return true; }

    // A projectile of this client hit the building for `damageRate` (already the projectile's
    // rate for it): the damage goes to the master (offline it is applied here) and the local
    // player's hit marker shows it. Buildings count no hits.
    void ApplyBulletDamage(Character* shooter, float damageRate);
    // Applies damage on the master. Refused: a rate that is not finite or outside
    // (0, Character::kMaxDamageRate]; ignored once destroyed or when the match is over.
    void ApplyDamage(const std::string& damageOwnerId, float damageRate);
    // "Target Destroyed" for the player who destroyed it.
    void WriteKill();
    void Dead();

    // --- remote commands (each checks its sender) ---
    // From the client controlling the shooter named by damageOwnerId; run on the master only.
    void CmdApplyDamage(const CommandInfo& info, std::string damageOwnerId, float damageRate);
    // From the master only.
    void CmdWriteKill(const CommandInfo& info);

    // --- state stream ---
    BuildNetworkData GetNetworkData() const;
    // A record saying destroyed destroys the local copy; nothing brings it back.
    void ApplyNetworkData(const BuildNetworkData& data);
    void OnNetworkState(StateStream& stream) override;

    // Dark when destroyed, and the affected parts hidden.
    void UpdateBodyView() override;
    // A projectile of this client hit it: the projectile's rate, through ApplyBulletDamage.
    void OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) override;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Task WaitForUIReady();
    bool _removed = false;
};

class Block : public BaseObject {
public:
    // Seconds between contact tests, and before a destroyed block is removed.
    static constexpr float kContactInterval = 0.2f;
    static constexpr float kRemoveTime = 4.0f;
    // How far in front of the player a block it flew into explodes.
    static constexpr float kContactExplosionDistance = 3.0f;

    // --- template values ---
    bool applyDamage = true;  // damages the local player's character on contact
    float damageRate = 0.0f;  // damage dealt on contact (before durability)
    // Found on waking.
    engine::Ref<engine::ColliderComponent> collider;

    static void DescribeFields(engine::FieldTable& t);
    static void DescribeCommands(CommandTable& t);

    // A projectile of this client hit the block at `hitPoint` for `rate`: to the master
    // (offline applied here). No hit marker.
    void ApplyBulletDamage(Character* shooter, float rate, const engine::Vector3& hitPoint);
    // Applies damage on the master: the same limits as a building's, health clamped at 0.
    void ApplyDamage(const std::string& damageOwnerId, float rate, const engine::Vector3& hitPoint);
    // The contact test against the local player's body (run every kContactInterval by Update).
    // True when the block was flown into.
    bool TestContact();
    void Dead();

    void CmdApplyDamage(const CommandInfo& info, std::string damageOwnerId, float rate,
                        engine::Vector3 hitPoint);

    BuildNetworkData GetNetworkData() const;
    void ApplyNetworkData(const BuildNetworkData& data);
    void OnNetworkState(StateStream& stream) override;

    // The projectile's rate at the projectile's position, through ApplyBulletDamage.
    void OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) override;
    // Blocks never enter the registry.
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Timer _timer;
    bool _destroyed = false;
};

}  // namespace game
