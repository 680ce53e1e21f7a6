// The match as the HUD reads it. The widgets sit below the object and match floors, so they ask
// this interface; the game's bridge (HudFeed) implements it from the object registry, the teams
// and the match clock and registers it with world.Set<HudMatch>(...). Without one the widgets
// that need it skip their update.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace game {

// The play zone: the current circle and the next (safe) one.
struct HudZone {
    int zoneIndex = -1;  // below 0: no zone yet
    int zoneCount = 0;
    bool isShrinking = false;
    float shrinkPercent = 0.0f;
    float remainingTime = 0.0f;
    engine::Vector3 center;
    float radius = 0.0f;
    engine::Vector3 safeCenter;
    float safeRadius = 0.0f;
};

// One kind of object a team fields, with how many of it are alive.
struct HudTypeCount {
    int type = 0;      // the ObjectType value (orders the icons)
    std::string name;  // lower-case ObjectType name, the icon's sprite name
    int alive = 0;
};

struct HudTeam {
    bool exists = false;
    engine::Color color = engine::Color::white();
    int alive = 0;
    // In the order the team's objects were added, each kind once.
    std::vector<HudTypeCount> types;
};

// The match clock as the match lifecycle announces it.
struct HudClock {
    bool isGameStarting = false;  // the match has started
    bool isCountdown = false;     // the countdown before the start runs
    float remainingTime = 0.0f;   // of the countdown
    float remainingGameTime = 0.0f;
    int joinedPlayerCount = 0;
};

class HudMatch {
public:
    virtual ~HudMatch() = default;
    virtual HudClock clock() const = 0;
    virtual int alivePlayerCount() const = 0;
    // The local player's character (a ScreenTarget), none before the first spawn.
    virtual engine::Component* localPlayer() const = 0;
    virtual bool isLocalPlayerAlive() const = 0;
    virtual int localKills() const = 0;
    // False while the match has no zone.
    virtual bool zone(HudZone& out) const = 0;
    virtual HudTeam myTeam() const = 0;
    virtual HudTeam rivalTeam() const = 0;
};

}  // namespace game
