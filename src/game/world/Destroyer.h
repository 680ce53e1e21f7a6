// A marker that removes the object carrying it in the game modes it lists (one scene serves
// every mode of its map); in the other modes only the marker itself goes.
#pragma once

#include <vector>

#include "engine/scene/Scene.h"
#include "game/core/GameMode.h"
#include "game/objects/ModeRemoval.h"

namespace engine {
class SceneObject;
}

namespace game {

// The objects below the map's helpers (buildings) ask it as their ModeRemoval.
class Destroyer : public ModeRemoval {
public:
    std::vector<GameMode> gameModes;

    static void DescribeFields(engine::FieldTable& t);

    // The current match's mode is listed.
    bool isDestroyable() const override;
    // A Destroyer on `obj` or, failing that, on its nearest parent that has one says the object
    // goes in this mode.
    static bool IsDestroying(const engine::SceneObject& obj);

    void Awake() override;
};

}  // namespace game
