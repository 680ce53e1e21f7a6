/*
 * Turns the visible rotors and flies a bot helicopter toward a destination. Rotor::Start leaves
 * either separate blades or a propeller disc, depending on whether a match is initialised, and
 * Turn then drives both the rotation and the look of what is left from one spin speed.
 * AircraftMotor is independent of that: it turns the nose, moves along it and feeds the animator,
 * using the owner's sch, which BaseAircraft::Awake has set up. Both Update methods do nothing
 * while the owner is missing or dead.
 */
#include "game/aircraft/Rotor.h"

#include <algorithm>
#include <string>

#include "engine/animation/Animation.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/core/Game.h"
#include "game/flight/CameraController.h"
#include "game/objects/MatchRules.h"

namespace game {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

// --- Rotor ------------------------------------------------------------------------------------

void Rotor::DescribeFields(engine::FieldTable& t) {
    t.Add("wingCount", &Rotor::wingCount);
    t.Add("turnDirection", &Rotor::turnDirection);
    t.Add("maxWingAngle", &Rotor::maxWingAngle);
}

// More blades turn slower, so blades pass a given point at the same rate: 2 blades give 2000, 4
// give 1000. The test also keeps a zero count out of the division.
float Rotor::TopSpin(std::int32_t count) {
    return count > 0 ? kTopSpinPerBlades / static_cast<float>(count) : 0.0f;
}

float Rotor::WingAngle(float maxAngle, float spin, float topSpin) {
    if (!(topSpin > 0.0f)) {
        return -maxAngle;
    }
    // With maxAngle 10 and topSpin 1000, a spin of 0 gives -10, 500 gives 0 and 1000 gives 10.
    return maxAngle * spin * 2.0f / topSpin - maxAngle;
}

int Rotor::DiscFrame(float spin, float topSpin) {
    if (!(topSpin > 0.0f) || !(spin > 0.0f)) {
        return 0;
    }
    // Adding 0.5 before the cast rounds to the nearest frame. For a topSpin of 1000 the divisor is
    // 800, so a spin of 100 gives frame 0, 300 gives 1, 600 gives 2, and 800 or more gives 3.
    const float f = std::clamp(spin / (0.8f * topSpin), 0.0f, 1.0f);
    return std::min(static_cast<int>(f * static_cast<float>(kDiscFrames - 1) + 0.5f),
                    kDiscFrames - 1);
}

void Rotor::ShowDiscFrame() {
    SceneObject* p = propeller.get();
    if (p == nullptr) {
        return;
    }
    const int frame = DiscFrame(sc.speed(), sc.maxSpeed);
    // The material is touched only when the frame changes. _discFrame starts at -1, so the first
    // call gets through even for frame 0.
    if (frame == _discFrame) {
        return;
    }
    _discFrame = frame;
    if (auto* r = p->GetComponent<engine::MeshRenderer>()) {
        // The offset is a share of the texture's width: frame 2 of 4 starts at 0.5.
        r->material().mainTextureOffset = {
            static_cast<float>(frame) / static_cast<float>(kDiscFrames), 0.0f};
    }
}

void Rotor::Awake() {
    wings.clear();
    if (engine::Transform* p = transform().Find("propeller")) {
        propeller = &p->object();
    }
    owner = object().GetComponentInParent<BaseAircraft>(true);
    sc.acceleration = kSpinAcceleration;
    sc.deceleration = kSpinAcceleration;
    // wingCount is read here, so it must be set before Awake.
    sc.maxSpeed = TopSpin(wingCount);
}

void Rotor::Start() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (!Game::initialized()) {
        if (SceneObject* p = propeller.get()) {
            w->Destroy(p);
            propeller.Reset();
        }
        const std::size_t n = transform().childCount();
        // Blade names count from 1, and the number of children bounds the search; a gap in the
        // numbering is skipped.
        for (std::size_t i = 1; i <= n; ++i) {
            if (engine::Transform* wing = transform().Find("wing" + std::to_string(i))) {
                wings.emplace_back(&wing->object());
            }
        }
        // Sets the resting droop at once, since Turn may not run here.
        SetWingsAngle(-maxWingAngle);
        return;
    }
    SceneObject* p = propeller.get();
    // Leaving before the clean-up means a rotor without a disc keeps its blades and stays visible.
    if (p == nullptr) {
        return;
    }
    for (engine::MeshRenderer* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        SceneObject* o = &r->object();
        // Spares the rotor's own object, the disc and whatever hangs under the disc. `wings` stays
        // empty on this path, so Turn skips the blade pitch.
        if (o != &object() && o != p && !o->transform().IsChildOf(p->transform())) {
            w->Destroy(o);
        }
    }
}

