/*
 * Carries a character through creation, hits, death and return, and keeps its copies on different
 * clients in step. Damage is sent to the client in charge of the character, where ApplyDamage
 * lowers armour and health and, at zero, runs Dead and sends the kill out. Other copies follow
 * through the state stream, which runs the same Dead and Respawn. Command handlers check the
 * sender and then call a plain method; offline, damage, kills and zone deaths call that method
 * directly. Awake finds the parts, and Start relies on them when it reads the creation data.
 */
#include "game/objects/Character.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <variant>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/core/Utils.h"
#include "game/core/VectorXZ.h"
#include "game/flight/CameraController.h"
#include "game/flight/CameraShake.h"
#include "game/net/Network.h"
#include "game/net/TransformView.h"
#include "game/objects/BotBehaviour.h"
#include "game/objects/Bullet.h"
#include "game/objects/CombatTally.h"
#include "game/objects/MatchRules.h"
#include "game/objects/SpawnerLookup.h"
#include "game/objects/Team.h"
#include "game/objects/Weapon.h"

namespace game {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// Time that has to pass since the last shake before a hit may start a new one.
constexpr float kShakeInterval = 2.0f;
constexpr float kShakeDuration = 0.35f;
constexpr float kRocketShake = 0.9f;
constexpr float kBulletShake = 0.5f;
constexpr float kTorqueDelay = 0.1f;
constexpr float kFirstTorque = 4000.0f;
constexpr float kSecondTorque = 2000.0f;
constexpr const char* kCrateTemplate = "Items/crate_player";
// Dead starts a timer under this name and Respawn cancels it by the same name, so both have to use
// this constant.
constexpr const char* kHideDeadBody = "DoHideDeadBody";

// What armour takes off a hit, in percent of the hit.
float ShieldRate(DamageType type) {
    // Every type other than Rocket gets 50, DamageType::None included.
    return type == DamageType::Rocket ? 25.0f : 50.0f;
}

// One element of the creation data as a whole number, or nothing when it is missing or not a
// number (the data comes from the network).
std::optional<int> IntAt(const engine::InstanceData& data, std::size_t i) {
    if (i >= data.size()) {
        return std::nullopt;
    }
    return std::visit(
        [](const auto& v) -> std::optional<int> {
            using V = std::decay_t<decltype(v)>;
            // Text and floats are refused. The remaining types are converted, so a flag in a
            // number's place reads as 0 or 1.
            if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, float>) {
                return std::nullopt;
            } else {
                return static_cast<int>(v);
            }
        },
        data[i]);
}

// The result points into `data` and is valid only as long as the data is. Null means missing or
// not a string.
const std::string* StringAt(const engine::InstanceData& data, std::size_t i) {
    return i < data.size() ? std::get_if<std::string>(&data[i]) : nullptr;
}

bool IsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The seam when this match runs in a room; offline commands run here at once.
Network* OnlineNetwork(engine::World* world) {
    if (Connection::IsOffline() || world == nullptr) {
        return nullptr;
    }
    Network& net = Network::Of(*world);
    return net.isOffline() ? nullptr : &net;
}

// Who decides for the character: its view's controller (the master for a room object).
std::int32_t ControllerOf(const Character& c, const Network& net) {
    // A character without a view is treated like a room object: the master decides.
    const NetworkView* view = c.networkView();
    return view != nullptr ? net.ControllerOf(*view) : net.masterActor();
}

}  // namespace

// Send names its command by these strings, so an entry and the calls that use it have to change
// together.
void Character::DescribeCommands(CommandTable& t) {
    t.Add("CmdApplyDamage", &Character::CmdApplyDamage);
    t.Add("CmdWriteKill", &Character::CmdWriteKill);
    t.Add("CmdWriteZoneDead", &Character::CmdWriteZoneDead);
    t.Add("CmdCreateCrate", &Character::CmdCreateCrate);
    t.Add("CmdSpawnBullet", &Character::CmdSpawnBullet);
}

void Character::DescribeFields(engine::FieldTable& t) {
    BaseObject::DescribeFields(t);
    t.Add("bodies", &Character::bodies);
    t.Add("skins", &Character::skins);
    t.Add("sch", &Character::sch);
    t.Add("scv", &Character::scv);
}

// --- look-ups -------------------------------------------------------------------------------

Character* Character::FindByViewId(int viewId) {
    // References whose character is gone are skipped.
    for (const auto& r : characters()) {
        if (Character* c = r.get(); c != nullptr && c->viewId() == viewId) {
            return c;
        }
    }
    return nullptr;
}

// An empty id would match a character that has none yet, so the callers here test for an empty id
// before asking.
Character* Character::FindByPlayerId(std::string_view playerId) {
    for (const auto& r : characters()) {
        if (Character* c = r.get(); c != nullptr && c->playerId == playerId) {
            return c;
        }
    }
    return nullptr;
}

