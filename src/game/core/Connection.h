// Whether a world plays in a room: the one answer of the world's network seam. The seam
// (game/net's Network) implements this and installs itself in its world; this floor only
// declares it so that every floor, the HUD's included, asks the same question.
#pragma once

#include <string>

#include "engine/scene/Scene.h"

namespace game {

class Connection {
public:
    virtual ~Connection() = default;
    virtual bool isOffline() const = 0;
    // Smoothed round trip to the server in milliseconds (0 offline).
    virtual int roundTripTime() const { return 0; }
    // The code of the server's region ("eu"), "" when none is known.
    virtual std::string regionCode() const { return {}; }

    // The answer of the current world's seam; a world without one (and no world) is offline.
    static bool IsOffline() {
        const engine::World* w = engine::World::Current();
        const Connection* seam = w != nullptr ? w->Get<Connection>() : nullptr;
        return seam == nullptr || seam->isOffline();
    }
    static bool IsOnline() { return !IsOffline(); }
};

}  // namespace game
