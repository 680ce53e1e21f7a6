// The match modes, the bots' difficulty, and the physics layer numbers and masks.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"

namespace game {

enum class GameMode : std::int32_t {
    None = 0,
    Training = 100,
    HeliRun = 101,
    Solo = 200,
    Team = 201,
};

// Solo and Team: the modes played in a network room when online.
constexpr bool IsOnlineMode(GameMode mode) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(mode) - 200) < 2u;
}

enum class Difficulty : std::int32_t {
    Easy = 0,
    Normal = 1,
    Hard = 2,
};

// Physics layers of the game's objects. A scenery surface picks among the first four by what it
// blocks: 8 + 1 when it blocks the camera + 2 when it blocks shots.
struct CollisionLayer {
    static constexpr std::int32_t Obj = 8;
    static constexpr std::int32_t ObjCam = 9;
    static constexpr std::int32_t ObjBullet = 10;
    static constexpr std::int32_t ObjCamBullet = 11;
    static constexpr std::int32_t Bullet = 12;
    static constexpr std::int32_t Controller = 13;
    static constexpr std::int32_t Body = 14;
    static constexpr std::int32_t DeadBody = 15;
    static constexpr std::int32_t MyController = 16;
};

// Layer bit sets for the game's queries (bit n = layer n).
struct CollisionMask {
    static constexpr std::int32_t Camera =
        (1 << CollisionLayer::ObjCam) | (1 << CollisionLayer::ObjCamBullet);
    static constexpr std::int32_t Bullet = (1 << CollisionLayer::ObjBullet) |
                                           (1 << CollisionLayer::ObjCamBullet) |
                                           (1 << CollisionLayer::Body);
    static constexpr std::int32_t Eye = (1 << CollisionLayer::ObjCam) |
                                        (1 << CollisionLayer::ObjBullet) |
                                        (1 << CollisionLayer::ObjCamBullet);
};

static_assert(CollisionMask::Camera == 2560);
static_assert(CollisionMask::Bullet == 19456);
static_assert(CollisionMask::Eye == 3584);

}  // namespace game

// By name in scenes and templates (a Destroyer's "gameModes").
RS_ENUM_NAMES(game::GameMode, {"None", 0}, {"Training", 100}, {"HeliRun", 101}, {"Solo", 200},
              {"Team", 201});
