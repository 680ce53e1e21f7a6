/*
 * Drives a character along a navigation path by passing one velocity between three parties. The
 * agent supplies the direction of the path, the character's speed controller turns it into a
 * velocity, and that velocity goes back to the agent, while the character's body is placed on this
 * object and turned. Initialize has to bind the character first, since Navigate does nothing
 * without both a character and an agent.
 */
#include "game/ai/Navigation.h"

#include "engine/animation/Animation.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/core/VectorXZ.h"
#include "game/objects/Character.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

void Navigation::DescribeFields(engine::FieldTable& t) {
    t.Add("agent", &Navigation::agent);
    t.Add("speedRate", &Navigation::speedRate);
    t.Add("turnSpeed", &Navigation::turnSpeed);
    t.Add("stoppingDistance", &Navigation::stoppingDistance);
    t.Add("rotationType", &Navigation::rotationType);
    t.Add("lookPoint", &Navigation::lookPoint);
}

SpeedController* Navigation::sc() const {
    Character* c = character.get();
    return c != nullptr ? &c->sch : nullptr;
}

Vector3 Navigation::lookDirection() const {
    const Character* c = character.get();
    return c != nullptr ? (lookPoint - c->position()).normalized() : Vector3();
}

Vector3 Navigation::targetPoint() const {
    const engine::NavAgentComponent* a = agent.get();
    return a != nullptr ? a->destination() : Vector3();
}

void Navigation::SetTargetPoint(const Vector3& point) {
    if (engine::NavAgentComponent* a = agent.get()) {
        a->SetDestination({point.x, 0.0f, point.z});
    }
}

// Measured from this object, which the agent moves, whereas lookDirection starts at the
// character's position.
Vector3 Navigation::targetMoveDirection() const {
    const engine::NavAgentComponent* a = agent.get();
    return a != nullptr ? (a->steeringTarget() - transform().position()).normalized() : Vector3();
}

Vector3 Navigation::moveDirection() const {
    const engine::NavAgentComponent* a = agent.get();
    return a != nullptr ? a->velocity().normalized() : Vector3();
}

float Navigation::moveSpeed() const {
    const engine::NavAgentComponent* a = agent.get();
    return a != nullptr ? a->velocity().magnitude() : 0.0f;
}

void Navigation::Initialize(Character& owner) {
    character = &owner;
}

bool Navigation::AgentDone(float minDistance) const {
    // While a path is pending the remaining distance does not yet belong to the new destination,
    // so it must not count as arrival.
    const engine::NavAgentComponent* a = agent.get();
    // Without an agent there is nowhere to go: always arrived.
    return a == nullptr || (!a->pathPending() && a->remainingDistance() < minDistance);
}

void Navigation::Navigate() {
    Character* c = character.get();
    SpeedController* s = sc();
    engine::NavAgentComponent* a = agent.get();
    if (c == nullptr || s == nullptr || a == nullptr) {
        return;
    }
    s->SetDirection(targetMoveDirection());
    // Moving needs both a direction and at least 1 unit left to go; the small threshold treats a
    // near-zero direction as none.
    const bool moving = !(s->direction().sqrMagnitude() < 1e-10f) && !AgentDone(1.0f);
    if (!moving) {
        s->Stop();
    }
    s->Inaction(VectorXZ::Normalized(s->direction()), VectorXZ::Normalized(moveDirection()), 1.0f);
    if (moving) {
        // Slows the vehicle for sharp turns but never speeds it up: at 90 degrees off, a rate of 1
        // drops to 0.75, while 0.5 stays 0.5.
        float rate = speedRate;
        if (rate > kTurningRate &&
            VectorXZ::Angle(s->direction(), c->bodyDirectionXZ()) > kTurningAngle) {
            rate = kTurningRate;
        }
        // With a stopping distance of 10 the vehicle drives at 10 units or more, brakes between 10
        // and 1, and has stopped below 1. A stopping distance of 1 or less therefore leaves no
        // braking zone.
        if (AgentDone(stoppingDistance)) {
            s->Stopping(a->remainingDistance(), stoppingDistance, kBrakeFloor);
        } else {
            s->Moving(rate);
        }
    }
    // A zero lookPoint means that none is set, and the body faces its way of travel; the world
    // origin itself can therefore not be looked at.
    const Vector3 facing = lookPoint.sqrMagnitude() < 1e-10f ? s->direction() : lookDirection();
    if (rotationType == RotationType::XYZ) {
        RotateBody(facing, turnSpeed);
    } else {
        RotateBodyXZ(facing, turnSpeed);
    }
    a->SetVelocity(s->velocity());
    // The body has no motion of its own here: it is put on this object's position, and only the
    // agent receives the velocity.
    c->transform().SetPosition(transform().position());
    OnMoving(s->velocity(), facing);
}

void Navigation::RotateBody(const Vector3& direction, float speed) {
    Character* c = character.get();
    if (c == nullptr || direction.sqrMagnitude() < 1e-10f) {
        return;
    }
    // A zero direction has no heading to look along, hence the return above. The blend covers a
    // share of the remaining turn: at 0.02 s and speed 5 it is a tenth per frame, so the turn
    // slows as it nears its goal.
    const Quaternion to = Quaternion::LookRotation(direction);
    c->transform().SetRotation(
        Quaternion::Lerp(c->transform().rotation(), to, engine::Clock::deltaTime() * speed));
}

void Navigation::RotateBodyXZ(const Vector3& direction, float speed) {
    // The direction is flattened first, so a point above or below does not tilt the body.
    RotateBody(VectorXZ::Normalized(direction), speed);
}

void Navigation::OnMoving(const Vector3& velocity, const Vector3& turnDirection) {
    (void)turnDirection;
    Character* c = character.get();
    if (c == nullptr) {
        return;
    }
    if (auto* animator = c->object().GetComponentInChildren<engine::Animator>()) {
        // The magnitude carries no sign, so driving backwards animates like driving forwards.
        animator->SetFloat("Speed", velocity.magnitude(), 0.1f, engine::Clock::deltaTime());
    }
}

void Navigation::SetAgentEnabled(bool value) {
    if (engine::NavAgentComponent* a = agent.get(); a != nullptr && a->enabled() != value) {
        a->SetEnabled(value);
    }
}

void Navigation::Awake() {
    // An agent assigned through the fields takes precedence over the one on this object.
    if (agent.get() == nullptr) {
        agent = object().GetComponent<engine::NavAgentComponent>();
    }
    if (const Game* g = Game::active; g != nullptr && g->destroyHelpers) {
        // Only the renderer goes; the object must stay, because it carries the agent.
        if (auto* r = object().GetComponent<engine::MeshRenderer>()) {
            world()->Destroy(r);
        }
    }
}

}  // namespace game
