/*
 * Builds shared sky objects and computes on the CPU the colour seen along a direction. Each
 * factory fills only the fields of its own kind and leaves the rest at their defaults. Sample
 * branches on that kind: a cube sky returns one tinted texel at once, a gradient sky blends two
 * colours by height and then lays the sun over them.
 */
#include "engine/render/Sky.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::shared_ptr<Sky> Sky::Gradient(const Color& top, const Color& horizon, const Color& bottom) {
    auto s = std::make_shared<Sky>();
    s->kind = SkyKind::Gradient;
    s->topColor = top;
    s->horizonColor = horizon;
    s->bottomColor = bottom;
    return s;
}

std::shared_ptr<Sky> Sky::Cube(std::array<std::shared_ptr<Texture>, 6> faces) {
    auto s = std::make_shared<Sky>();
    s->kind = SkyKind::Cube;
    s->faces = std::move(faces);
    return s;
}

Color Sky::Sample(const Vector3& direction, const Vector3& sunDirection) const {
    const Vector3 d = direction.normalized();
    if (kind == SkyKind::Cube) {
        // The dominant axis picks the face.
        const float ax = std::fabs(d.x);
        const float ay = std::fabs(d.y);
        const float az = std::fabs(d.z);
        int face = 0;
        // Ties go to x, then y, so (1, 1, 0) picks the +x face.
        if (ax >= ay && ax >= az) {
            face = d.x > 0 ? CubePositiveX : CubeNegativeX;
        } else if (ay >= az) {
            face = d.y > 0 ? CubePositiveY : CubeNegativeY;
        } else {
            face = d.z > 0 ? CubePositiveZ : CubeNegativeZ;
        }
        const auto& t = faces[static_cast<std::size_t>(face)];
        return (t ? t->GetPixel(t->width() / 2, t->height() / 2) : Color::magenta()) * tint;
    }
    // Kept in step with the sky shader (GlShaders.cpp).
    Color c;
    if (d.y >= 0.0f) {
        // At exponent 1.5, d.y = 0.5 gives 1 - 0.5^1.5, about 0.65 of the way to topColor.
        const float t = 1.0f - std::pow(1.0f - d.y, exponent);
        c = Color::Lerp(horizonColor, topColor, t);
    } else {
        // The fourfold exponent leaves the horizon colour sooner: d.y = -0.5 gives 1 - 0.5^6,
        // about 0.98.
        const float t = 1.0f - std::pow(1.0f + d.y, exponent * 4.0f);
        c = Color::Lerp(horizonColor, bottomColor, t);
    }
    // Size 0 has to skip this block: cos(0) is 1, so the divisor 1 - edge would be zero.
    if (sunSize > 0.0f) {
        const float cosAngle = Vector3::Dot(d, -sunDirection.normalized());
        const float edge = std::cos(sunSize);
        const float glow = std::clamp((cosAngle - edge) / (1.0f - edge), 0.0f, 1.0f);
        c = Color::Lerp(c, sunColor, std::sqrt(glow));
    }
    c.a = 1.0f;
    return c;
}

}  // namespace engine
