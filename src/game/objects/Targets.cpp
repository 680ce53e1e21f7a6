/*
 * Carries damage, death and state streaming for the two kinds of target. A projectile enters at
 * OnBulletDamage; ApplyBulletDamage then calls ApplyDamage directly when offline, or sends
 * CmdApplyDamage to the master, whose handler checks the sender first. ApplyDamage lowers the
 * health and calls Dead once nothing is left. Other copies follow through OnNetworkState, where
 * ApplyNetworkData reaches the same Dead. Awake finds the collider and Start sets _isAlive and
 * full health, so both come before any hit or state record.
 */
#include "game/objects/Targets.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/scene/Scene.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/core/VectorXZ.h"
#include "game/net/Network.h"
#include "game/objects/Bullet.h"
#include "game/objects/Character.h"
#include "game/objects/MatchRules.h"
#include "game/objects/ModeRemoval.h"
#include "game/objects/Team.h"

namespace game {

using engine::Vector3;

// Only one marker is asked: if it answers false the object stays, even when another marker higher
// up would remove it.
bool ModeRemoval::IsDestroying(const engine::SceneObject& obj) {
    const auto* marker = obj.GetComponentInParent<ModeRemoval>(true);
    return marker != nullptr && marker->isDestroyable();
}

namespace {

// The seam when this match runs in a room; offline commands run here at once.
Network* OnlineNetwork(engine::World* world) {
    // A null world counts as offline, so callers fall back to applying the damage on this copy.
    if (Connection::IsOffline() || world == nullptr) {
        return nullptr;
    }
    Network& net = Network::Of(*world);
    return net.isOffline() ? nullptr : &net;
}

// The local player destroyed `victim` (the run scores it).
void ReportDestroyed(BaseObject& victim) {
    MatchEvents::Of(victim.object())
        .Add({.kind = MatchEventKind::EnemyDestroyed,
              .number = static_cast<std::int32_t>(victim.type),
              .subject = engine::Ref<engine::Component>(&victim),
              .text = victim.id});
}

// A damage the master may apply: finite, above 0 and no more than the heaviest hit.
bool AcceptableDamage(const BaseObject& target, float rate) {
    // ApplyDamage subtracts the rate, so a negative one would heal the target. The check sits in
    // ApplyDamage rather than in the command handler, so offline hits pass through it too.
    if (std::isfinite(rate) && rate > 0.0f && rate <= Character::kMaxDamageRate) {
        return true;
    }
    spdlog::warn("{}: CmdApplyDamage with damage {} refused", target.object().name(), rate);
    return false;
}

// Online a hit is applied only on the master and only when it comes from the client that
// controls the shooter it names (the master for a bot).
bool EntitledToDamage(const BaseObject& target, const CommandInfo& info,
                      const std::string& damageOwnerId) {
    if (!target.isMine()) {
        return false;
    }
    // A shooter that is not found leaves `entitled` at 0, and 0 is refused before the comparison,
    // so a sender numbered 0 can never match it.
    const Character* shooter = Character::FindByPlayerId(damageOwnerId);
    const std::int32_t entitled = shooter != nullptr ? shooter->player() : 0;
    if (entitled == 0 || info.sender.actorNumber != entitled) {
        spdlog::warn("{}: CmdApplyDamage from actor {} ignored", target.object().name(),
                     info.sender.actorNumber);
        return false;
    }
    return true;
}

// The object's own collider wins over one in its children. The result may be nullptr, which
// DisableCollider and Block::TestContact both allow for.
engine::ColliderComponent* FindCollider(engine::SceneObject& obj) {
    if (auto* c = obj.GetComponent<engine::ColliderComponent>()) {
        return c;
    }
    return obj.GetComponentInChildren<engine::ColliderComponent>(true);
}

void DisableCollider(engine::Ref<engine::ColliderComponent>& collider) {
    if (engine::ColliderComponent* c = collider.get()) {
        c->SetEnabled(false);
    }
}

}  // namespace

// --- Build ----------------------------------------------------------------------------------

void Build::DescribeFields(engine::FieldTable& t) {
    BaseObject::DescribeFields(t);
    t.Add("teamId", &Build::teamId);
    t.Add("soloTeamId", &Build::soloTeamId);
    t.Add("affectedObjects", &Build::affectedObjects);
}

void Build::DescribeCommands(CommandTable& t) {
    t.Add("CmdApplyDamage", &Build::CmdApplyDamage);
    t.Add("CmdWriteKill", &Build::CmdWriteKill);
}

void Build::Awake() {
    // A building removed in this mode never registers (its object goes with its marker).
    if (ModeRemoval::IsDestroying(object())) {
        // Start reads this flag and returns early, so a removed building joins no team and gets no
        // health bar.
        _removed = true;
        return;
    }
    BaseObject::Awake();
    collider = FindCollider(object());
}

void Build::Start() {
    if (_removed) {
        return;
    }
    _isAlive = true;
    MakeFullHealth();
    object().SetLayer(CollisionLayer::Body);
    // With teamId 2 and soloTeamId 0, the team match looks up team 2 and every other mode looks up
    // team 0. An id that no team has gives no team, and the building is then counted on no side.
    SetTeam(Team::Find(Game::gameMode() == GameMode::Team ? teamId : soloTeamId));
    if (Team* t = team()) {
        t->AddObject(*this);
    }
    // The health bar has to wait for the UI, so it is left to a task while the building itself can
    // already take damage.
    StartTask(WaitForUIReady(), "WaitForUIReady");
}

engine::Task Build::WaitForUIReady() {
    while (!Game::isUIReady()) {
        co_await engine::NextFrame();
    }
    // A fuel depot or a practice target shows no health bar.
    CreateScreenObject("", true, type != ObjectType::Target);
}

void Build::Update() {
    if (_isAlive) {
        UpdateSmokeEffect();
    }
}

void Build::ApplyBulletDamage(Character* shooter, float rate) {
    // An empty id stands for a hit without a shooter; ApplyDamage then looks for no killer.
    const std::string ownerId = shooter != nullptr ? shooter->playerId : std::string();
    if (OnlineNetwork(world()) != nullptr) {
        Send("CmdApplyDamage", CommandTarget::MasterClient(), ownerId, rate);
    } else {
        ApplyDamage(ownerId, rate);
    }
    // The marker is raised at once on the shooter's own client, without waiting for the master to
    // apply the hit.
    if (shooter != nullptr && Character::active.get() == shooter) {
        MatchEvents::Of(object()).Add({.kind = MatchEventKind::HitMarker, .value = rate});
    }
}

void Build::ApplyDamage(const std::string& damageOwnerId, float rate) {
    // Turning away hits on a dead building keeps Dead from running twice and the same kill from
    // being credited twice.
    if (!AcceptableDamage(*this, rate) || isDead() || MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    Character* killer = damageOwnerId.empty() ? nullptr : Character::FindByPlayerId(damageOwnerId);
    SetHealthValue(healthValue() - rate);
    // Exactly 0 counts as destroyed: health 50 hit for 20 leaves 30 and returns here, and a
    // further hit for 30 leaves 0 and goes on to Dead.
    if (healthValue() > 0.0f) {
        return;
    }
    Dead();
    // The building is down by now; this only decides whether somebody is told about it.
    if (killer == nullptr || !killer->isPlayer) {
        return;
    }
    // Online the message has to reach the killer's own client, so it travels as a command; offline
    // there is only the local character to tell.
    if (OnlineNetwork(world()) != nullptr) {
        Send("CmdWriteKill", CommandTarget::Player(killer->player()));
    } else if (Character::active.get() == killer) {
        WriteKill();
    }
    if (Character::active.get() == killer) {
        ReportDestroyed(*this);
    }
}

void Build::WriteKill() {
    spdlog::info("Target Destroyed");
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::Message,
                                   .text = "Target Destroyed",
                                   .color = engine::Color::red()});
}

