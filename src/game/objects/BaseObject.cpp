/*
 * Holds the match's lists of damageable objects and the behaviour those objects share. Awake
 * enters an object in the lists and OnDestroy takes it out, both only while the game is
 * initialized; the counts and the enemy search walk the lists afresh on each call. The health and
 * armour setters clamp to the maximum, and the smoke follows the health percentage whenever
 * UpdateSmokeEffect is called. Teams are compared by pointer, and that one comparison drives the
 * friend and enemy tests, the search and the marker's enemy flag.
 */
#include "game/objects/BaseObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/core/Match.h"
#include "game/core/MatchEvents.h"
#include "game/core/VectorXZ.h"
#include "game/effects/Effect.h"
#include "game/flight/CameraController.h"
#include "game/objects/Character.h"
#include "game/objects/MatchRules.h"
#include "game/objects/Team.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct BaseObjectLists {
    // Register puts every object here, and in at most one of the two lists below.
    std::vector<engine::Ref<BaseObject>> objects;
    std::vector<engine::Ref<BaseObject>> builds;
    std::vector<engine::Ref<Character>> characters;
};

}  // namespace

// Looked up through the current match on each call, so a reference kept across a change of match
// would not follow to the new list.
std::vector<engine::Ref<BaseObject>>& BaseObject::objects() {
    return Match::Current().Part<BaseObjectLists>().objects;
}

std::vector<engine::Ref<BaseObject>>& BaseObject::builds() {
    return Match::Current().Part<BaseObjectLists>().builds;
}

std::vector<engine::Ref<Character>>& BaseObject::characters() {
    return Match::Current().Part<BaseObjectLists>().characters;
}

using engine::Color;
using engine::ObjectRef;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {

// Impacts and explosions are not even created outside these distances of the camera.
constexpr float kImpactViewDistance = 250.0f;
constexpr float kExplosionViewDistance = 500.0f;
constexpr float kSmokeHealthPercent = 30.0f;

// Compares handles, so the entries need not be resolved to live objects. Only the first match is
// erased, and an object that is not listed leaves the list as it was.
template <class T>
void EraseRef(std::vector<engine::Ref<T>>& list, const BaseObject& obj) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const engine::Ref<T>& r) { return r.handle() == obj.handle(); });
    if (it != list.end()) {
        list.erase(it);
    }
}

// x * 100 / max, with a maximum of 0 giving 0: maxArmor 0 is common and must neither read as
// NaN nor block armour pickups that test for "below 100 %".
float Percent(float value, float max) {
    return max > 0.0f ? value * 100.0f / max : 0.0f;
}

}  // namespace

void BaseObject::DescribeFields(engine::FieldTable& t) {
    t.Add("type", &BaseObject::type);
    t.Add("icon", &BaseObject::icon);
    t.Add("id", &BaseObject::id);
    t.Add("title", &BaseObject::title);
    t.Add("height", &BaseObject::_height);
    t.Add("maxHealth", &BaseObject::maxHealth, engine::FieldRange::NotNegative());
    t.Add("maxArmor", &BaseObject::maxArmor, engine::FieldRange::NotNegative());
    t.Add("explosionSize", &BaseObject::explosionSize, engine::FieldRange::NotNegative());
    t.Add("smokeEffect", &BaseObject::smokeEffect);
    t.Add("impactEffect", &BaseObject::impactEffect);
    t.Add("explosionEffect", &BaseObject::explosionEffect);
}

// --- registry -------------------------------------------------------------------------------

void BaseObject::Register(BaseObject& obj) {
    // Nothing checks for an earlier entry, so register an object once: a second entry would be
    // counted twice, and Remove takes out one per call.
    objects().emplace_back(&obj);
    if (obj.isBuild()) {
        builds().emplace_back(&obj);
    } else if (auto* c = dynamic_cast<Character*>(&obj)) {
        characters().emplace_back(c);
    }
}

// Chooses the lists by the same tests as Register, so isBuild() must give the same answer at both
// times. The cast needs the Character part still to exist, which rules out calling this from the
// BaseObject destructor.
void BaseObject::Remove(const BaseObject& obj) {
    EraseRef(objects(), obj);
    if (obj.isBuild()) {
        EraseRef(builds(), obj);
    } else if (dynamic_cast<const Character*>(&obj) != nullptr) {
        EraseRef(characters(), obj);
    }
}

