// The playable volume of a map: a square of `size` round the object's position, from
// `minHeigth` to `maxHeigth` about it. The box is taken once, when the area wakes.
#pragma once

#include "engine/scene/Scene.h"

namespace engine {
class Transform;
}

namespace game {

class MapArea : public engine::Component {
public:
    static inline engine::Active<MapArea> active;

    float size = 0.0f;
    float maxHeigth = 0.0f;
    float minHeigth = 0.0f;

    static void DescribeFields(engine::FieldTable& t);

    float radius() const { return size * 0.5f; }
    // Each axis into the box.
    void ClampPosition(engine::Transform& t) const;
    // The same with `minY` as the floor (the player's helicopter passes -1000: bounded sideways
    // and from above only).
    void ClampPosition(engine::Transform& t, float minY) const;

    float minX() const { return _minX; }
    float maxX() const { return _maxX; }
    float minY() const { return _minY; }
    float maxY() const { return _maxY; }
    float minZ() const { return _minZ; }
    float maxZ() const { return _maxZ; }

    void Awake() override;
    void OnDestroy() override;

private:
    float _minX = 0.0f;
    float _minY = 0.0f;
    float _minZ = 0.0f;
    float _maxX = 0.0f;
    float _maxY = 0.0f;
    float _maxZ = 0.0f;
};

}  // namespace game
