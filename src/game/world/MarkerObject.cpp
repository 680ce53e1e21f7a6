/*
 * Runs a waypoint from setup to removal: scaled and animated once, then turned to the camera each
 * frame until its lifetime ends or the followed root comes near.
 */
#include "game/world/MarkerObject.h"

#include "engine/scene/Scene.h"
#include "game/flight/CameraController.h"

namespace game {

using engine::Vector3;

void MarkerObject::DescribeFields(engine::FieldTable& t) {
    t.Add("size", &MarkerObject::size);
    t.Add("lifeTime", &MarkerObject::lifeTime);
    t.Add("animationSpeed", &MarkerObject::animationSpeed);
    t.Add("destroyDistance", &MarkerObject::destroyDistance);
}

void MarkerObject::Awake() {
    animation = object().GetComponentInChildren<engine::Animation>(true);
}

void MarkerObject::Start() {
    if (engine::Animation* a = animation.get()) {
        a->Play("idle", animationSpeed);
    }
    transform().SetLocalScale({size, size, size});
    // A waypoint with a life of its own goes when that life is over, reached or not.
    if (lifeTime > 0.0f) {
        DestroyOnce(lifeTime);
    }
}

void MarkerObject::Update() {
    const CameraController* cam = CameraController::active;
    if (cam == nullptr) {
        return;
    }
    Vector3 toCamera = cam->view().position - transform().position();
    toCamera.y = 0.0f;
    // With the height dropped, a camera straight overhead leaves a zero vector with no direction,
    // so the old rotation stays.
    if (toCamera.sqrMagnitude() > 1e-6f) {
        transform().SetRotation(engine::Quaternion::LookRotation(toCamera));
    }
    if (const engine::SceneObject* root = cam->target.get();
        root != nullptr &&
        Vector3::Distance(root->transform().position(), transform().position()) < destroyDistance) {
        DestroyOnce(0.0f);
    }
}

void MarkerObject::DestroyOnce(float delay) {
    if (_destroyed && delay <= 0.0f) {
        return;
    }
    if (engine::World* w = world()) {
        // Only an immediate request raises the flag. A marker with a lifeTime of 30 has its
        // delayed destroy pending, yet can still go at once when reached at second 5.
        _destroyed = delay <= 0.0f;
        w->Destroy(&object(), delay);
    }
}

}  // namespace game
