/*
 * Steers a bot's aircraft through its motor and fires its wing gun. Initialize mounts the gun and
 * secures a motor, which the patrol and attack steps need and without which they do nothing. Idle
 * flight picks a new patrol point once the current one is near. Attack flight alternates between
 * closing on the enemy's last seen position and breaking away at a random height, with firing
 * checked apart from steering.
 */
#include "game/ai/AIAircraft.h"

#include <cmath>
#include <vector>

#include "game/aircraft/Aircraft.h"
#include "game/aircraft/Rotor.h"
#include "game/core/Utils.h"
#include "game/core/VectorXZ.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Weapon.h"
#include "game/world/MapArea.h"

namespace game {

using engine::Vector3;

namespace {

// Without a map area a bot patrols round its home point out to this distance.
constexpr float kHomePatrolRadius = 500.0f;

// A null object gives false, so an attack whose enemy is gone uses the ground distances.
bool IsAircraft(const BaseObject* obj) {
    return dynamic_cast<const Aircraft*>(obj) != nullptr;
}

}  // namespace

Aircraft* AIAircraft::aircraft() const {
    return dynamic_cast<Aircraft*>(owner());
}

WeaponHeli* AIAircraft::gun() const {
    return dynamic_cast<WeaponHeli*>(weapon());
}

void AIAircraft::Initialize(engine::SceneObject* spawner) {
    AIBase::Initialize(spawner);
    Character* o = owner();
    if (WeaponHeli* g = gun(); g != nullptr && o != nullptr) {
        engine::SceneObject* r = o->root.get();
        // An owner without a root object carries the gun on its own transform instead.
        g->SetParent(r != nullptr ? &r->transform() : &o->transform());
        g->SetPivot(Pivot::Wing);
        if (auto* a = dynamic_cast<BaseAircraft*>(o)) {
            a->SelectWeapon(g);
        }
    }
    motor = object().GetComponent<AircraftMotor>();
    if (motor.get() == nullptr) {
        motor = object().AddComponent<AircraftMotor>();
    }
}

float AIAircraft::GetRandomHeigth() const {
    const MapArea* area = MapArea::active;
    if (area == nullptr) {
        return transform().position().y;
    }
    const int lo = static_cast<int>(area->minHeigth);
    const int hi = static_cast<int>(area->maxHeigth);
    return static_cast<float>(hi > lo ? Utils::RandomRange(lo, hi) : lo);
}

void AIAircraft::SelectPatrolPoint() {
    AircraftMotor* m = motor.get();
    if (m == nullptr) {
        return;
    }
    const Character* o = owner();
    std::vector<const BaseObject*> candidates;
    for (const auto& ref : BaseObject::objects()) {
        const BaseObject* obj = ref.get();
        if (obj == nullptr || !obj->isAlive() || obj == o || IsAircraft(obj)) {
            continue;
        }
        // Only a shared, non-null team rules an object out: a bot without a team may patrol
        // towards anything alive that is not an aircraft.
        if (o != nullptr && o->team() != nullptr && obj->team() == o->team()) {
            continue;
        }
        candidates.push_back(obj);
    }
    Vector3 point;
    if (!candidates.empty()) {
        point = Utils::RandomObject(candidates)->position();
    } else if (const MapArea* area = MapArea::active) {
        const float r = area->radius();
        point = CreateRandomPointXZ(area->transform().position(), 0.1f * r, r);
    } else {
        point = CreateRandomPointXZ(data.missionPoint, 0.1f * kHomePatrolRadius, kHomePatrolRadius);
    }
    // Replaces the height of whichever point was chosen, so a ground object only supplies x and z.
    point.y = GetRandomHeigth();
    m->SetMoveSpeed(kPatrolSpeed);
    m->SetTurnSpeed(kPatrolTurn);
    m->SetDestination(point);
}

void AIAircraft::OnIdleAction() {
    const AircraftMotor* m = motor.get();
    if (m != nullptr && m->destinationDistance() < kPatrolReach) {
        SelectPatrolPoint();
    }
}

void AIAircraft::OnAttackAction() {
    AircraftMotor* m = motor.get();
    if (m == nullptr) {
        return;
    }
    m->SetMoveSpeed(kAttackSpeed);
    m->SetTurnSpeed(kAttackTurn);
    // Read every frame: the enemy may have been destroyed since the last decision tick.
    BaseObject* e = enemy.get();
    const bool air = IsAircraft(e);
    if (_timerSelect.IsFull(kSelectInterval)) {
        const float breakAway = air ? kBreakAwayAircraft : kBreakAwayGround;
        Vector3 chase = enemySeenPosition;
        if (const MapArea* area = MapArea::active; area != nullptr && chase.y < area->minHeigth) {
            // Keeps the chase off the ground: with a minimum of 40, an enemy seen at 3 is
            // approached at 40, while one at 60 stays at 60.
            chase.y = area->minHeigth;
        }
        // Must be set before the distance is read, since the break-away test measures to this
        // point. When it passes, the escape point below replaces it in the same call.
        m->SetDestination(chase);
        if (m->destinationDistance() < breakAway) {
            StartEscaping(kEscapeTime);
            Vector3 away = transform().position() + VectorXZ::RandomDirection() * kEscapeDistance;
            away.y = GetRandomHeigth();
            m->SetDestination(away);
        }
    }
    if (_timerFire.IsFull(kFireInterval) && e != nullptr && isEnemySeen &&
        InViewArea(e->centerPosition(), data.fireDistance,
                   air ? kFireConeAircraft : kFireConeGround)) {
        StartFire(*e);
    }
}

void AIAircraft::OnFire(const Vector3& target) {
    WeaponHeli* g = gun();
    Character* o = owner();
    if (g == nullptr || o == nullptr) {
        return;
    }
    o->DisableCollider(kColliderOffTime);
    // Reached only with both gun and owner present, so the shot count leaves out calls that
    // returned early.
    g->FireSingle(target);
    ++shots;
}

}  // namespace game