void Rotor::SetVisibility(bool value) {
    _visibility = value;
    for (engine::MeshRenderer* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        r->SetEnabled(value);
    }
}

// Only x is replaced; y and z keep each blade's own orientation around the hub.
void Rotor::SetWingsAngle(float angle) {
    for (const engine::ObjectRef& w : wings) {
        if (SceneObject* o = w.get()) {
            const Vector3 e = o->transform().localEulerAngles();
            o->transform().SetLocalEulerAngles({angle, e.y, e.z});
        }
    }
}

void Rotor::Turn() {
    // Comes first because the step, the blade pitch and the disc frame below all read the updated
    // speed. At 1000 degrees per second, a 0.02 s frame turns 20 degrees, and a turnDirection of
    // -1 reverses it.
    sc.Moving(1.0f);
    const float step =
        engine::Clock::smoothDeltaTime() * sc.speed() * static_cast<float>(turnDirection);
    transform().Rotate(Vector3(0.0f, -step, 0.0f), engine::Space::Self);
    if (!wings.empty()) {
        SetWingsAngle(WingAngle(maxWingAngle, sc.speed(), sc.maxSpeed));
    }
    ShowDiscFrame();
}

void Rotor::Update() {
    if (!Game::initialized() || !Game::isUIReady()) {
        return;
    }
    const BaseAircraft* a = owner.get();
    if (a == nullptr || !a->isAlive() || !a->engineStarting) {
        return;
    }
    // Out of range the spin speed is frozen along with the angle, so a rotor coming back into view
    // resumes from where it stopped.
    if (!CameraController::InViewArea(transform().position(), kViewDistance)) {
        return;
    }
    Turn();
}

// --- AircraftMotor ----------------------------------------------------------------------------

void AircraftMotor::Awake() {
    owner = GetComponent<BaseAircraft>();
}

void AircraftMotor::Start() {
    // Starting at its own position gives a bot without orders no direction to turn to.
    _destination = transform().position();
}

Vector3 AircraftMotor::destinationDirection() const {
    return (_destination - transform().position()).normalized();
}

float AircraftMotor::destinationDistance() const {
    return Vector3::Distance(transform().position(), _destination);
}

void AircraftMotor::Update() {
    const BaseAircraft* a = owner.get();
    // DoMoving writes the transform directly, so running it for a player's helicopter, or one that
    // is not mine, would compete with whatever places those.
    if (a == nullptr || !a->isAlive() || a->isPlayer || !a->isMine() ||
        MatchRules::IsGameCompletedIn(world())) {
        return;
    }
    DoMoving();
}

void AircraftMotor::DoMoving() {
    BaseAircraft* a = owner.get();
    if (a == nullptr) {
        return;
    }
    // Taken before the move and used again by Animate. The step below follows the nose, not this
    // direction, so the helicopter flies an arc that widens as _turnSpeed drops. Nothing here
    // brakes on arrival; the speed follows what SetMoveSpeed asked for.
    const Vector3 d = destinationDirection();
    Rotate(d, _turnSpeed);
    a->sch.Moving(_moveSpeed);
    const Vector3 v = transform().forward() * a->sch.speed();
    transform().SetPosition(transform().position() + v * engine::Clock::smoothDeltaTime());
    Animate(v, d);
}

void AircraftMotor::Rotate(const Vector3& direction, float speed) {
    if (direction == Vector3::zero()) {
        return;
    }
    // The same easing as BaseAircraft::TurnBody, but without its pitch limits or levelled roll.
    transform().SetRotation(Quaternion::Lerp(transform().rotation(),
                                             Quaternion::LookRotation(direction),
                                             engine::Clock::smoothDeltaTime() * speed));
}

void AircraftMotor::Animate(const Vector3& velocity, const Vector3& direction) {
    BaseAircraft* a = owner.get();
    auto* animator = GetComponent<engine::Animator>();
    if (a == nullptr || animator == nullptr) {
        return;
    }
    const float dt = engine::Clock::smoothDeltaTime();
    const engine::Vector2 m = a->Get2DMoveDirection(velocity, 15.0f);
    animator->SetFloat("X", m.x, 0.1f, dt);
    animator->SetFloat("Y", m.y, 0.1f, dt);
    animator->SetFloat("Vel", velocity.magnitude(), 0.1f, dt);
    // Height is removed from both vectors so that the angle is heading alone. Rotate has already
    // run, so this is the turn still left; DirA carries its size without the side.
    Vector3 from = transform().forward();
    from.y = 0.0f;
    Vector3 to = direction;
    to.y = 0.0f;
    const float dir = Vector3::SignedAngle(from, to, Vector3::up());
    animator->SetFloat("Dir", dir, 0.2f, dt);
    animator->SetFloat("DirA", std::fabs(dir), 0.2f, dt);
}

}  // namespace game