// The lists are scanned for each count and no total is cached, so SetAlive has nothing to keep in
// step.
int BaseObject::GetAliveCount() {
    return static_cast<int>(std::count_if(objects().begin(), objects().end(), [](const auto& r) {
        const BaseObject* o = r.get();
        return o != nullptr && o->isAlive();
    }));
}

int BaseObject::GetAliveCount(ObjectType type) {
    return static_cast<int>(std::count_if(objects().begin(), objects().end(), [&](const auto& r) {
        const BaseObject* o = r.get();
        return o != nullptr && o->isAlive() && o->type == type;
    }));
}

int BaseObject::GetAliveCount(const Team* team) {
    return static_cast<int>(std::count_if(objects().begin(), objects().end(), [&](const auto& r) {
        const BaseObject* o = r.get();
        return o != nullptr && o->isAlive() && o->team() == team;
    }));
}

int BaseObject::GetAliveCount(ObjectType type, const Team* team) {
    return static_cast<int>(std::count_if(objects().begin(), objects().end(), [&](const auto& r) {
        const BaseObject* o = r.get();
        return o != nullptr && o->isAlive() && o->type == type && o->team() == team;
    }));
}

BaseObject* BaseObject::FindNearestEnemy(const BaseObject& from, float maxDistance) {
    const Vector3 origin = from.position();
    BaseObject* best = nullptr;
    // Squared distances avoid a root per object, and the limit shrinks with each hit. With a
    // maxDistance of 100 it starts at 10000; an enemy 30 and 40 away on the two axes gives 2500,
    // which the next one must beat. The comparison is strict, so an enemy exactly at the limit is
    // not found and the earlier entry wins a tie.
    float bestSq = maxDistance * maxDistance;
    // The list of `from`'s own world: a bot never sees another world's objects.
    for (const auto& r : Match::Of(from).Part<BaseObjectLists>().objects) {
        BaseObject* o = r.get();
        // The test against `from` itself is needed because IsEnemy is true for an object without a
        // team compared with itself.
        if (o == nullptr || o == &from || !o->isAlive() || !from.IsEnemy(*o)) {
            continue;
        }
        const Vector3 p = o->position();
        const float dx = p.x - origin.x;
        const float dz = p.z - origin.z;
        const float sq = dx * dx + dz * dz;
        if (sq < bestSq) {
            bestSq = sq;
            best = o;
        }
    }
    return best;
}

// --- identity -------------------------------------------------------------------------------

bool BaseObject::isMine() const {
    return Connection::IsOffline() || NetworkBehaviour::isMine();
}

// --- position -------------------------------------------------------------------------------

Vector3 BaseObject::position() const {
    return transform().position();
}

Vector3 BaseObject::centerPosition() const {
    // Goes along the object's own up axis, not the world's: with a height of 4 the centre is 2
    // above an upright object, but 2 to the side of one lying over.
    return position() + transform().up() * (_height * 0.5f);
}

float BaseObject::Distance(const Vector3& v) const {
    return Vector3::Distance(position(), v);
}

float BaseObject::Distance2D(const Vector3& v) const {
    return VectorXZ::Distance(position(), v);
}

float BaseObject::DistanceToCamera() const {
    return CameraController::DistanceToCamera(position());
}

bool BaseObject::InCameraArea(float maxDistance) const {
    return CameraController::InViewArea(position(), maxDistance);
}

// --- vitals ---------------------------------------------------------------------------------

void BaseObject::SetVisibility(bool value) {
    _visibility = value;
    // Applied once to the renderers present now; one added later is not switched by the stored
    // flag.
    for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        r->SetEnabled(value);
    }
}

void BaseObject::SetHealthValue(float value) {
    // std::clamp requires an upper bound no lower than the lower one, so a negative maximum is
    // treated as 0.
    _health = std::clamp(value, 0.0f, std::max(maxHealth, 0.0f));
}

float BaseObject::healthPercent() const {
    return Percent(_health, maxHealth);
}

