// Small component types every game needs, registered by RegisterEngineComponents().
#pragma once

#include "engine/scene/Scene.h"

namespace engine {

// Destroys its object `seconds` game seconds after it starts (effects, debris).
class Lifetime : public Component {
public:
    float seconds = 1.0f;
    static void DescribeFields(FieldTable& t) { t.Add("seconds", &Lifetime::seconds); }
    void Start() override;
};

// Turns its object at a constant rate about its local axes (degrees per second per axis).
class Spinner : public Component {
public:
    Vector3 degreesPerSecond{0.0f, 90.0f, 0.0f};
    static void DescribeFields(FieldTable& t) {
        t.Add("degreesPerSecond", &Spinner::degreesPerSecond);
    }
    void Update() override;
};

}  // namespace engine
