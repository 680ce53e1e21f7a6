/*
 * Ensures the shared overlay and the sound manager exist when the HUD wakes. Each is looked up
 * through its own global handle and, when missing, copied from its template and kept across scene
 * loads.
 */
#include "game/hud/HudOverlay.h"

#include "engine/scene/Scene.h"
#include "game/effects/SoundManager.h"
#include "game/ui/DialogBox.h"

namespace game {

namespace {

void Create(engine::World& world, const engine::ObjectRef& tpl) {
    // An unset template or a failed copy is skipped silently.
    if (const engine::SceneObject* original = tpl.get()) {
        if (engine::SceneObject* copy = world.Instantiate(*original)) {
            world.KeepAcrossLoads(copy);
        }
    }
}

}  // namespace

void HudOverlay::DescribeFields(engine::FieldTable& t) {
    t.Add("overlay", &HudOverlay::overlay);
    t.Add("soundManager", &HudOverlay::soundManager);
}

void HudOverlay::Awake() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    // The dialog box stands for the whole overlay here.
    if (DialogBox::active() == nullptr) {
        Create(*w, overlay);
    }
    if (SoundManager::active == nullptr) {
        Create(*w, soundManager);
    }
}

}  // namespace game