// Runs on the master from ApplyDamage and on the other copies from ApplyNetworkData, so whatever
// each client must see belongs here. _isAlive has to be cleared before UpdateBodyView, which reads
// it to hide the affected parts.
void Build::Dead() {
    _isAlive = false;
    _health = 0.0f;
    DisableCollider(collider);
    UpdateBodyView();
    CreateExplosionEffect(centerPosition(), Vector3::up());
    DestroyEffect(_smoke, 2.0f);
}

void Build::UpdateBodyView() {
    BaseObject::UpdateBodyView();
    for (const auto& r : affectedObjects) {
        // An entry whose object is gone is skipped.
        if (engine::SceneObject* part = r.get()) {
            for (auto* mr : part->GetComponentsInChildren<engine::MeshRenderer>(true)) {
                mr->SetEnabled(_isAlive);
            }
        }
    }
}

void Build::OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) {
    (void)hit;
    const float rate = bullet.GetDamageRate(*this);
    if (rate > 0.0f) {  // else nothing to deal (a bot without rates, a broken weapon)
        ApplyBulletDamage(bullet.owner.get(), rate);
    }
}

// Command handlers take their arguments by value: the command table decodes into them.
void Build::CmdApplyDamage(
    const CommandInfo& info,
    std::string damageOwnerId,  // NOLINT(performance-unnecessary-value-param)
    float damageRate) {
    if (EntitledToDamage(*this, info, damageOwnerId)) {
        ApplyDamage(damageOwnerId, damageRate);
    }
}

