/*
 * Removes either the marked object or just the marker when it wakes, depending on the match's
 * mode.
 */
#include "game/world/Destroyer.h"

#include <algorithm>

#include "engine/scene/Scene.h"
#include "game/core/Game.h"

namespace game {

void Destroyer::DescribeFields(engine::FieldTable& t) {
    t.Add("gameModes", &Destroyer::gameModes);
}

bool Destroyer::isDestroyable() const {
    return std::find(gameModes.begin(), gameModes.end(), Game::gameMode()) != gameModes.end();
}

bool Destroyer::IsDestroying(const engine::SceneObject& obj) {
    for (const engine::Transform* t = &obj.transform(); t != nullptr; t = t->parent()) {
        // The nearest marker decides alone: if it does not list the mode, the answer is false even
        // when one further up does.
        if (const auto* d = t->object().GetComponent<Destroyer>()) {
            return d->isDestroyable();
        }
    }
    return false;
}

void Destroyer::Awake() {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (isDestroyable()) {
        w->Destroy(&object());
    } else {
        w->Destroy(this);
    }
}

}  // namespace game
