// The bot behaviour as its character sees it: the AI attaches a component derived from this
// when the character loads as a bot.
#pragma once

#include "engine/scene/Scene.h"

namespace game {

class BotBehaviour : public engine::Component {
public:
    // The bot comes back: health and armour restored, placed at its spawner.
    virtual void OnRespawn() = 0;
};

}  // namespace game