void Build::CmdWriteKill(const CommandInfo& info) {
    engine::World* w = world();
    // Without a world there is no master to compare the sender with, so the command is refused as
    // well.
    if (w == nullptr || info.sender.actorNumber != Network::Of(*w).masterActor()) {
        spdlog::warn("{}: CmdWriteKill from actor {} ignored", object().name(),
                     info.sender.actorNumber);
        return;
    }
    WriteKill();
}

BuildNetworkData Build::GetNetworkData() const {
    return BuildNetworkData::Make(_isAlive, _health);
}

void Build::ApplyNetworkData(const BuildNetworkData& data) {
    // Death is handled first. Dead clears _isAlive, so the test below then skips the health and
    // the 0 set by Dead stays. A copy that is already dead ignores a record saying alive.
    if (!data.isAlive && _isAlive) {
        Dead();
    }
    if (_isAlive) {
        SetHealthValue(static_cast<float>(data.health));
    }
}

void Build::OnNetworkState(StateStream& stream) {
    // One method serves both directions: the writing side sends its record, the reading side
    // applies one. A record that cannot be read changes nothing.
    if (stream.isWriting()) {
        stream.Write(GetNetworkData());
    } else if (BuildNetworkData data; stream.Read(data)) {
        ApplyNetworkData(data);
    }
}

// --- Block ----------------------------------------------------------------------------------

void Block::DescribeFields(engine::FieldTable& t) {
    BaseObject::DescribeFields(t);
    t.Add("applyDamage", &Block::applyDamage);
    t.Add("damageRate", &Block::damageRate);
}

void Block::DescribeCommands(CommandTable& t) {
    t.Add("CmdApplyDamage", &Block::CmdApplyDamage);
}

void Block::Awake() {
    collider = FindCollider(object());
    object().SetLayer(CollisionLayer::ObjCamBullet);
}

void Block::Start() {
    _isAlive = true;
    MakeFullHealth();
}

void Block::Update() {
    // The timer is asked last, so it is consulted only while the block is alive and harmful. At
    // 0.2 seconds that makes about five tests a second.
    if (applyDamage && _isAlive && _timer.IsFull(kContactInterval)) {
        TestContact();
    }
}