// ReadCreationData reads these by position, so the order has to stay the same in both. The three
// numbers are cut to one byte: 255 survives, 256 would arrive as 0.
engine::InstanceData Character::CreateData(bool isPlayer, const std::string& id,
                                           const std::string& name, int skinId, int spawnerId,
                                           int teamId) {
    return {isPlayer,
            id,
            name,
            static_cast<std::uint8_t>(skinId),
            static_cast<std::uint8_t>(spawnerId),
            static_cast<std::uint8_t>(teamId)};
}

// --- identity -------------------------------------------------------------------------------

std::int32_t Character::player() const {
    // The actor that damage commands are addressed to: a player's own actor, or the master for
    // bots, room objects and characters without a view. Without a world the answer is 0, which
    // CmdApplyDamage takes as nobody.
    engine::World* w = world();
    if (w == nullptr) {
        return 0;
    }
    const Network& net = Network::Of(*w);
    const NetworkView* view = networkView();
    return isPlayer && view != nullptr && !view->isRoomObject() ? view->ownerActor()
                                                                : net.masterActor();
}

BotBehaviour* Character::ai() {
    // Cached, but searched for again while the reference is empty, so a behaviour attached after
    // the first call is still found.
    if (BotBehaviour* b = _ai.get()) {
        return b;
    }
    BotBehaviour* b = GetComponent<BotBehaviour>();
    _ai = b;
    return b;
}

void Character::SetSkinId(int value) {
    if (value < 0 || static_cast<std::size_t>(value) >= skins.size()) {
        // Skin 0 on a character without skins is an ordinary default and is passed over without a
        // warning.
        if (value != 0 || !skins.empty()) {
            spdlog::warn("{}: skin {} refused, the character has {} skins", object().name(), value,
                         skins.size());
        }
        return;
    }
    _skinId = value;
    // All bodies get the same texture; the index was checked above, as it can come from creation
    // data.
    for (const auto& r : bodies) {
        if (engine::MeshRenderer* mr = r.get()) {
            mr->material().mainTexture = skins[static_cast<std::size_t>(value)].shared();
        }
    }
}

// --- motion ---------------------------------------------------------------------------------

float Character::speedByController() const {
    const auto* c = controller.get();
    return c != nullptr ? c->velocity().magnitude() : 0.0f;
}

Vector3 Character::bodyDirection() const {
    return transform().forward();
}

Vector3 Character::bodyDirectionXZ() const {
    return VectorXZ::Normalized(transform().forward());
}

Vector3 Character::moveDirection() const {
    const auto* c = controller.get();
    return c != nullptr ? c->velocity().normalized() : Vector3::zero();
}

Vector3 Character::moveDirectionXZ() const {
    const auto* c = controller.get();
    return c != nullptr ? VectorXZ::Normalized(c->velocity()) : Vector3::zero();
}

Vector2 Character::Get2DMoveDirection(const Vector3& velocity, float minForwardAngle) const {
    const Vector3 v = VectorXZ::Normalized(velocity);
    // No movement in the horizontal plane, so there is no angle to measure.
    if (v == Vector3::zero()) {
        return {0.0f, 0.0f};
    }
    const float a = Vector3::SignedAngle(bodyDirectionXZ(), v, Vector3::up());
    // Small deviations snap to straight ahead: with a minimum of 10 degrees, an angle of 6 gives
    // exactly (0, 1).
    if (std::fabs(a) < minForwardAngle) {
        return {0.0f, 1.0f};
    }
    const float rad = a * engine::Mathf::Deg2Rad;
    // The angle is relative to the body, so 0 degrees is (0, 1), 90 is (1, 0) and 180 is (0, -1).
    return {std::sin(rad), std::cos(rad)};
}

// --- body -----------------------------------------------------------------------------------

void Character::PlaySound(const engine::Asset<engine::AudioClip>& clip, bool loop) {
    engine::SoundSource* source = audio.get();
    if (source == nullptr) {
        return;
    }
    // A clip that is already playing is not restarted, so this can be called on every frame. The
    // loop setting is left as it was in that case.
    if (source->isPlaying() && source->clip.get() == clip.get()) {
        return;
    }
    source->loop = loop;
    source->clip = clip;
    source->Play();
}

void Character::ShowObj(engine::Transform* obj, bool value) {
    if (obj == nullptr) {
        return;
    }
    // Changes this object's own renderer; its children are not touched.
    if (auto* r = obj->object().GetComponent<engine::MeshRenderer>()) {
        r->SetEnabled(value);
    }
}

