// The run's route: an endless chain of platform pieces laid end to end ahead of the player. The
// generator adds pieces, chosen by weight among those the current level allows, while the
// player is near the end of the chain, and drops a piece whose exit runs into an obstacle. Each
// piece fills itself with loot and bots half a second after it is made, is the player's respawn
// area while the player is over it, closes a wall behind the player once passed, and goes away
// with its contents when the player is far from it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/Render.h"
#include "engine/scene/Scene.h"
#include "game/core/Zone.h"
#include "game/world/ItemSpawner.h"

namespace game {

class Platform : public engine::Component {
    friend class PlatformCreator;

public:
    static constexpr float kCreateObjectsDelay = 0.5f;
    // A piece shorter than this from entry to exit would never move the chain's end on.
    static constexpr float kMinLength = 1.0f;

    // The lowest level at which the piece may be chosen.
    int level = 0;
    engine::ObjectRef p1;
    engine::ObjectRef p2;
    engine::ObjectRef wall;

    static void DescribeFields(engine::FieldTable& t);

    // Entry to exit on the ground plane, as laid out in the piece (its own children named "p1"
    // and "p2"); 0 without them.
    static float Length(const engine::SceneObject& piece);

    bool isWallActive() const;
    void SetWallActive(bool value);
    bool onPlatform() const { return _onPlatform; }
    bool objectsCreated() const { return _objectsCreated; }
    const Zone* zone() const { return _zone ? &*_zone : nullptr; }
    engine::SceneObject* spawner() const { return _spawner.get(); }
    // The piece's place along the chain: 0 for the scene's first, one more for each laid.
    int chainIndex() const { return _chainIndex; }

    // Placed after `platform`: facing along its exit, this piece's entry on that exit.
    void Connect(const Platform& platform);
    // Loot from every item spawner among the children, then bots from every bot spawner.
    void CreateObjects();
    // Removed, with the loot nobody holds and the bots and wrecks it made.
    void Destroy();
    // One frame against the local player at `pos` (what Update does once the HUD is ready).
    void Step(const engine::Vector3& pos);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool _onPlatform = false;
    bool _objectsCreated = false;
    bool _destroyed = false;
    int _chainIndex = 0;
    std::optional<Zone> _zone;
    engine::ObjectRef _spawner;
    engine::Ref<engine::ColliderComponent> _wallCollider;
    engine::Ref<engine::MeshRenderer> _wallRenderer;
};

class PlatformCreator : public engine::Component {
public:
    static inline engine::Active<PlatformCreator> active;
    static constexpr const char* kDestroyedLog = "Platform Destroyed -> ";
    // After a step that laid no piece, the next waits this long (a blocked route or an empty
    // choice must not rebuild and throw away pieces every frame).
    static constexpr float kRetryDelay = 0.5f;
    // Steps in a row whose every draw ran into an obstacle before the chain's end, if the
    // player is not on it yet, is taken back (a route walked into a corner of the map must find
    // another way out, not wait there for the player to crash).
    static constexpr int kBackUpAfter = 2;
    static constexpr const char* kBackUpLog = "Route backs up from ";

    int createCount = 1;
    float viewDistance = 0.0f;
    float destroyDistance = 0.0f;
    engine::Ref<Platform> lastPlatform;
    std::vector<SpawnInfo> spawnObjects;
    engine::Ref<Platform> activePlatform;

    static void DescribeFields(engine::FieldTable& t);

    // The entries, in order, whose first template is a piece allowed at `level` (and has a
    // length); the others are left out, each refused one logged once.
    std::vector<SpawnInfo> GetPlatforms(int level);
    // One generation step: `createCount` attempts to lay a drawn entry after the chain's end.
    // The number of pieces laid.
    int CreatePlatforms();
    // Anything in the way straight ahead of the piece's exit, half the map's ceiling up.
    bool LineCasting(const Platform& platform) const;
    // The ground rising above the piece's deck (its children named "deck…", each a box):
    // along the middle and both edges of each, a helicopter's height over its top. The view
    // line runs half the ceiling up and misses the skirt of a mesa or of the map's rim that a
    // piece laid at its foot runs into.
    bool RunsIntoGround(const Platform& platform) const;
    static constexpr float kFlightClearance = 12.0f;
    // Pieces live in the world (the chain and those waiting for removal).
    int livePieceCount() const;
    // Takes the chain's end back to the piece before it, unless the player has reached it.
    bool BackUp();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    float _nextTry = 0.0f;
    int _warnedEmptyLevel = -1;
    int _blockedSteps = 0;  // steps in a row whose every draw was blocked
    std::vector<const engine::SceneObject*> _refused;
};

}  // namespace game