void BaseObject::SetHealthPercent(float value) {
    // With a maximum of 200, 30 gives 60 points; 150 would give 300, which SetHealthValue cuts to
    // 200.
    SetHealthValue(maxHealth * value / 100.0f);
}

void BaseObject::SetArmorValue(float value) {
    _armor = std::clamp(value, 0.0f, std::max(maxArmor, 0.0f));
}

float BaseObject::armorPercent() const {
    return Percent(_armor, maxArmor);
}

void BaseObject::SetArmorPercent(float value) {
    // With a maxArmor of 0 any finite percentage ends as 0 points.
    SetArmorValue(maxArmor * value / 100.0f);
}

// --- effects --------------------------------------------------------------------------------

void BaseObject::SetEffectSimulationSpace(SceneObject* obj, engine::SimulationSpace space) {
    // CreateSmoke passes on whatever Instantiate returned, so null has to be accepted.
    if (obj == nullptr) {
        return;
    }
    if (auto* ps = obj->GetComponentInChildren<engine::ParticleSystem>(true)) {
        ps->simulationSpace = space;
    }
}

void BaseObject::DestroyEffect(ObjectRef& obj, float time) {
    if (SceneObject* o = obj.get()) {
        if (auto* ps = o->GetComponentInChildren<engine::ParticleSystem>(true)) {
            // With looping off, the effect can run out during the delay instead of restarting
            // until it is destroyed.
            ps->loop = false;
        }
        if (engine::World* w = o->world()) {
            w->Destroy(o, time);
        }
    }
    // Cleared at once although the object may live on for `time` seconds, so UpdateSmokeEffect can
    // start new smoke while the old is still fading.
    obj.Reset();
}

void BaseObject::CreateSmoke(engine::SimulationSpace space) {
    const SceneObject* smokeTemplate = smokeEffect.get();
    engine::World* w = world();
    if (smokeTemplate == nullptr || w == nullptr) {
        return;
    }
    engine::Transform* parent = &transform();
    // A dead character's smoke is attached to its root object when there is one; in every other
    // case it is attached to this object's own transform.
    if (isDead()) {
        if (auto* c = dynamic_cast<Character*>(this)) {
            if (SceneObject* r = c->root.get()) {
                parent = &r->transform();
            }
        }
    }
    SceneObject* smoke = w->Instantiate(*smokeTemplate, centerPosition(),
                                        smokeTemplate->transform().localRotation(), parent);
    // Replaces the reference without destroying what it pointed to, so check for existing smoke
    // before calling, as UpdateSmokeEffect does.
    _smoke = smoke;
    SetEffectSimulationSpace(smoke, space);
}

void BaseObject::CreateImpactEffect(const Vector3& point, const Vector3& normal) {
    const SceneObject* impact = impactEffect.get();
    engine::World* w = world();
    // The distance is tested from this object's position, not from the hit point, which matters on
    // large objects.
    if (impact == nullptr || w == nullptr || !InCameraArea(kImpactViewDistance)) {
        return;
    }
    w->Instantiate(*impact, point, Quaternion::LookRotation(normal), &transform());
}

void BaseObject::CreateExplosionEffect(const Vector3& point, const Vector3& normal) {
    const SceneObject* explosion = explosionEffect.get();
    engine::World* w = world();
    if (explosion == nullptr || w == nullptr || !InCameraArea(kExplosionViewDistance)) {
        return;
    }
    SceneObject* e =
        w->Instantiate(*explosion, point, Quaternion::LookRotation(normal), &transform());
    if (e != nullptr) {
        // Only an Effect on the top object of the new instance takes explosionSize; otherwise the
        // template's own size stands.
        if (auto* effect = e->GetComponent<Effect>()) {
            effect->size = explosionSize;
        }
    }
}

void BaseObject::CreateDamageEffect(DamageType damageType, const Vector3& hitPoint,
                                    const Vector3& hitNormal) {
    // There is no default case, so a compiler that checks enum switches can point out a damage
    // type added later.
    switch (damageType) {
        case DamageType::Rocket:
            CreateExplosionEffect(hitPoint, hitNormal);
            break;
        case DamageType::Bullet:
            CreateImpactEffect(hitPoint, hitNormal);
            break;
        case DamageType::None:
            break;
    }
}

