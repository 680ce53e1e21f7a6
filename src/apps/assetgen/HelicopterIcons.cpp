// The fleet's hangar icons: each helicopter's own side silhouette, rasterised from its model
// (nose to the right, the blurred rotor discs left out), white on transparent so widgets tint
// it. Writes sprites/fleet.png and sprites/fleet.json (named rectangles from the image's
// top-left, like the UI atlas): Sprites/fleet#icon_heli_wasp, ...
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "HelicopterModels.h"
#include "engine/render/Texture.h"

namespace assetgen {

namespace {

constexpr int kCell = 64;
constexpr int kMargin = 3;
constexpr int kSamples = 4;  // per pixel and axis

struct Triangle {
    engine::Vector2 a, b, c;  // side view: x = forward, y = up
};

// Every triangle of the model seen from its right side, without the propeller discs.
std::vector<Triangle> SideView(const engine::Model& m) {
    std::vector<Triangle> out;
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        bool disc = false;
        engine::Vector3 position;
        engine::Quaternion rotation = engine::Quaternion::identity();
        for (int n = static_cast<int>(i); n >= 0; n = m.nodes[static_cast<std::size_t>(n)].parent) {
            const engine::ModelNode& d = m.nodes[static_cast<std::size_t>(n)];
            disc = disc || d.name == "propeller";
            position = d.rotation * position + d.position;
            rotation = d.rotation * rotation;
        }
        const int mesh = m.nodes[i].mesh;
        if (disc || mesh < 0) {
            continue;
        }
        for (const auto& prim : m.meshes[static_cast<std::size_t>(mesh)].primitives) {
            const auto& v = prim.mesh->vertices;
            const auto& t = prim.mesh->triangles;
            const auto side = [&](std::uint32_t k) {
                const engine::Vector3 w = rotation * v[k] + position;
                return engine::Vector2(w.z, w.y);
            };
            for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
                out.push_back({side(t[k]), side(t[k + 1]), side(t[k + 2])});
            }
        }
    }
    return out;
}

float Edge(const engine::Vector2& a, const engine::Vector2& b, const engine::Vector2& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Coverage of one cell (rows from the top) by the silhouette, fitted inside the margin.
std::vector<float> Rasterise(const std::vector<Triangle>& tris) {
    engine::Vector2 lo(1e9f, 1e9f);
    engine::Vector2 hi(-1e9f, -1e9f);
    for (const Triangle& t : tris) {
        for (const engine::Vector2& p : {t.a, t.b, t.c}) {
            lo = engine::Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = engine::Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
    }
    const float span = std::max(hi.x - lo.x, hi.y - lo.y);
    const float scale = span > 0 ? static_cast<float>(kCell - 2 * kMargin) / span : 1.0f;
    // Centred in the cell.
    const engine::Vector2 offset(
        (static_cast<float>(kCell) - (hi.x - lo.x) * scale) * 0.5f - lo.x * scale,
        (static_cast<float>(kCell) - (hi.y - lo.y) * scale) * 0.5f - lo.y * scale);
    constexpr int n = kCell * kSamples;
    std::vector<std::uint8_t> hit(static_cast<std::size_t>(n) * n, 0);
    for (const Triangle& t : tris) {
        const auto px = [&](const engine::Vector2& p) {
            return engine::Vector2((p.x * scale + offset.x) * kSamples,
                                   (p.y * scale + offset.y) * kSamples);
        };
        const engine::Vector2 a = px(t.a);
        const engine::Vector2 b = px(t.b);
        const engine::Vector2 c = px(t.c);
        const float area = Edge(a, b, c);
        if (std::abs(area) < 1e-6f) {
            continue;
        }
        const int x0 =
            std::clamp(static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))), 0, n - 1);
        const int x1 = std::clamp(static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))), 0, n - 1);
        const int y0 =
            std::clamp(static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))), 0, n - 1);
        const int y1 = std::clamp(static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))), 0, n - 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const engine::Vector2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // Either winding: the side view sees some faces from behind.
                const float w0 = Edge(b, c, p) * area;
                const float w1 = Edge(c, a, p) * area;
                const float w2 = Edge(a, b, p) * area;
                if (w0 >= 0 && w1 >= 0 && w2 >= 0) {
                    hit[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)] = 1;
                }
            }
        }
    }
    std::vector<float> cover(static_cast<std::size_t>(kCell) * kCell, 0.0f);
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            int sum = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    sum += hit[static_cast<std::size_t>(y * kSamples + sy) * n +
                               static_cast<std::size_t>(x * kSamples + sx)];
                }
            }
            // Row 0 at the top: the side view's y points up. Thin parts seen edge-on (blades,
            // skids) cover a fraction of a pixel: boosted so that they still read.
            cover[static_cast<std::size_t>(kCell - 1 - y) * kCell + static_cast<std::size_t>(x)] =
                std::min(1.0f, 2.5f * static_cast<float>(sum) / (kSamples * kSamples));
        }
    }
    // One pixel bolder up and down, so the rotor's line and the skids hold at small sizes.
    std::vector<float> bold = cover;
    for (int y = 1; y + 1 < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const auto at = [&](int yy) {
                return cover[static_cast<std::size_t>(yy) * kCell + static_cast<std::size_t>(x)];
            };
            float& b = bold[static_cast<std::size_t>(y) * kCell + static_cast<std::size_t>(x)];
            b = std::max(b, 0.7f * std::max(at(y - 1), at(y + 1)));
        }
    }
    return bold;
}

}  // namespace

bool GenerateHelicopterIcons(const std::filesystem::path& outDir, std::string& error) {
    const std::array<const char*, 4> fleet = {"heli_wasp", "heli_falcon", "heli_bison",
                                              "heli_tempest"};
    const int width = kCell * static_cast<int>(fleet.size());
    // Rows from the top here; the texture keeps them bottom first.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * kCell * 4, 0);
    nlohmann::json sprites = nlohmann::json::object();
    for (std::size_t i = 0; i < fleet.size(); ++i) {
        const std::vector<float> cover = Rasterise(SideView(MakeFleetHelicopter(fleet[i])));
        const int cx = static_cast<int>(i) * kCell;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const std::size_t o = (static_cast<std::size_t>(kCell - 1 - y) * width +
                                       static_cast<std::size_t>(cx + x)) *
                                      4;
                px[o] = px[o + 1] = px[o + 2] = 255;
                px[o + 3] = static_cast<std::uint8_t>(std::lround(
                    cover[static_cast<std::size_t>(y) * kCell + static_cast<std::size_t>(x)] *
                    255.0f));
            }
        }
        sprites[std::string("icon_") + fleet[i]] = {{"rect", {cx, 0, kCell, kCell}}};
    }
    const std::filesystem::path dir = outDir / "sprites";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto tex = engine::Texture::FromPixels(width, kCell, std::move(px));
    if (!tex->SavePng((dir / "fleet.png").string())) {
        error = "cannot write sprites/fleet.png";
        return false;
    }
    nlohmann::json doc;
    doc["texture"] = "fleet.png";
    doc["sprites"] = sprites;
    std::ofstream out(dir / "fleet.json");
    out << doc.dump(2) << "\n";
    if (!out) {
        error = "cannot write sprites/fleet.json";
        return false;
    }
    return true;
}

}  // namespace assetgen
