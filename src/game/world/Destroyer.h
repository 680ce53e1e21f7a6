// A marker that removes the object carrying it in the game modes it lists (one scene serves
// every mode of its map); in the other modes only the marker itself goes.
#pragma once

#include <vector>

#include "engine/scene/Component.h"
#include "game/core/GameMode.h"

namespace engine {
class SceneObject;
}

namespace game {

class Destroyer : public engine::Component {
public:
    std::vector<GameMode> gameModes;

    static void DescribeFields(engine::FieldTable& t);

    // The current match's mode is listed.
    bool isDestroyable() const;
    // A Destroyer on `obj` or, failing that, on its nearest parent that has one says the object
    // goes in this mode.
    static bool IsDestroying(const engine::SceneObject& obj);

    void Awake() override;
};

}  // namespace game
