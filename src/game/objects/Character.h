// The damageable object that fights: every player helicopter and every bot. Identity (player
// id and name, player or bot, local or remote), creation data, body parts, the start-up
// sequence with its hooks, the damage path (computed on the shooter's client, applied on the
// owner's), armour absorption, death, kill attribution and its messages, respawn, the wreck,
// the remote commands and the state stream.
//
// Offline a command runs at once on this copy; online it is sent by name through the
// object's network view and runs on the receiving clients, each handler checking that the
// sender the service reports may send it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/flight/SpeedController.h"
#include "game/net/Commands.h"
#include "game/net/NetworkData.h"
#include "game/objects/BaseObject.h"
#include "game/objects/PlayerStats.h"

namespace game {

class BotBehaviour;
class Item;
class PivotObject;
class TransformView;
class WeaponBase;
enum class Pivot : std::int32_t;

// The arguments of CmdApplyDamage.
struct DamageCommand {
    std::string damageOwnerId;
    float damageRate = 0.0f;
    DamageType damageType = DamageType::None;
    engine::Vector3 localHitPoint;
    engine::Vector3 localHitNormal;
};

class Character : public BaseObject {
public:
    // The local player's character; set once in the start sequence.
    static inline engine::Active<Character> active;

    // The largest damage one hit can carry: the heaviest rocket (100) and the heaviest block
    // (100). CmdApplyDamage refuses anything above it.
    static constexpr float kMaxDamageRate = 100.0f;
    // Seconds before a dead body that cannot come back is hidden.
    static constexpr float kHideDeadBodyTime = 30.0f;
    // Within this distance of the camera a dying character leaves world-space smoke.
    static constexpr float kDeathSmokeDistance = 750.0f;

    // --- template values ---
    std::vector<engine::Ref<engine::MeshRenderer>> bodies;
    std::vector<engine::Asset<engine::Texture>> skins;
    SpeedController sch;  // horizontal speed
    SpeedController scv;  // vertical speed

    // --- run-time state ---
    PlayerStats stats;
    std::string playerId;
    std::string playerName;
    bool isPlayer = false;
    bool isLocalPlayer = false;
    engine::Ref<engine::SoundSource> audio;
    engine::Ref<engine::Animator> animator;  // the body's animation, if any
    engine::Ref<engine::CharacterControllerComponent> controller;
    engine::Ref<TransformView> transformView;  // the motion every client sees
    engine::ObjectRef root;
    engine::Ref<engine::ColliderComponent> rootCollider;
    engine::Ref<engine::RigidbodyComponent> rootRigidbody;
    // Every mounting point among the character's descendants, collected on waking.
    std::vector<engine::Ref<PivotObject>> pivots;

    static void DescribeFields(engine::FieldTable& t);
    // The remote commands, by their names on the wire. A type derived from Character registers
    // a table of its own (calling this first) so that its objects hear them too.
    static void DescribeCommands(CommandTable& t);

    // --- look-ups and creation data ---
    static Character* FindByViewId(int viewId);
    static Character* FindByPlayerId(std::string_view playerId);
    // isPlayer, id, name, then skin, spawner and team cut to 8 bits.
    static engine::InstanceData CreateData(bool isPlayer, const std::string& id,
                                           const std::string& name, int skinId, int spawnerId,
                                           int teamId);

    // --- identity ---
    bool isBot() const { return !isPlayer; }
    bool isNetworkPlayer() const { return isPlayer && !isLocalPlayer; }
    bool isLocalBot() const { return !isPlayer && isMine(); }
    bool isNetworkBot() const { return !isPlayer && !isMine(); }
    // The actor damage is sent to: the owner of a player's character, else the master.
    std::int32_t player() const;
    BotBehaviour* ai();
    int skinId() const { return _skinId; }
    // An index outside `skins` is refused (logged); the skin stays as it was.
    void SetSkinId(int value);

    // --- motion ---
    float speedByController() const;
    engine::Vector3 bodyDirection() const;
    engine::Vector3 bodyDirectionXZ() const;
    engine::Vector3 moveDirection() const;
    engine::Vector3 moveDirectionXZ() const;
    engine::Vector2 Get2DMoveDirection(const engine::Vector3& velocity,
                                       float minForwardAngle) const;

    // --- body ---
    void PlaySound(const engine::Asset<engine::AudioClip>& clip, bool loop);
    static void ShowObj(engine::Transform* obj, bool value);
    static bool ObjIsShowing(const engine::Transform* obj);
    void DisableCollider(float time);