bool Character::ObjIsShowing(const engine::Transform* obj) {
    if (obj == nullptr) {
        return false;
    }
    const auto* r = obj->object().GetComponent<engine::MeshRenderer>();
    return r != nullptr && r->enabled();
}

void Character::DisableCollider(float time) {
    engine::ColliderComponent* c = rootCollider.get();
    // A collider that is already off is left alone, so no timer is started that would switch it
    // on.
    if (c == nullptr || !c->enabled()) {
        return;
    }
    c->SetEnabled(false);
    // The reference is read again when the timer fires, as the collider may be gone by then.
    Invoke("DoBodyColliderActive", time, [this] {
        if (engine::ColliderComponent* col = rootCollider.get()) {
            col->SetEnabled(true);
        }
    });
}

// --- weapons --------------------------------------------------------------------------------

PivotObject* Character::GetPivotObject(Pivot pivot) const {
    // The first live pivot of this kind wins; null means the character has none.
    for (const auto& r : pivots) {
        if (PivotObject* p = r.get(); p != nullptr && p->pivot == pivot) {
            return p;
        }
    }
    return nullptr;
}

void Character::SetWeapon(WeaponBase* w) {
    // Null clears the weapon. Otherwise the link is made in both directions here, so callers need
    // not set the owner.
    _weapon = w;
    if (w != nullptr) {
        w->owner = this;
    }
}

WeaponBase* Character::GetWeapon() const {
    return _weapon.get();
}

WeaponBase* Character::FindVisibleWeapon() const {
    const SceneObject* r = root.get();
    // Without a root the search starts at the character's own object.
    if (r == nullptr) {
        r = &object();
    }
    // Goes by what is visible under the root, not by the weapon stored in SetWeapon. The first
    // visible one is returned.
    for (WeaponBase* w : r->GetComponentsInChildren<WeaponBase>(true)) {
        if (w->visibility()) {
            return w;
        }
    }
    return nullptr;
}

void Character::CmdSpawnBullet(const CommandInfo& info, engine::Vector3 targetLeft,
                               engine::Vector3 targetRight) {
    engine::World* w = world();
    // Whoever controls the character fires its weapon; a command from another actor is logged and
    // dropped.
    if (w == nullptr || info.sender.actorNumber != ControllerOf(*this, Network::Of(*w))) {
        spdlog::warn("{}: CmdSpawnBullet from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    // A NaN or infinite point would carry on into the maths of the bullet's flight.
    if (!IsFinite(targetLeft) || !IsFinite(targetRight)) {
        spdlog::warn("{}: CmdSpawnBullet with a point that is not finite refused", object().name());
        return;
    }
    WeaponBase* weapon = FindVisibleWeapon();
    if (weapon == nullptr) {
        return;
    }
    // A token bucket per sender: the long-run pace never beats the weapon's fire rate.
    const float now = engine::Clock::time();
    // Shots per second: an interval of 0.1 gives 10. The interval has to be above zero.
    const float rate = 1.0f / weapon->minFireInterval();
    // When control passes to another actor, the new one starts with a full bucket instead of what
    // the last one left.
    if (_shotSender != info.sender.actorNumber) {
        _shotSender = info.sender.actorNumber;
        _shotAllowance = kShotBurst;
    } else {
        // Refills by the time passed, up to the burst size: at 10 shots a second, a pause of 0.25
        // adds 2.5.
        _shotAllowance = std::min(kShotBurst, _shotAllowance + (now - _shotAllowanceTime) * rate);
    }
    // Stamped for dropped shots too. The refill up to now is already counted, and an older stamp
    // would add it again on the next command.
    _shotAllowanceTime = now;
    // Part of a shot is not enough to fire, but it stays in the bucket and counts towards the next
    // one.
    if (_shotAllowance < 1.0f) {
        // Once per run of dropped shots, so a flood does not flood the log too.
        if (!_shotsDropping) {
            spdlog::warn("{}: CmdSpawnBullet from actor {} faster than the weapon fires, dropped",
                         object().name(), info.sender.actorNumber);
        }
        _shotsDropping = true;
        return;
    }
    _shotsDropping = false;
    _shotAllowance -= 1.0f;
    weapon->SpawnBullet(targetLeft, targetRight);
}

// --- damage ---------------------------------------------------------------------------------

void Character::OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) {
    // Reached on the client with the shot's local copy, because CreateCollision calls it there
    // alone. The health itself may be changed on another client.
    const float rate = bullet.GetDamageRate(*this);
    if (!(rate > 0.0f)) {
        return;  // nothing to deal (a bot without rates, a broken weapon)
    }
    ApplyBulletDamage(bullet.owner.get(), rate, bullet.GetDamageType(), hit.point, hit.normal);
}

void Character::ApplyBulletDamage(Character* shooter, float damageRate, DamageType damageType,
                                  const Vector3& hitPoint, const Vector3& hitNormal) {
    // Durability comes off before the command is built, so the receiver works with the reduced
    // number.
    const float damage = damageRate - CalcDurabilityRate(damageRate);
    DamageCommand command;
    command.damageOwnerId = shooter != nullptr ? shooter->playerId : std::string();
    command.damageRate = damage;
    command.damageType = damageType;
    // Sent relative to the body, since the character may stand elsewhere or be turned by the time
    // the command arrives. ApplyDamage turns both back into world space.
    command.localHitPoint = transform().InverseTransformPoint(hitPoint);
    command.localHitNormal = transform().InverseTransformDirection(hitNormal);
    SendApplyDamage(command);
    if (shooter != nullptr) {
        // Counted when the hit is sent, whether or not the receiver then accepts the damage.
        shooter->stats.hits += 1;
        // The marker is shown for this client's own player, not for a bot that fires from here.
        if (Character::active.get() == shooter) {
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::HitMarker, .value = damage});
        }
    }
}

