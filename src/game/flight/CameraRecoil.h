// The camera's kick when a weapon fires: the view pitches up and settles back to level.
#pragma once

#include "engine/scene/Scene.h"

namespace game {

class CameraShake;

class CameraRecoil : public engine::Component {
public:
    // A kick is settling.
    bool isRunning = false;

    // Kicks the view up by `rate` degrees on top of any kick still settling.
    void AddRecoil(float rate);

    void Awake() override;
    // Settles the pitch toward level on the raw frame time; waits while a shake runs.
    void Update() override;

private:
    engine::Ref<CameraShake> _shake;
};

}  // namespace game