    // --- weapons ---
    PivotObject* GetPivotObject(Pivot pivot) const;
    void SetWeapon(WeaponBase* w);
    WeaponBase* GetWeapon() const;
    // The first visible weapon among root's descendants: the one a shot command fires.
    WeaponBase* FindVisibleWeapon() const;

    // --- damage and life ---
    // The damage of one projectile hit on this character, computed on the shooter's client:
    // `damageRate` is the projectile's rate for this target. Takes off what the build absorbs,
    // sends the rest to the owner, counts the shooter's hit and shows its hit marker.
    void ApplyBulletDamage(Character* shooter, float damageRate, DamageType damageType,
                           const engine::Vector3& hitPoint, const engine::Vector3& hitNormal);
    // Damage without a projectile (flying into a block).
    void OnDamage(float damageRate);
    // Applies damage on the owning client. Refused: a rate that is not finite or outside
    // (0, kMaxDamageRate].
    void ApplyDamage(const DamageCommand& command);
    // The kill record, on every client; a kill counts once per life of the victim.
    void WriteKill(const std::string& killOwnerId, DamageType damageType);
    void WriteZoneDead();
    // The player crate at the character's place: by the master for the room online.
    void CreateCrate();
    // Sends the kill record (offline: writes it here); the aircraft's crash and zone death.
    void SendWriteKill(const std::string& killOwnerId, DamageType damageType);
    void SendWriteZoneDead();

    // --- remote commands (what arrives; each checks its sender) ---
    // From the client controlling the shooter named by damageOwnerId (the master for a bot),
    // or with no shooter from this character's controller; run only on this controller.
    void CmdApplyDamage(const CommandInfo& info, std::string damageOwnerId, float damageRate,
                        DamageType damageType, engine::Vector3 localHitPoint,
                        engine::Vector3 localHitNormal);
    // From this character's controller only.
    void CmdWriteKill(const CommandInfo& info, const std::string& killOwnerId,
                      DamageType damageType);
    void CmdWriteZoneDead(const CommandInfo& info);
    // From the master only.
    void CmdCreateCrate(const CommandInfo& info);
    // From this character's controller only, with finite points, at most at the visible
    // weapon's fire rate (a short burst of kShotBurst allowed for network jitter).
    void CmdSpawnBullet(const CommandInfo& info, engine::Vector3 targetLeft,
                        engine::Vector3 targetRight);
    static constexpr float kShotBurst = 2.0f;

    void Dead();
    void Respawn();
    void StartRagdoll(const engine::Vector3& velocity);
    void AddTorque();
    void StopRagdoll();
    void ResetRagdoll();
    void DoHideDeadBody();
    // How many times the character has come back (a kill counts once per life).
    int life() const { return _life; }

    // --- state stream ---
    CharacterNetworkData GetNetworkData() const;
    void ApplyNetworkData(const CharacterNetworkData& data);
    // Writes the record on the controller, reads and applies it elsewhere.
    void OnNetworkState(StateStream& stream) override;

    // --- hooks ---
    // A projectile of this client hit the character: its rate for this target, taken through
    // ApplyBulletDamage.
    void OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) override;
    // The part of a hit the build absorbs (aircraft: their durability).
    virtual float CalcDurabilityRate(float damageRate);
    virtual void OnDestroyAllEffects();
    virtual void OnUIReady() {}
    virtual void OnStartGame() {}
    virtual void OnEndGame() {}
    virtual void OnStartReloadWeapon() {}
    virtual void OnDead() {}
    virtual void OnRespawn() {}
    virtual void OnItemReceived(Item* item) { (void)item; }
    // Every bot in its start sequence, with the object of the bot spawner it came from.
    virtual void OnLoadBot(engine::SceneObject* spawner) { (void)spawner; }

    void Awake() override;
    void Start() override;

private:
    void ReadCreationData();
    void SendApplyDamage(const DamageCommand& command);
    void ShowMessage(const std::string& text, const engine::Color& color) const;
    engine::Task WaitForUIReady();

    engine::Ref<BotBehaviour> _ai;
    std::int32_t _skinId = 0;
    int _life = 0;
    int _killWrittenLife = -1;
    engine::Ref<WeaponBase> _weapon;
    // The pace of received shot commands: shots the sender may still make, refilled at the
    // weapon's fire rate.
    std::int32_t _shotSender = 0;
    float _shotAllowance = 0.0f;
    float _shotAllowanceTime = 0.0f;
    bool _shotsDropping = false;
    engine::Vector3 _rootRestPosition;
    engine::Quaternion _rootRestRotation;
};

}  // namespace game
