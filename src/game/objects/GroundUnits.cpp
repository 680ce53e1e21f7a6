#include "game/objects/GroundUnits.h"

#include <spdlog/spdlog.h>

#include "engine/scene/World.h"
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
    if (engine::SceneObject* h = _head.get()) {
        return &h->transform();
    }
    engine::SceneObject* h = object().FindChild("head");
    _head = h;
    return h != nullptr ? &h->transform() : nullptr;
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
        stream.Write(h != nullptr ? h->forward() : transform().forward());
    } else if (Vector3 forward; stream.Read(forward)) {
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
