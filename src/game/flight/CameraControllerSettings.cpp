// The rig's share of the player's settings. Kept apart from the rig's frame: the saved
// records' enumerations and the match core's are declared twice for now and cannot meet in
// one translation unit.
#include "game/data/Profile.h"
#include "game/flight/CameraController.h"

namespace game {

void CameraController::ApplySettings() {
    if (const Settings* s = Profile::SettingsOf(*this)) {
        rotationSpeedNormal = s->normalAimSens;
        rotationSpeedZoom = s->zoomAimSens;
        rotationSpeedFree = s->freeLookSens;
    }
}

void CameraController::ListenToSettings(bool on) {
    if (on) {
        Settings::SetReader(SettingsReader::Camera, *this, [](engine::Component& c) {
            static_cast<CameraController&>(c).ApplySettings();
        });
    } else {
        Settings::ClearReader(SettingsReader::Camera, *this);
    }
}

}  // namespace game