bool Block::TestContact() {
    Character* player = Character::active;
    const engine::ColliderComponent* own = collider.get();
    const engine::ColliderComponent* body =
        player != nullptr ? player->rootCollider.get() : nullptr;
    // The test compares the bounds of the two colliders, not their exact shapes. A missing
    // character, body or collider simply means no contact.
    if (!_isAlive || player == nullptr || !player->isAlive() || own == nullptr || body == nullptr ||
        !own->bounds().Intersects(body->bounds())) {
        return false;
    }
    const Vector3 toBlock = VectorXZ::Normalized(position() - player->position());
    // With the player's position and centre at (0, 5, 0) and the block at (0, 5, 10), the
    // direction is (0, 0, 1) and the explosion appears at (0, 5, 3).
    const Vector3 point = player->centerPosition() + toBlock * kContactExplosionDistance;
    // The block dies before the player is hurt, so the next contact test finds it dead and one
    // block deals its damage once.
    Dead();
    CreateExplosionEffect(point, Vector3::up());
    player->OnDamage(damageRate);
    return true;
}

void Block::ApplyBulletDamage(Character* shooter, float rate, const Vector3& hitPoint) {
    const std::string ownerId = shooter != nullptr ? shooter->playerId : std::string();
    if (OnlineNetwork(world()) != nullptr) {
        // The hit point travels with the damage because ApplyDamage places the explosion there.
        Send("CmdApplyDamage", CommandTarget::MasterClient(), ownerId, rate, hitPoint);
    } else {
        ApplyDamage(ownerId, rate, hitPoint);
    }
}

void Block::ApplyDamage(const std::string& damageOwnerId, float rate, const Vector3& hitPoint) {
    if (!AcceptableDamage(*this, rate) || isDead() || MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    // Clamped like every health: a block must never hold a negative health to stream.
    SetHealthValue(healthValue() - rate);
    if (healthValue() > 0.0f) {
        return;
    }
    Dead();
    CreateExplosionEffect(hitPoint, Vector3::up());
    const Character* shooter =
        damageOwnerId.empty() ? nullptr : Character::FindByPlayerId(damageOwnerId);
    if (shooter != nullptr && Character::active.get() == shooter) {
        ReportDestroyed(*this);
    }
}

// Reached from contact, from damage and from a state record. It creates no explosion itself,
// because a contact and a shot place theirs at different points; each caller adds its own.
void Block::Dead() {
    if (_destroyed) {
        return;  // its removal is already on the way
    }
    _destroyed = true;
    _isAlive = false;
    _health = 0.0f;
    DisableCollider(collider);
    SetVisibility(false);
    // The block is already hidden and has no active collider while it waits out the 4 seconds
    // before removal.
    if (engine::World* w = world()) {
        w->Destroy(&object(), kRemoveTime);
    }
}

void Block::OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) {
    (void)hit;
    const float rate = bullet.GetDamageRate(*this);
    if (rate > 0.0f) {
        ApplyBulletDamage(bullet.owner.get(), rate, bullet.position());
    }
}

void Block::CmdApplyDamage(
    const CommandInfo& info,
    std::string damageOwnerId,  // NOLINT(performance-unnecessary-value-param)
    float rate, Vector3 hitPoint) {
    if (EntitledToDamage(*this, info, damageOwnerId)) {
        ApplyDamage(damageOwnerId, rate, hitPoint);
    }
}

BuildNetworkData Block::GetNetworkData() const {
    return BuildNetworkData::Make(_isAlive, _health);
}

void Block::ApplyNetworkData(const BuildNetworkData& data) {
    // As with a building, a record of death goes through Dead and its health is then left unread.
    if (!data.isAlive && _isAlive) {
        Dead();
    }
    if (_isAlive) {
        SetHealthValue(static_cast<float>(data.health));
    }
}

void Block::OnNetworkState(StateStream& stream) {
    if (stream.isWriting()) {
        stream.Write(GetNetworkData());
    } else if (BuildNetworkData data; stream.Read(data)) {
        ApplyNetworkData(data);
    }
}

}  // namespace game
