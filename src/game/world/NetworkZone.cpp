/*
 * Runs a circular play zone through a list of stages and shows its border to the local player.
 * Step is the state machine: the start wait ends in SelectNextSafeZone, which places a safe
 * circle; that stage's wait ends in shrinking; a finished shrink selects the next stage.
 * zoneIndex, isShrinking and remainingTime hold the state, the transforms hold the circles. Update
 * steps the stages only on the master or without a NetworkGame; other clients take the state from
 * ApplyNetworkData. Awake must find the parts before Start detaches and sizes them.
 */
#include "game/world/NetworkZone.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/core/VectorXZ.h"
#include "game/input/InputRoute.h"
#include "game/objects/Character.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"

namespace game {

using engine::Vector3;

namespace {

// Heights are dropped so that zone distances are horizontal: a helicopter 300 up counts as being
// at the point below it.
Vector3 Ground(const Vector3& p) {
    return {p.x, 0.0f, p.z};
}

const ZoneInfo kNoStage{};

}  // namespace

void ZoneInfo::DescribeFields(engine::FieldTable& t) {
    t.Add("time", &ZoneInfo::time, engine::FieldRange::NotNegative());
    t.Add("shrinkSpeed", &ZoneInfo::shrinkSpeed);
    t.Add("radius", &ZoneInfo::radius, engine::FieldRange::NotNegative());
    t.Add("damageRate", &ZoneInfo::damageRate);
}

void NetworkZone::DescribeFields(engine::FieldTable& t) {
    t.Add("showZone", &NetworkZone::showZone);
    t.Add("startTime", &NetworkZone::startTime);
    t.Add("zoneShowingDistance", &NetworkZone::zoneShowingDistance);
    t.Add("wallShowingDistance", &NetworkZone::wallShowingDistance);
    t.Add("zones", &NetworkZone::zones);
}

// --- geometry -----------------------------------------------------------------------------------

Vector3 NetworkZone::zonePosition() const {
    return Ground(transform().position());
}

void NetworkZone::SetZonePosition(const Vector3& p) {
    transform().SetPosition(Ground(p));
}

float NetworkZone::zoneRadius() const {
    return transform().localScale().x;
}

void NetworkZone::SetZoneRadius(float r) {
    transform().SetLocalScale({r, 1.0f, r});
}

// Without a marker object the safe circle reads as the zone itself, and the two safe zone setters
// do nothing.
Vector3 NetworkZone::safeZonePosition() const {
    const engine::SceneObject* s = safeZone.get();
    return s != nullptr ? Ground(s->transform().position()) : zonePosition();
}

void NetworkZone::SetSafeZonePosition(const Vector3& p) {
    if (engine::SceneObject* s = safeZone.get()) {
        s->transform().SetPosition(Ground(p));
    }
}

float NetworkZone::safeZoneRadius() const {
    const engine::SceneObject* s = safeZone.get();
    return s != nullptr ? s->transform().localScale().x : zoneRadius();
}

void NetworkZone::SetSafeZoneRadius(float r) {
    if (engine::SceneObject* s = safeZone.get()) {
        s->transform().SetLocalScale({r, 1.0f, r});
    }
}

// Clamping covers both ends: with three stages, index -1 before the first gives stage 0, and index
// 3 after the last gives stage 2, whose numbers then stay in force.
const ZoneInfo& NetworkZone::activeZone() const {
    if (zones.empty()) {
        return kNoStage;
    }
    return zones[static_cast<std::size_t>(
        std::clamp(zoneIndex, 0, static_cast<int>(zones.size()) - 1))];
}

// A safe radius of 150 in a zone of 600 gives 25. A zone of radius 0 gives 0 instead of dividing
// by zero.
float NetworkZone::shrinkPercent() const {
    const float r = zoneRadius();
    return r > 0.0f ? safeZoneRadius() * 100.0f / r : 0.0f;
}

float NetworkZone::DistanceToZone(const Vector3& position) const {
    return Vector3::Distance(zonePosition(), Ground(position));
}

float NetworkZone::DistanceToSafeZone(const Vector3& position) const {
    return Vector3::Distance(safeZonePosition(), Ground(position));
}

bool NetworkZone::InZone(const Vector3& position) const {
    return DistanceToZone(position) < zoneRadius();
}

bool NetworkZone::InSafeZone(const Vector3& position) const {
    return DistanceToSafeZone(position) < safeZoneRadius();
}

// --- stages -------------------------------------------------------------------------------------

Vector3 NetworkZone::GetRandomSafePoint(float radius) const {
    Vector3 dir;
    while (dir == Vector3::zero()) {
        dir = VectorXZ::RandomDirection();
    }
    const MapArea* area = MapArea::active;
    const float d = area != nullptr ? std::min(area->radius(), zoneRadius()) : zoneRadius();
    // The new circle first touches the limit d from inside, then is pulled back toward the centre
    // by k tenths. With d 100, radius 40 and k 3, p lies 60 out and the result 42 out, so the
    // circle reaches 82 and stays within 100. This needs a radius no larger than d.
    const Vector3 p = zonePosition() + dir * d - dir * radius;
    const float e = DistanceToZone(p);
    const int k = engine::Random::Range(1, 8);
    return p - dir * (e * (static_cast<float>(k) * 0.1f));
}

void NetworkZone::SelectNextSafeZone() {
    isShrinking = false;
    zoneIndex += 1;
    remainingTime = -1.0f;
    const int count = static_cast<int>(zones.size());
    if (zoneIndex >= count) {
        zoneIndex = count;  // the last circle stays for the rest of the match
        return;
    }
    const ZoneInfo& stage = activeZone();
    remainingTime = stage.time;
    SetSafeZoneRadius(stage.radius);
    // The last stage takes the zone's own centre, so its shrink closes in place.
    SetSafeZonePosition(zoneIndex < count - 1 ? GetRandomSafePoint(stage.radius) : zonePosition());
    spdlog::info("Zone stage {} of {}: radius {:.0f} in {:.0f} s", zoneIndex + 1, count,
                 stage.radius, stage.time);
}

void NetworkZone::DoShrink(float dt) {
    const float s = activeZone().shrinkSpeed;
    const Vector3 from = zonePosition();
    const Vector3 to = safeZonePosition();
    const float a = Vector3::Distance(from, to);
    if (a > 1.0f) {
        // a / s is the travel time left, so the radius gap and the centre distance shrink in the
        // same proportion. With a gap of 50, a distance of 100, s 10 and dt 0.1, the gap loses 0.5
        // and the centre moves 1.
        SetZoneRadius(zoneRadius() - (zoneRadius() - safeZoneRadius()) / (a / s) * dt);
        SetZonePosition(from + (to - from).normalized() * (dt * s));
    } else {
        // Within one unit of the target the proportion is no longer used, as a may be 0; the
        // centre snaps over and the radius falls at twice the stage's speed until Step ends the
        // shrink.
        SetZoneRadius(zoneRadius() - 2.0f * s * dt);
        SetZonePosition(to);
    }
}

void NetworkZone::Step(float dt, float shrinkDt) {
    if (isShrinking) {
        DoShrink(shrinkDt);
        isShrinking = zoneRadius() > safeZoneRadius();
        if (!isShrinking) {
            // The last step may overshoot, say from 100.3 to 99.8 for a safe radius of 100, so the
            // radius is set exactly. This has to come before the next stage replaces the safe
            // radius.
            SetZoneRadius(safeZoneRadius());
            SelectNextSafeZone();
        }
        return;
    }
    // A wait of 0 or less is not counted down: a stage without a wait never shrinks. A wait
    // counted down to exactly 0 (frames that divide it) has ended, or it would never end.
    if (remainingTime > 0.0f) {
        remainingTime -= dt;
        if (remainingTime <= 0.0f) {
            // The start wait only brings up the first safe circle, whose own wait must then pass.
            // With startTime 30 and a first stage time of 60, shrinking begins after about 90 s.
            if (zoneIndex < 0) {
                SelectNextSafeZone();
            } else {
                isShrinking = true;
            }
        }
    }
}

// --- what the player sees -----------------------------------------------------------------------

void NetworkZone::UpdateZoneVisibility(const Vector3& playerPosition) {
    if (engine::MeshRenderer* r = renderer.get()) {
        // A radius of 500 and a showing distance of 100 draw the circle once the player is more
        // than 400 from the centre, outside the zone included.
        r->SetEnabled(DistanceToZone(playerPosition) > zoneRadius() - zoneShowingDistance);
    }
}

void NetworkZone::UpdateWallVisibility(const Vector3& playerPosition) {
    engine::MeshRenderer* r = wall.get();
    if (r == nullptr) {
        return;
    }
    const float distance = DistanceToZone(playerPosition);
    const bool near = std::fabs(zoneRadius() - distance) < wallShowingDistance;
    r->SetEnabled(near);
    if (!near) {
        return;
    }
    const Vector3 centre = zonePosition();
    Vector3 out = VectorXZ::Normalized(playerPosition - centre);
    // A player exactly at the centre has no outward direction, so a fixed one stands in.
    if (out == Vector3::zero()) {
        out = Vector3::forward();
    }
    Vector3 at = centre + out * zoneRadius();
    at.y = playerPosition.y;
    engine::SceneObject* moved = _wallObject.get();
    // The renderer may sit on a child of the wall, so the whole wall object is what moves.
    engine::Transform& t = moved != nullptr ? moved->transform() : r->transform();
    t.SetPosition(at);
    t.SetForward(Vector3{centre.x, at.y, centre.z} - at);
}

// --- state stream -------------------------------------------------------------------------------

ZoneNetworkData NetworkZone::GetNetworkData() const {
    return ZoneNetworkData::Make(zoneIndex, isShrinking, remainingTime, safeZonePosition());
}

void NetworkZone::ApplyNetworkData(const ZoneNetworkData& data) {
    zoneIndex = data.zoneIndex;
    isShrinking = data.isShrinking;
    remainingTime = static_cast<float>(data.remainingTime);
    SetSafeZonePosition(data.safeZonePosition);
    if (!zones.empty()) {
        // The radius is not in the data; it is looked up by the zoneIndex set above, so clients
        // need the same zones list as the master.
        SetSafeZoneRadius(activeZone().radius);
    }
}

void NetworkZone::OnNetworkState(StateStream& stream) {
    if (stream.isWriting()) {
        stream.Write(GetNetworkData());
    } else if (ZoneNetworkData d; stream.Read(d)) {
        ApplyNetworkData(d);
    }
}

// --- lifecycle ----------------------------------------------------------------------------------

void NetworkZone::Awake() {
    active.Set(this);
    renderer = object().GetComponent<engine::MeshRenderer>();
    if (renderer.get() == nullptr) {
        // The circle may be drawn by a child (a tall ring under the zone's (r, 1, r) scale).
        if (engine::SceneObject* circle = object().ChildNamed("circle")) {
            renderer = circle->GetComponent<engine::MeshRenderer>();
        }
    }
    safeZone = object().ChildNamed("safeZone");
    if (engine::SceneObject* w = object().ChildNamed("wall")) {
        _wallObject = w;
        wall = w->GetComponent<engine::MeshRenderer>();
        if (wall.get() == nullptr) {
            wall = w->GetComponentInChildren<engine::MeshRenderer>();
        }
    }
    zoneIndex = -1;
    isShrinking = false;
    remainingTime = startTime;
}

void NetworkZone::Start() {
    for (engine::SceneObject* part : {safeZone.get(), _wallObject.get()}) {
        if (part != nullptr) {
            // Once detached, these parts no longer go away with the zone object, so they are
            // listed for OnDestroy.
            part->transform().SetParent(nullptr, true);
            _detached.emplace_back(part);
        }
    }
    if (engine::SceneObject* w = _wallObject.get()) {
        w->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    if (engine::MeshRenderer* w = wall.get()) {
        w->SetEnabled(false);
    }
    const MapArea* area = MapArea::active;
    // Both circles start equal, covering the map area, or with radius 0 at the origin when there
    // is none. The safe circle copies the zone's values, so the zone is set first.
    SetZoneRadius(area != nullptr ? area->size : 0.0f);
    SetZonePosition(area != nullptr ? area->transform().position() : Vector3::zero());
    SetSafeZoneRadius(zoneRadius());
    SetSafeZonePosition(zonePosition());
}

void NetworkZone::Update() {
    if (const Character* me = Character::active) {
        const Vector3 at = me->transform().position();
        if (showZone) {
            UpdateZoneVisibility(at);
        } else {
            UpdateWallVisibility(at);
        }
    }
    const NetworkGame* match = NetworkGame::active;
    if (match != nullptr && !match->isMaster()) {
        return;
    }
    if (App::isConsolePlatform() && match != nullptr && match->isGameStarting) {
        if (InputRoute::Current().ShortcutDown(Shortcut::NextZone)) {
            SelectNextSafeZone();
            // The shortcut skips the wait: the newly selected stage starts shrinking at once,
            // unless the list has run out.
            isShrinking = zoneIndex < static_cast<int>(zones.size());
        }
    }
    Step(engine::Clock::deltaTime(), engine::Clock::smoothDeltaTime());
}

void NetworkZone::OnDestroy() {
    active.Clear(this);
    engine::World* w = world();
    for (const engine::ObjectRef& ref : _detached) {
        if (engine::SceneObject* part = ref.get(); part != nullptr && w != nullptr) {
            w->Destroy(part);
        }
    }
    _detached.clear();
}

}  // namespace game