void Character::OnDamage(float damageRate) {
    // The owner id is left empty because nobody shot; CmdApplyDamage then expects the character's
    // own controller as the sender.
    DamageCommand command;
    command.damageRate = damageRate - CalcDurabilityRate(damageRate);
    command.damageType = DamageType::None;
    SendApplyDamage(command);
}

void Character::SendApplyDamage(const DamageCommand& command) {
    // Goes to one actor alone, as health is decided in a single place. Offline that place is here.
    if (OnlineNetwork(world()) != nullptr) {
        Send("CmdApplyDamage", CommandTarget::Player(player()), command.damageOwnerId,
             command.damageRate, command.damageType, command.localHitPoint, command.localHitNormal);
    } else {
        ApplyDamage(command);
    }
}

void Character::SendWriteKill(const std::string& killOwnerId, DamageType damageType) {
    // A kill concerns messages and records on all clients, so unlike damage it is sent to
    // everyone.
    if (OnlineNetwork(world()) != nullptr) {
        Send("CmdWriteKill", CommandTarget::All(), killOwnerId, damageType);
    } else {
        WriteKill(killOwnerId, damageType);
    }
}

void Character::SendWriteZoneDead() {
    if (OnlineNetwork(world()) != nullptr) {
        Send("CmdWriteZoneDead", CommandTarget::All());
    } else {
        WriteZoneDead();
    }
}

