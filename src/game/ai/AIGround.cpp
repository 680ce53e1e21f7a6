/*
 * Gives the two ground units their hooks on top of the shared bot frame. While attacking, OnUpdate
 * turns the gun to the enemy's last seen place, then OnAttackAction starts a burst if the timer is
 * full and the enemy is in range, and the burst calls back into OnFire for each shot. The vehicle
 * also drives between random points around its mission point, in both idle and attack. Unit and
 * gun are looked up by cast at each use, so a wrong kind reads as null and that step is skipped.
 */
#include "game/ai/AIGround.h"

#include "game/ai/Navigation.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Weapon.h"

namespace game {

using engine::Vector3;

namespace {

// The enemy is in sight and its last seen place within fire distance.
bool InRange(const AIBase& ai) {
    // The handle is tested here because callers dereference the enemy right after a true result.
    return ai.isEnemySeen && ai.enemy.get() != nullptr &&
           ai.Distance(ai.enemySeenPosition) < ai.data.fireDistance;
}

void Shoot(AIBase& ai, WeaponAntiAircraft* gun, const Vector3& target) {
    Character* o = ai.owner();
    if (gun == nullptr || o == nullptr) {
        return;
    }
    // The collider goes off before the shot leaves, so that the projectile does not start inside
    // the shooter's own.
    o->DisableCollider(AIBase::kColliderOffTime);
    gun->Fire(target);
}

}  // namespace

// --- anti-aircraft gun ---

AntiAircraft* AIAntiAircraft::unit() const {
    return dynamic_cast<AntiAircraft*>(owner());
}

WeaponAntiAircraft* AIAntiAircraft::gun() const {
    return dynamic_cast<WeaponAntiAircraft*>(weapon());
}

void AIAntiAircraft::Initialize(engine::SceneObject* spawner) {
    // The base sets the weapon that gun() returns, so it has to run first.
    AIBase::Initialize(spawner);
    if (WeaponAntiAircraft* g = gun()) {
        g->SetParent(&transform());
    }
}

void AIAntiAircraft::OnUpdate() {
    if (action == AIAction::Attack) {
        if (WeaponAntiAircraft* g = gun()) {
            // The barrel points at the last seen place, while the shots themselves go to the led
            // and scattered target handed to OnFire.
            g->LookAt(enemySeenPosition);
        }
    }
}

void AIAntiAircraft::OnAttackAction() {
    if (_timerFire.IsFull(kFireInterval) && InRange(*this)) {
        StartFire(*enemy);
    }
}

void AIAntiAircraft::OnFire(const Vector3& target) {
    Shoot(*this, gun(), target);
}

// --- vehicle ---

Vehicle* AIVehicle::unit() const {
    return dynamic_cast<Vehicle*>(owner());
}

WeaponAntiAircraft* AIVehicle::gun() const {
    return dynamic_cast<WeaponAntiAircraft*>(weapon());
}

void AIVehicle::Initialize(engine::SceneObject* spawner) {
    AIBase::Initialize(spawner);
    const Vehicle* v = unit();
    engine::SceneObject* mount = v != nullptr ? v->weaponMount.get() : nullptr;
    // Without a mount the gun keeps the parent it already has.
    if (WeaponAntiAircraft* g = gun(); g != nullptr && mount != nullptr) {
        g->SetParent(&mount->transform());
    }
}

void AIVehicle::OnUpdate() {
    if (action == AIAction::Attack) {
        if (WeaponAntiAircraft* g = gun()) {
            g->LookAt(enemySeenPosition);
        }
    }
}

void AIVehicle::OnIdleAction() {
    const Navigation* nav = navigation.get();
    // The flag keeps the wait from being scheduled again on every frame the vehicle stands at its
    // point.
    if (!_patrolPointSelected && nav != nullptr && nav->AgentDone(kPatrolReach)) {
        _patrolPointSelected = true;
        Invoke("SelectPatrolPoint", kPatrolWait, [this] { SelectPatrolPoint(); });
    }
}

void AIVehicle::SelectPatrolPoint() {
    // Cleared before the agent is tested, so that if the agent is off now, the idle step can
    // schedule another try later.
    _patrolPointSelected = false;
    const Navigation* nav = navigation.get();
    const engine::NavAgentComponent* agent = nav != nullptr ? nav->agent.get() : nullptr;
    if (agent != nullptr && agent->enabled()) {
        // The inner fifth of the radius is left out, so each new point lies clear of the centre: a
        // patrolRadius of 100 gives 20 to 99 units from the mission point.
        UpdateNavParams(
            CreateRandomPointXZ(data.missionPoint, 0.2f * data.patrolRadius, data.patrolRadius));
    }
}

void AIVehicle::UpdateNavParams(const Vector3& targetPoint) {
    Navigation* nav = navigation.get();
    if (nav == nullptr) {
        return;
    }
    // The speed follows the action at the moment a point is chosen. A vehicle that turns to attack
    // on its way keeps the idle rate of 0.5 until the next point is picked.
    switch (action) {
        case AIAction::Idle:
            nav->speedRate = 0.5f;
            nav->turnSpeed = 0.5f;
            nav->stoppingDistance = 10.0f;
            break;
        case AIAction::Attack:
            nav->speedRate = 1.0f;
            nav->turnSpeed = 0.5f;
            nav->stoppingDistance = 10.0f;
            break;
    }
    nav->rotationType = RotationType::XZ;
    nav->lookPoint = Vector3();
    nav->SetTargetPoint(targetPoint);
}

void AIVehicle::OnAttackAction() {
    // An attacking vehicle keeps patrolling, so it fires on the move.
    OnIdleAction();
    if (_timerFire.IsFull(kFireInterval) && InRange(*this)) {
        StartFire(*enemy);
    }
}

void AIVehicle::OnFire(const Vector3& target) {
    Shoot(*this, gun(), target);
}

}  // namespace game
