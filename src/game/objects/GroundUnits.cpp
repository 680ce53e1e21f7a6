/*
 * Turns a ground unit's head, connects the unit to its bot behaviour and shares its aim over the
 * network. The mounted gun's head sets the direction: LateUpdate copies its rotation to the body's
 * own head, and the state stream carries its forward vector after the Character record. Without an
 * anti-aircraft weapon, the body's head stands in for it.
 */
#include "game/objects/GroundUnits.h"

#include <spdlog/spdlog.h>

#include <vector>

#include "engine/scene/Scene.h"
#include "game/objects/Weapon.h"

namespace game {

using engine::Vector3;

WeaponAntiAircraft* GroundUnit::weapon() const {
    return dynamic_cast<WeaponAntiAircraft*>(GetWeapon());
}

engine::Transform* GroundUnit::head() {
    if (const WeaponAntiAircraft* w = weapon()) {
        if (engine::SceneObject* h = w->head.get()) {
            return &h->transform();
        }
    }
    return bodyHead();
}

// A found head is kept for later calls; a failed search is not remembered and walks the tree again
// next time.
engine::Transform* GroundUnit::bodyHead() {
    if (engine::SceneObject* h = _bodyHead.get()) {
        return &h->transform();
    }
    // Depth first, like a search by name, but never into a mounted weapon.
    std::vector<engine::Transform*> open{&transform()};
    while (!open.empty()) {
        engine::Transform* t = open.back();
        open.pop_back();
        if (t != &transform() && t->object().GetComponent<WeaponBase>() != nullptr) {
            continue;
        }
        if (t->object().name() == "head") {
            _bodyHead = &t->object();
            return t;
        }
        const auto& children = t->children();
        // Pushed in reverse because the stack pops the last entry first: children A, B go in as B,
        // A, so A's whole subtree is searched before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            open.push_back(*it);
        }
    }
    return nullptr;
}

void GroundUnit::LateUpdate() {
    const WeaponAntiAircraft* w = weapon();
    const engine::SceneObject* gunHead = w != nullptr ? w->head.get() : nullptr;
    engine::Transform* body = gunHead != nullptr ? bodyHead() : nullptr;
    if (body != nullptr && body != &gunHead->transform()) {
        body->SetRotation(gunHead->transform().rotation());
    }
}

void GroundUnit::OnLoadBot(engine::SceneObject* spawner) {
    engine::World* w = world();
    GroundBots* bots = w != nullptr ? w->Get<GroundBots>() : nullptr;
    if (bots == nullptr) {
        spdlog::warn("{}: no ground bot behaviour in this world; the unit stands idle",
                     object().name());
        return;
    }
    bots->Attach(*this, kind(), spawner);
}

void GroundUnit::OnUIReady() {
    CreateScreenObject("", true, true);
}

void GroundUnit::Update() {
    if (_isAlive) {
        UpdateSmokeEffect();
    }
}

void GroundUnit::OnNetworkState(StateStream& stream) {
    Character::OnNetworkState(stream);
    engine::Transform* h = head();
    if (stream.isWriting()) {
        // One vector is written even without a head, matching the reader's single unconditional
        // read.
        stream.Write(h != nullptr ? h->forward() : transform().forward());
    } else if (Vector3 forward; stream.Read(forward)) {
        // A near-zero vector (length up to 0.001) gives no usable direction, so the head keeps its
        // pose.
        if (h != nullptr && forward.sqrMagnitude() > 1e-6f) {
            h->SetForward(forward);
        }
    }
}

void Vehicle::Awake() {
    Character::Awake();
    engine::SceneObject* body = root.get();
    weaponMount = body != nullptr ? body->FindChild("weaponMount") : nullptr;
}

}  // namespace game