void BaseObject::UpdateSmokeEffect() {
    const float percent = healthPercent();
    // With a maximum of 200, 59 points are 29.5 % and smoke, while 60 are exactly 30 % and do not.
    // A maximum of 0 reads as 0 % and therefore smokes.
    if (percent < kSmokeHealthPercent) {
        // A null here also covers smoke that was destroyed elsewhere, which is then created again.
        if (_smoke.get() == nullptr) {
            CreateSmoke(engine::SimulationSpace::Local);
        }
    } else if (_smoke.get() != nullptr) {
        DestroyEffect(_smoke, 1.0f);
    }
}

// --- relations ------------------------------------------------------------------------------

bool BaseObject::IsFriend(const BaseObject& other) const {
    // Two objects without a team are not friends, although their team pointers are equal.
    return _team != nullptr && other._team.get() == _team.get();
}

bool BaseObject::IsEnemy(const BaseObject& other) const {
    // The exact opposite of IsFriend: an object without a team is the enemy of everyone, itself
    // included, so callers that may compare an object with itself must rule that out first.
    return _team == nullptr || other._team.get() != _team.get();
}

Color BaseObject::GetUIColor() const {
    // Tested before the team, so the local player's character keeps the player colour even when it
    // has a team.
    if (Character::active != nullptr && Character::active.get() == this) {
        return MatchRules::PlayerColorIn(world());
    }
    if (_team != nullptr) {
        return _team->color;
    }
    return MatchRules::BotPlayerColorIn(world());
}

// --- HUD ------------------------------------------------------------------------------------

void BaseObject::CreateScreenObject(const std::string& name, bool showIcon, bool showHealth) {
    // The colour is taken at this moment, so set the team before asking for the marker.
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::ScreenMarker,
                                   .flag = showIcon,
                                   .number = showHealth ? 1 : 0,
                                   .subject = engine::Ref<engine::Component>(this),
                                   .text = name,
                                   .color = GetUIColor()});
}

bool BaseObject::isEnemy() const {
    const Character* local = Character::active;
    if (local == nullptr) {
        return true;
    }
    // The local character is excluded by identity, because without a team it would count as its
    // own enemy.
    return local != static_cast<const BaseObject*>(this) && local->IsEnemy(*this);
}

bool BaseObject::isPlayerHeli() const {
    const auto* c = dynamic_cast<const Character*>(this);
    return c != nullptr && c->isPlayer && type == ObjectType::Heli;
}

// --- hooks ----------------------------------------------------------------------------------

void BaseObject::UpdateBodyView() {
    const Color color = _isAlive ? Color(1, 1, 1, 1) : Color(0.25f, 0.25f, 0.25f, 1);
    std::vector<engine::MeshRenderer*> renderers;
    // A character with a body list has only those renderers tinted. If all of the listed renderers
    // are gone nothing is tinted, as the search through the descendants is used only for an empty
    // list.
    if (auto* c = dynamic_cast<Character*>(this); c != nullptr && !c->bodies.empty()) {
        for (const auto& r : c->bodies) {
            if (auto* mr = r.get()) {
                renderers.push_back(mr);
            }
        }
    } else {
        renderers = object().GetComponentsInChildren<engine::MeshRenderer>(true);
    }
    for (auto* r : renderers) {
        // The colour is replaced rather than blended, so an earlier main colour does not come back
        // on revival.
        r->material().mainColor = color;
    }
}

void BaseObject::OnBulletDamage(Bullet& bullet, const engine::RaycastHit& hit) {
    (void)bullet;
    (void)hit;
}

void BaseObject::Awake() {
    // The lists belong to a match, so an object that wakes before the game is initialized is not
    // entered here. An override of Awake must call this one to be registered.
    if (Game::initialized()) {
        Register(*this);
    }
}

void BaseObject::OnDestroy() {
    // When the match scene is torn down after its controller has gone, nothing of this runs.
    if (!Game::initialized() || Game::active == nullptr) {
        return;
    }
    Remove(*this);
    // SetTeam only stores the pointer, so the team's side of the membership has to be ended here.
    if (_team != nullptr) {
        _team->RemoveObject(*this);
    }
}

}  // namespace game
