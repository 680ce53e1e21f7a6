// The geometry a decal is projected onto: one object's vertices (in its local space) and
// triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Math.h"
#include "engine/scene/Scene.h"

namespace game {

struct DecalData {
    engine::ObjectRef sceneObject;
    std::vector<engine::Vector3> vertices;
    std::vector<std::int32_t> triangles;  // three vertex indices per triangle

    static void DescribeFields(engine::FieldTable& t) {
        t.Add("sceneObject", &DecalData::sceneObject);
        t.Add("vertices", &DecalData::vertices);
        t.Add("triangles", &DecalData::triangles);
    }
};

}  // namespace game
