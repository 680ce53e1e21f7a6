/*
 * Turns the authored size and heights into a world-space box once, on waking, and pulls transforms
 * back into it on request. The clamps read only the stored bounds, so moving the object or editing
 * its fields later changes nothing until Awake runs again.
 */
#include "game/world/MapArea.h"

#include <algorithm>

#include "engine/scene/Scene.h"

namespace game {

void MapArea::DescribeFields(engine::FieldTable& t) {
    t.Add("size", &MapArea::size, engine::FieldRange::NotNegative());
    t.Add("maxHeigth", &MapArea::maxHeigth);
    t.Add("minHeigth", &MapArea::minHeigth);
}

void MapArea::Awake() {
    active.Set(this);
    const engine::Vector3 p = transform().position();
    const float half = std::max(size, 0.0f) * 0.5f;
    _minX = p.x - half;
    _maxX = p.x + half;
    _minZ = p.z - half;
    _maxZ = p.z + half;
    _minY = p.y + minHeigth;
    // Keeps the ceiling at or above the floor, because std::clamp is undefined when its bounds
    // cross.
    _maxY = std::max(p.y + maxHeigth, _minY);
}

void MapArea::OnDestroy() {
    active.Clear(this);
}

void MapArea::ClampPosition(engine::Transform& t) const {
    ClampPosition(t, _minY);
}

void MapArea::ClampPosition(engine::Transform& t, float minY) const {
    const engine::Vector3 p = t.position();
    // A floor above the ceiling (a broken area) keeps the ceiling.
    const float floor = std::min(minY, _maxY);
    const engine::Vector3 clamped{std::clamp(p.x, _minX, _maxX), std::clamp(p.y, floor, _maxY),
                                  std::clamp(p.z, _minZ, _maxZ)};
    // Writes only on a real change.
    if (clamped.x != p.x || clamped.y != p.y || clamped.z != p.z) {
        t.SetPosition(clamped);
    }
}

}  // namespace game