void Character::ApplyDamage(const DamageCommand& command) {
    const float rate = command.damageRate;
    // Refused outright rather than cut down to the limit. NaN has to be caught here, because it
    // would pass both comparisons.
    if (!std::isfinite(rate) || rate <= 0.0f || rate > kMaxDamageRate) {
        spdlog::warn("{}: CmdApplyDamage with damage {} refused", object().name(), rate);
        return;
    }
    // A wreck takes no further damage, so a late hit cannot run Dead again; a finished match
    // leaves health as it stands.
    if (isDead() || MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    // May be null even with an id, when that shooter is no longer here. The damage counts all the
    // same.
    Character* killer =
        command.damageOwnerId.empty() ? nullptr : FindByPlayerId(command.damageOwnerId);
    const Vector3 point = transform().TransformPoint(command.localHitPoint);
    const Vector3 normal = transform().TransformDirection(command.localHitNormal);
    CreateDamageEffect(command.damageType, point, normal);

    // The full absorbed amount comes off the hit even when the armour held less.
    float absorbed = 0.0f;
    if (armorValue() > 0.0f) {
        // A rocket hit of 80 gives up 25 percent, so 20 come off the armour and 60 off the health.
        // With a bullet hit of 80 it is 40 and 40.
        absorbed = ShieldRate(command.damageType) * rate / 100.0f;
        SetArmorValue(armorValue() - absorbed);
    }
    SetHealthValue(healthValue() - (rate - absorbed));
    if (const engine::World* w = world()) {
        if (CombatTally* tally = w->Get<CombatTally>()) {
            // The tally gets the hit as it arrived, before armour took its share.
            tally->OnDamage(killer, *this, rate);
        }
    }

    // Bars, hit report and camera shake belong to this client's own player; hits on bots and
    // others skip them.
    if (Character::active.get() == this) {
        MatchEvents& events = MatchEvents::Of(object());
        events.Add({.kind = MatchEventKind::BulletDamage,
                    .number = static_cast<std::int32_t>(command.damageType)});
        events.Add(
            {.kind = MatchEventKind::HealthBar, .bar = BarOp::Animate, .value = healthPercent()});
        // Without armour nothing was absorbed, so the armour bar has no change to show.
        if (absorbed > 0.0f) {
            events.Add(
                {.kind = MatchEventKind::ArmorBar, .bar = BarOp::Animate, .value = armorPercent()});
        }
        if (CameraController* rig = CameraController::active) {
            if (CameraShake* shake = rig->shake.get()) {
                // Any shake counts (a death's too); one that never ran does not hold it off.
                const bool neverShook = shake->startDuration == 0.0f && !shake->isRunning;
                if (neverShook || engine::Clock::time() - shake->lastShakeTime > kShakeInterval) {
                    shake->StartShake(
                        command.damageType == DamageType::Rocket ? kRocketShake : kBulletShake,
                        kShakeDuration);
                }
            }
        }
    }

    if (healthValue() <= 0.0f) {
        // The body is dead before the kill goes out; offline, WriteKill runs at once inside the
        // next call.
        Dead();
        SendWriteKill(command.damageOwnerId, command.damageType);
        // Holds when the local player destroys a character that is also decided here, such as a
        // bot on the master's client.
        if (killer != nullptr && Character::active.get() == killer) {
            MatchEvents::Of(object()).Add({.kind = MatchEventKind::EnemyDestroyed,
                                           .flag = true,
                                           .number = static_cast<std::int32_t>(type),
                                           .subject = engine::Ref<engine::Component>(this),
                                           .text = playerId});
        }
    }
}

void Character::WriteKill(const std::string& killOwnerId, DamageType damageType) {
    // One kill per life: a repeated record of the same death (a resent command, a crash
    // reported after the shot that killed) changes nothing.
    if (_killWrittenLife == _life) {
        return;
    }
    // Respawn raises _life, which lets the next death be recorded.
    _killWrittenLife = _life;
    // Every client's own record of the match's kills, whoever shows them how.
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::KillWritten,
                                   .number = static_cast<std::int32_t>(damageType),
                                   .text = killOwnerId,
                                   .otherText = playerId});

    const Character* local = Character::active;
    const bool killerIsLocal = local != nullptr && killOwnerId == local->playerId;
    const bool victimIsLocal = local != nullptr && playerId == local->playerId;
    Character* killer = killOwnerId.empty() ? nullptr : FindByPlayerId(killOwnerId);
    // Nobody fired, or the shooter is no longer here. Just the victim's own client shows a
    // message, and no kill is counted.
    if (killer == nullptr) {
        if (local == this) {
            ShowMessage("Destroyed", Color::black());
        }
        return;
    }
    // The local player destroyed itself, so no other name is mentioned.
    if (killerIsLocal && victimIsLocal) {
        ShowMessage("Destroyed", Color::black());
    } else if (killerIsLocal) {
        ShowMessage(playerName + " Destroyed", Color::red());
    } else if (victimIsLocal) {
        ShowMessage("You Destroyed by " + killer->playerName, Color::black());
    } else {
        // Neither side is the local player, so it becomes a kill event for onlookers instead of a
        // personal message.
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::Kill,
                                       .number = static_cast<std::int32_t>(damageType),
                                       .text = killOwnerId,
                                       .otherText = playerId});
    }
    // Destroying oneself does not count. The kill is added where the killer is controlled, and
    // other clients receive the total through the state stream, so it is not added twice.
    if (killOwnerId != playerId && killer->isMine()) {
        killer->stats.kills += 1;
    }
}

void Character::WriteZoneDead() {
    // The character's own client gets a message; the others get an event with its id.
    if (Character::active.get() == this) {
        ShowMessage("You out of play zone", Color::black());
    } else {
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::ZoneDeath, .text = playerId});
    }
}

void Character::CreateCrate() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (Network* net = OnlineNetwork(w)) {
        // Only the master creates the room's crate.
        if (net->isMaster()) {
            // Made through the network as a room object, so the other clients must not make one of
            // their own.
            net->InstantiateRoomObject(kCrateTemplate, position(), engine::Quaternion::identity());
        }
        return;
    }
    // Offline the crate is built straight from its template; without a database or template there
    // is simply none.
    engine::AssetDatabase* db = w->Get<engine::AssetDatabase>();
    const SceneObject* tpl = db != nullptr ? db->LoadTemplate(kCrateTemplate) : nullptr;
    if (tpl != nullptr) {
        w->Instantiate(*tpl, position(), engine::Quaternion::identity());
    }
}

