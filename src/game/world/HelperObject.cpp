/*
 * Places a map's helper points on the ground and runs the hooks of the classes built on them.
 * Awake collects the renderers and casts against one chosen collider; Start sets the marker's
 * visibility, casts again against everything, and may then destroy the object.
 */
#include "game/world/HelperObject.h"

#include "engine/scene/Scene.h"
#include "game/core/Game.h"

namespace game {

void HelperObject::DescribeFields(engine::FieldTable& t) {
    t.Add("id", &HelperObject::id);
    t.Add("groupId", &HelperObject::groupId);
    t.Add("groupName", &HelperObject::groupName);
    t.Add("showing", &HelperObject::showing);
    t.Add("destroying", &HelperObject::destroying);
    t.Add("grounded", &HelperObject::grounded);
    t.Add("groundClearance", &HelperObject::groundClearance);
    t.Add("groundCollider", &HelperObject::groundCollider);
}

bool HelperObject::visibility() const {
    for (const auto& r : renderers) {
        // The first renderer that still exists answers for all of them, since SetVisibility gives
        // them one common value.
        if (const engine::MeshRenderer* m = r.get()) {
            return m->enabled();
        }
    }
    return false;
}

void HelperObject::SetVisibility(bool value) {
    for (const auto& r : renderers) {
        if (engine::MeshRenderer* m = r.get()) {
            m->SetEnabled(value);
        }
    }
}

engine::Vector3 HelperObject::position() const {
    return transform().position();
}

void HelperObject::Awake() {
    renderers.clear();
    for (auto* r : object().GetComponentsInChildren<engine::MeshRenderer>(true)) {
        renderers.emplace_back(r);
    }
    if (grounded && groundCollider.get() == nullptr) {
        if (engine::World* w = world()) {
            // A collider set in the scene wins; otherwise the first terrain found serves as the
            // ground.
            const auto terrains = w->FindObjectsOfType<engine::TerrainCollider>();
            if (!terrains.empty()) {
                groundCollider = terrains.front();
            }
        }
    }
    // Runs before OnAwake so that the derived class already sees the grounded position.
    UpdatePosition();
    OnAwake();
}

void HelperObject::UpdatePosition() {
    const engine::ColliderComponent* ground = groundCollider.get();
    if (grounded && ground != nullptr) {
        const engine::Vector3 p = transform().position();
        engine::RaycastHit hit;
        // A point at height 20 casts from 120 down to -880; a hit at 12.5 with a clearance of 2
        // puts it at 14.5. Only this collider is tested, and a miss leaves the point where it is.
        const engine::Ray ray(p + engine::Vector3::up() * kGroundRayHeight,
                              engine::Vector3::down());
        if (ground->Raycast(ray, kGroundRayLength, hit)) {
            transform().SetPosition({p.x, hit.point.y + groundClearance, p.z});
        }
    }
    OnUpdatePosition();
}

void HelperObject::DoGrounded(float depth) {
    auto* physics = GetSystem<engine::PhysicsSystem>();
    if (physics == nullptr) {
        return;
    }
    const engine::Vector3 p = transform().position();
    engine::RaycastHit hit;
    if (physics->Linecast(p + engine::Vector3::up(), p + engine::Vector3::down() * depth,
                          engine::kAllLayers, hit)) {
        transform().SetPosition(hit.point);
        engine::Vector3 f = transform().forward();
        f.y = 0.0f;
        // A point facing straight up or down has no direction left once flattened, so it keeps its
        // rotation.
        if (f.sqrMagnitude() > 1e-10f) {
            transform().SetForward(f.normalized());
        }
    }
}

void HelperObject::Start() {
    const Game* game = Game::active;
    const bool showHelpers = game != nullptr && game->showHelpers;
    const bool destroyHelpers = game != nullptr && game->destroyHelpers;
    SetVisibility(showHelpers && showing);
    if (grounded) {
        DoGrounded(kGroundedDepth);
    }
    OnStart();
    // Comes after OnStart, so a derived class can still use the point before its object goes.
    if (destroyHelpers && destroying) {
        if (engine::World* w = world()) {
            w->Destroy(&object());
        }
    }
}

}  // namespace game
