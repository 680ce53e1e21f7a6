// A world's network seam that only answers whether the world is online: for tests of what the
// HUD and menus show online, without a room behind it.
#pragma once

#include "engine/scene/World.h"
#include "game/core/Connection.h"

namespace game::test {

class OnlineSeam : public Connection {
public:
    explicit OnlineSeam(engine::World& world, bool isOnline = true)
        : online(isOnline), _world(world) {
        world.Set<Connection>(this);
    }
    ~OnlineSeam() override {
        if (_world.Get<Connection>() == this) {
            _world.Set<Connection>(nullptr);
        }
    }
    OnlineSeam(const OnlineSeam&) = delete;
    OnlineSeam& operator=(const OnlineSeam&) = delete;

    bool isOffline() const override { return !online; }
    int roundTripTime() const override { return roundTrip; }
    std::string regionCode() const override { return region; }

    bool online;
    int roundTrip = 0;
    std::string region;

private:
    engine::World& _world;
};

}  // namespace game::test