void Character::CmdApplyDamage(const CommandInfo& info, std::string damageOwnerId, float damageRate,
                               DamageType damageType, engine::Vector3 localHitPoint,
                               engine::Vector3 localHitNormal) {
    engine::World* w = world();
    // Health is changed solely where the character is controlled; other copies drop the command
    // without a log line.
    if (w == nullptr || !isMine()) {
        return;
    }
    const Network& net = Network::Of(*w);
    // 0 stands for nobody. It remains when the named shooter cannot be found, and the command is
    // then ignored.
    std::int32_t entitled = 0;
    if (damageOwnerId.empty()) {
        // Damage without a shooter has to come from the actor in charge of the character itself.
        entitled = ControllerOf(*this, net);
    } else if (const Character* shooter = FindByPlayerId(damageOwnerId)) {
        // The sender has to be the actor behind the named shooter: if actor 3 plays the shooter, a
        // command from actor 4 is ignored. For a bot that actor is the master.
        entitled = shooter->player();
    }
    if (entitled == 0 || info.sender.actorNumber != entitled) {
        spdlog::warn("{}: CmdApplyDamage from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    ApplyDamage({std::move(damageOwnerId), damageRate, damageType, localHitPoint, localHitNormal});
}

void Character::CmdWriteKill(const CommandInfo& info, const std::string& killOwnerId,
                             DamageType damageType) {
    engine::World* w = world();
    // The kill is announced by the client that decided the death, which is the victim's
    // controller, not the killer's.
    if (w == nullptr || info.sender.actorNumber != ControllerOf(*this, Network::Of(*w))) {
        spdlog::warn("{}: CmdWriteKill from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    WriteKill(killOwnerId, damageType);
}

void Character::CmdWriteZoneDead(const CommandInfo& info) {
    engine::World* w = world();
    // As with a kill, the word of the dead character's own controller is what counts.
    if (w == nullptr || info.sender.actorNumber != ControllerOf(*this, Network::Of(*w))) {
        spdlog::warn("{}: CmdWriteZoneDead from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    WriteZoneDead();
}

void Character::CmdCreateCrate(const CommandInfo& info) {
    engine::World* w = world();
    // Checks that the master sent it; CreateCrate then checks that this client is the master
    // before making anything online.
    if (w == nullptr || info.sender.actorNumber != Network::Of(*w).masterActor()) {
        spdlog::warn("{}: CmdCreateCrate from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    CreateCrate();
}

void Character::ShowMessage(const std::string& text, const Color& color) const {
    spdlog::info("{}", text);
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::Message, .text = text, .color = color});
}

// --- life -----------------------------------------------------------------------------------

void Character::Dead() {
    // Set first, so the hooks and view updates below already see a dead character.
    _isAlive = false;
    // A heavy hit can ask for less than nothing, and the stream can bring a death before its
    // health; both end at zero here.
    SetHealthValue(0.0f);
    sch.SetSpeed(0.0f);
    scv.SetSpeed(0.0f);
    if (engine::SoundSource* s = audio.get()) {
        s->Stop();
    }
    // A wreck holds its last pose.
    if (auto* a = animator.get()) {
        a->SetEnabled(false);
    }
    // Respawn switches the controller, like the animator, back on.
    if (auto* c = controller.get()) {
        c->SetEnabled(false);
    }
    UpdateBodyView();
    // Has to come before the explosion and smoke below: it destroys _smoke and would take the new
    // one away.
    OnDestroyAllEffects();
    CreateExplosionEffect(centerPosition(), Vector3::up());
    // Distant wrecks go without smoke.
    if (DistanceToCamera() < kDeathSmokeDistance) {
        CreateSmoke(engine::SimulationSpace::World);
    }
    const Game* game = Game::active;
    // A return takes both a game that allows it and a type that the match rules count as a player.
    const bool canRespawn =
        game != nullptr && game->respawnActive && MatchRules::IsPlayerIn(world(), type);
    // Only a wreck that will not return is hidden after a while; the local player's own body stays
    // in view.
    if (!isLocalPlayer && !canRespawn) {
        Invoke(kHideDeadBody, kHideDeadBodyTime, [this] { DoHideDeadBody(); });
    }
    OnDead();
}

void Character::Respawn() {
    _isAlive = true;
    // Starts a new life, so WriteKill accepts one more record for this character.
    _life += 1;
    // A body hidden while it could not come back (the state stream may still bring it).
    CancelInvoke(kHideDeadBody);
    if (!_visibility) {
        SetVisibility(true);
    }
    sch.SetSpeed(0.0f);
    scv.SetSpeed(0.0f);
    // Takes up again the sound that Dead stopped, provided a clip is set.
    if (engine::SoundSource* s = audio.get(); s != nullptr && s->clip) {
        s->Play();
    }
    if (auto* a = animator.get()) {
        a->SetEnabled(true);
    }
    if (auto* c = controller.get()) {
        c->SetEnabled(true);
    }
    // A player's character is refilled and placed here; for a bot that is left to its behaviour.
    // Without a spawner a player returns where it fell.
    if (isPlayer) {
        MakeFullHealth();
        if (const SceneObject* sp = spawner()) {
            transform().SetPositionAndRotation(
                sp->transform().position(),
                engine::Quaternion::LookRotation(sp->transform().forward()));
        }
    } else if (BotBehaviour* b = ai()) {
        b->OnRespawn();
    }
    // There is no animation to pose the body again, so the wreck goes back to where it hangs
    // on an intact character.
    if (SceneObject* r = root.get(); r != nullptr && r != &object()) {
        // Skipped when the root is the character itself: its local pose is then the place it was
        // just given, and the rest pose would undo that.
        r->transform().SetLocalPositionAndRotation(_rootRestPosition, _rootRestRotation);
    }
    ResetRagdoll();
    UpdateBodyView();
    // Clears the death smoke left over from Dead.
    OnDestroyAllEffects();
    OnRespawn();
}

void Character::StartRagdoll(const Vector3& velocity) {
    if (engine::ColliderComponent* c = rootCollider.get()) {
        // The mesh collider is convex while the wreck moves as a free body; ResetRagdoll turns
        // this back.
        if (auto* mesh = dynamic_cast<engine::MeshCollider*>(c)) {
            mesh->SetConvex(true);
        }
        c->SetEnabled(true);
    }
    if (engine::RigidbodyComponent* rb = rootRigidbody.get()) {
        rb->SetKinematic(false);
        rb->SetDetectCollisions(true);
        // Set once the body is no longer kinematic, so that the wreck carries on with the speed it
        // is given.
        rb->SetVelocity(velocity);
    }
    if (SceneObject* r = root.get()) {
        // A wreck gets a layer of its own, apart from living bodies, until ResetRagdoll restores
        // it.
        r->SetLayer(CollisionLayer::DeadBody);
    }
    Invoke("AddTorque", kTorqueDelay, [this] { AddTorque(); });
}

void Character::AddTorque() {
    if (engine::RigidbodyComponent* rb = rootRigidbody.get()) {
        // Two turns about separately drawn axes, the second half as strong, so wrecks do not all
        // tumble alike.
        rb->AddTorque(Utils::RandomDirection() * kFirstTorque);
        rb->AddTorque(Utils::RandomDirection() * kSecondTorque);
    }
}

void Character::StopRagdoll() {
    // Freezes the wreck and takes it out of collisions, as suits a hidden body.
    if (engine::ColliderComponent* c = rootCollider.get()) {
        c->SetEnabled(false);
    }
    if (engine::RigidbodyComponent* rb = rootRigidbody.get()) {
        rb->SetKinematic(true);
        rb->SetDetectCollisions(false);
    }
}

void Character::ResetRagdoll() {
    if (engine::ColliderComponent* c = rootCollider.get()) {
        if (auto* mesh = dynamic_cast<engine::MeshCollider*>(c)) {
            mesh->SetConvex(false);
        }
        // Unlike in StopRagdoll, collider and collision detection stay on, because a living
        // character has to be hit by shots.
        c->SetEnabled(true);
    }
    if (engine::RigidbodyComponent* rb = rootRigidbody.get()) {
        rb->SetKinematic(true);
        rb->SetDetectCollisions(true);
    }
    if (SceneObject* r = root.get()) {
        r->SetLayer(CollisionLayer::Body);
    }
}

void Character::DoHideDeadBody() {
    // The character is hidden, not destroyed, so that Respawn can show it again.
    SetVisibility(false);
    StopRagdoll();
    OnDestroyAllEffects();
}

// --- state stream ---------------------------------------------------------------------------

CharacterNetworkData Character::GetNetworkData() const {
    return CharacterNetworkData::Make(_isAlive, healthValue(), stats.rank, stats.deaths,
                                      stats.kills, stats.crates, stats.hits);
}

void Character::OnNetworkState(StateStream& stream) {
    // The same method serves both directions. When a read fails, nothing is applied and the last
    // state stands.
    if (stream.isWriting()) {
        stream.Write(GetNetworkData());
    } else if (CharacterNetworkData data; stream.Read(data)) {
        ApplyNetworkData(data);
    }
}

void Character::ApplyNetworkData(const CharacterNetworkData& data) {
    // Dead and Respawn run on a change alone, so repeated states do not replay the explosion or
    // move the character again.
    if (!data.isAlive && _isAlive) {
        Dead();
    } else if (data.isAlive && !_isAlive) {
        Respawn();
    }
    _isAlive = data.isAlive;
    // Has to follow the calls above: Dead sets health to zero and Respawn may fill it up, while
    // the streamed value is the one that counts.
    SetHealthValue(static_cast<float>(data.health));
    stats.rank = data.rank;
    stats.deaths = data.deaths;
    stats.kills = data.kills;
    stats.crates = data.crates;
    stats.hits = data.hits;
}

// --- hooks ----------------------------------------------------------------------------------

float Character::CalcDurabilityRate(float damageRate) {
    (void)damageRate;
    // The amount returned is taken off a hit before it is sent, so 0 lets the full damage through.
    return 0.0f;
}

void Character::OnDestroyAllEffects() {
    DestroyEffect(_smoke, 0.0f);
}

// --- lifecycle ------------------------------------------------------------------------------

void Character::Awake() {
    // The base wakes first, before this class looks for its own parts.
    BaseObject::Awake();
    _isAlive = true;
    stats = PlayerStats(this);
    audio = GetComponent<engine::SoundSource>();
    animator = GetComponent<engine::Animator>();
    controller = GetComponent<engine::CharacterControllerComponent>();
    transformView = GetComponent<TransformView>();
    // The character's own object serves as root unless a direct child is named "root"; deeper
    // objects are not searched.
    SceneObject* r = &object();
    for (engine::Transform* child : transform().children()) {
        if (child->object().name() == "root") {
            r = &child->object();
            break;
        }
    }
    root = r;
    rootCollider = r->GetComponent<engine::ColliderComponent>();
    rootRigidbody = r->GetComponent<engine::RigidbodyComponent>();
    // Emptied first, so collecting again would not list a pivot twice.
    pivots.clear();
    for (PivotObject* p : object().GetComponentsInChildren<PivotObject>(true)) {
        pivots.emplace_back(p);
    }
    // Taken before any wreck can tumble; Respawn puts the root back to exactly this pose.
    _rootRestPosition = r->transform().localPosition();
    _rootRestRotation = r->transform().localRotation();
    object().SetLayer(CollisionLayer::Controller);
    // Comes after the Controller layer on purpose: when the root is the character's own object,
    // Body is the layer that remains.
    r->SetLayer(CollisionLayer::Body);
}

void Character::Start() {
    // Has to come first, since team, player id and spawner are all used below.
    ReadCreationData();
    if (Team* t = team()) {
        t->AddObject(*this);
    }
    Network& net = Network::Of(*world());
    // An empty id never claims the local player, and once a character is active a second one with
    // the same id does not replace it.
    if (Character::active == nullptr && !playerId.empty() && playerId == net.localPlayer().userId) {
        Character::active.Set(this);
        isLocalPlayer = true;
    }
    if (NetworkView* view = networkView();
        view != nullptr && isPlayer && !net.isOffline() && !Connection::IsOffline()) {
        // A player's character made by the master as a room object goes to its player.
        if (view->isRoomObject()) {
            // If the player is not in the room, the view stays with the master.
            if (const RoomPlayer* owner = net.FindPlayerByUserId(playerId)) {
                view->TransferOwnership(owner->actorNumber);
            }
        }
    }
    if (isBot()) {
        // Runs after the creation data, so the spawner passed on is the one that data chose, or
        // null.
        OnLoadBot(spawner());
    }
    StartTask(WaitForUIReady(), "WaitForUIReady");
}

void Character::ReadCreationData() {
    const engine::InstanceData& data = object().instantiationData();
    // A character made without data keeps the values it already has.
    if (data.empty()) {
        return;
    }
    // Everything is checked before anything is assigned, so refused data leaves no half-filled
    // character. Values beyond the sixth are ignored.
    if (data.size() < 6 || !std::holds_alternative<bool>(data[0]) || StringAt(data, 1) == nullptr ||
        StringAt(data, 2) == nullptr || !IntAt(data, 3) || !IntAt(data, 4) || !IntAt(data, 5)) {
        spdlog::warn(
            "{}: creation data of {} values refused (expected a flag, two strings and "
            "three numbers)",
            object().name(), data.size());
        return;
    }
    isPlayer = std::get<bool>(data[0]);
    playerId = *StringAt(data, 1);
    playerName = *StringAt(data, 2);
    // A skin outside the list is refused inside the call, and the rest of the data is still used.
    SetSkinId(*IntAt(data, 3));
    const int spawnerId = *IntAt(data, 4);
    if (const SpawnerLookup* lookup = world()->Get<SpawnerLookup>()) {
        // Players and bots have separate look-ups, so the same id can mean two places; a bot's
        // also depends on its platform.
        SetSpawner(isPlayer ? lookup->FindPlayerSpawner(spawnerId)
                            : lookup->FindBotSpawner(platform(), spawnerId));
    }
    SetTeam(Team::Find(*IntAt(data, 5)));
}

engine::Task Character::WaitForUIReady() {
    // Asked once per frame. If the UI is ready at the first look, OnUIReady follows without
    // waiting for a frame.
    while (!Game::isUIReady()) {
        co_await engine::NextFrame();
    }
    OnUIReady();
}

}  // namespace game
