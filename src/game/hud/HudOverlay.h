// A match started straight from the command line never passed the boot scene, which creates the
// overlay every scene shares (loading screens, dialog box, house video) and the sound manager.
// The HUD scene carries this component so such a match gets both, kept across loads as the boot
// scene keeps them; arriving from the lobby, it finds them and does nothing.
#pragma once

#include "engine/scene/Scene.h"

namespace game {

class HudOverlay : public engine::Component {
public:
    engine::ObjectRef overlay;       // the template of the overlay
    engine::ObjectRef soundManager;  // the template of the sound manager

    static void DescribeFields(engine::FieldTable& t);

    void Awake() override;
};

}  // namespace game
