/*
 * Kicks the local pitch up and eases it back to level, giving way to CameraShake, which writes the
 * same local rotation while it runs.
 */
#include "game/flight/CameraRecoil.h"

#include <cmath>

#include "engine/time/Time.h"
#include "game/core/Geom.h"
#include "game/flight/CameraShake.h"

namespace game {

using engine::Mathf;
using engine::Vector3;

void CameraRecoil::Awake() {
    _shake = GetComponent<CameraShake>();
}

void CameraRecoil::AddRecoil(float rate) {
    isRunning = true;
    Vector3 e = Geom::NormalizeAngles(transform().localEulerAngles());
    e.x -= rate;
    transform().SetLocalEulerAngles(e);
}

void CameraRecoil::Update() {
    if (!isRunning) {
        return;
    }
    // The shake owns the local rotation while it runs and restores it afterwards.
    if (const CameraShake* shake = _shake.get(); shake != nullptr && shake->isRunning) {
        return;
    }
    Vector3 e = Geom::NormalizeAngles(transform().localEulerAngles());
    // At 60 frames per second each step removes about 5% of the pitch, which only approaches zero;
    // the cutoff below ends the kick.
    e.x = Mathf::Lerp(e.x, 0.0f, engine::Clock::deltaTime() * 3.0f);
    if (std::fabs(e.x) < 0.1f) {
        e.x = 0.0f;
        isRunning = false;
    }
    transform().SetLocalEulerAngles(e);
}

}  // namespace game
