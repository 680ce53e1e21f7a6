// The sky drawn behind everything a camera sees. One sky object can be shared: a map
// creates it and hands it from camera to camera (a camera keeps a shared pointer).
#pragma once

#include <array>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace engine {

enum class SkyKind { Gradient, Cube };

enum CubeFace {
    CubePositiveX,
    CubeNegativeX,
    CubePositiveY,
    CubeNegativeY,
    CubePositiveZ,
    CubeNegativeZ
};

struct Sky {
    SkyKind kind = SkyKind::Gradient;
    // Gradient: zenith, horizon and below-horizon colours; exponent shapes the blend from the
    // horizon upwards (larger keeps the horizon colour lower).
    Color topColor = Color(0.22f, 0.42f, 0.78f);
    Color horizonColor = Color(0.72f, 0.82f, 0.92f);
    Color bottomColor = Color(0.45f, 0.48f, 0.5f);
    float exponent = 1.5f;
    // A sun disc towards the light (RenderSettings::sunDirection); size 0 hides it.
    float sunSize = 0.04f;
    Color sunColor = Color(1.0f, 0.95f, 0.8f);
    // Cube: six faces in CubeFace order, each seen from inside the cube.
    std::array<std::shared_ptr<Texture>, 6> faces;
    Color tint = Color::white();

    // The device's copy of the cube faces (set by the device).
    mutable std::shared_ptr<GpuResource> gpu;

    static std::shared_ptr<Sky> Gradient(const Color& top, const Color& horizon,
                                         const Color& bottom);
    static std::shared_ptr<Sky> Cube(std::array<std::shared_ptr<Texture>, 6> faces);

    // The sky colour seen along a world direction (gradient skies; cube skies give the face's
    // centre colour). Lets headless code and tests reason about the sky without a device.
    Color Sample(const Vector3& direction, const Vector3& sunDirection) const;
};

}  // namespace engine
