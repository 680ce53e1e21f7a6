// A marker that removes the object carrying it (and everything under it) in some game modes.
// The map's helpers sit above the objects and derive their marker from this; the objects ask
// it when they wake, so one placed in the mode's way never registers.
#pragma once

#include "engine/scene/Scene.h"

namespace engine {
class SceneObject;
}

namespace game {

class ModeRemoval : public engine::Component {
public:
    // The current match's mode removes the object.
    virtual bool isDestroyable() const = 0;

    // The marker on `obj` or, failing that, on its nearest parent that has one says the object
    // goes in this mode; without a marker nothing goes.
    static bool IsDestroying(const engine::SceneObject& obj);
};

}  // namespace game
