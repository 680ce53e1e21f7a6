// The points at which players' helicopters appear, with the choice of a free one: the first
// point in id order that no character (alive or a wreck) stands within the radius of.
#pragma once

#include <vector>

#include "game/world/HelperObject.h"

namespace game {

class PlayerSpawner : public HelperObject {
public:
    static std::vector<engine::Ref<PlayerSpawner>>& spawners();  // this world's match's

    static void DescribeFields(engine::FieldTable& t);

    static void Register(PlayerSpawner& point);
    // By id ascending.
    static void Sort();
    static PlayerSpawner* Find(int id);
    // The first available point in list order; the first point when none is free; nullptr
    // only when the map has no point at all.
    static PlayerSpawner* ScanAndFind(float radius);
    // No registered character is closer than `radius`.
    static bool IsAvailable(const PlayerSpawner& spawner, float radius);

    int CompareTo(const PlayerSpawner& other) const {
        return id < other.id ? -1 : (id > other.id ? 1 : 0);
    }

    void OnAwake() override;
    void OnStart() override;
};

}  // namespace game
