#include "HeightmapGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Generators.h"

namespace assetgen {

namespace {

// Integer hash of a lattice point; the same on every machine.
std::uint32_t Hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    // Unsigned arithmetic wraps by definition, so negative coordinates and overflowing products
    // are well defined.
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(z) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Gradient noise in [-1, 1] with a quintic fade.
float Gradient(std::int32_t ix, std::int32_t iz, float fx, float fz, std::uint32_t seed) {
    // The low 16 bits pick one of 65,536 directions: 0x4000 is a quarter turn, a gradient of about
    // (0, 1), so the result is fz.
    const float angle = static_cast<float>(Hash(ix, iz, seed) & 0xFFFFu) / 65536.0f * 6.2831853f;
    return std::cos(angle) * fx + std::sin(angle) * fz;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Noise(float x, float z, std::uint32_t seed) {
    const float flx = std::floor(x);
    const float flz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(flx);
    const auto iz = static_cast<std::int32_t>(flz);
    const float fx = x - flx;
    const float fz = z - flz;
    const float n00 = Gradient(ix, iz, fx, fz, seed);
    const float n10 = Gradient(ix + 1, iz, fx - 1.0f, fz, seed);
    const float n01 = Gradient(ix, iz + 1, fx, fz - 1.0f, seed);
    const float n11 = Gradient(ix + 1, iz + 1, fx - 1.0f, fz - 1.0f, seed);
    const float u = Fade(fx);
    const float v = Fade(fz);
    const float a = n00 + u * (n10 - n00);
    const float b = n01 + u * (n11 - n01);
    // With unit gradients the blend stays within about ±0.707; the square root of 2 stretches that
    // to the full range and the clamp removes rounding error.
    return std::clamp((a + v * (b - a)) * 1.41421356f, -1.0f, 1.0f);
}

// Smooth hills in [0, 1].
float Smooth(float x, float z, int octaves, std::uint32_t seed) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(x, z, seed + static_cast<std::uint32_t>(o) * 101u);
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        z *= 2.0f;
    }
    // total is the largest value sum can reach, which keeps the range for 1 octave or more; 0
    // octaves would divide 0 by 0.
    return 0.5f + 0.5f * sum / total;
}

// Sharp ridges in [0, 1]: folded noise, each octave weighted by the one before.
float Ridged(float x, float z, int octaves, std::uint32_t seed) {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float weight = 1.0f;
    float total = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        float n =
            1.0f - std::fabs(Noise(x, z, seed + 7919u + static_cast<std::uint32_t>(o) * 131u));
        // Squares n and scales it by the weight: in the first octave, noise of 0.5 gives n = 0.25
        // and a weight of 0.5 for the next, so low ground gets less fine detail.
        n *= n * weight;
        weight = std::clamp(n * 2.0f, 0.0f, 1.0f);
        sum += n * amplitude;
        total += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        z *= 2.0f;
    }
    return sum / total;
}

}  // namespace

engine::Heightmap GenerateHeightmap(const HeightmapParams& p) {
    engine::Heightmap map;
    map.resolution = p.resolution;
    map.size = p.size;
    map.samples.resize(static_cast<std::size_t>(p.resolution) * p.resolution);
    for (int iz = 0; iz < p.resolution; ++iz) {
        for (int ix = 0; ix < p.resolution; ++ix) {
            const float wx = static_cast<float>(ix) * map.spacingX();
            const float wz = static_cast<float>(iz) * map.spacingZ();
            const float nx = wx / p.featureSize;
            const float nz = wz / p.featureSize;
            float h = 0.0f;
            if (p.shape) {
                h = p.shape(wx - p.size.x * 0.5f, wz - p.size.z * 0.5f) / p.size.y;
            } else {
                h = p.baseHeight + p.smoothAmount * Smooth(nx, nz, p.octaves, p.seed) +
                    p.ridgedAmount * Ridged(nx * 0.7f, nz * 0.7f, p.octaves, p.seed);
            }
            for (const auto& f : p.flats) {
                const float d = std::hypot(wx - f.x, wz - f.z);
                if (d <= f.radius) {
                    h = f.height;
                } else if (d < f.radius + f.falloff) {
                    const float t = (d - f.radius) / f.falloff;
                    const float s = t * t * (3.0f - 2.0f * t);
                    h = f.height + (h - f.height) * s;
                }
            }
            const float clamped = std::clamp(h, 0.0f, 1.0f);
            map.samples[static_cast<std::size_t>(iz) * p.resolution + ix] =
                static_cast<std::uint16_t>(std::lround(clamped * 65535.0f));
        }
    }
    return map;
}

namespace {

float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// A round, steep-sided hill of `peak` metres and `radius` metres across its top third.
float Mesa(float x, float z, float cx, float cz, float radius, float peak) {
    const float d = std::hypot(x - cx, z - cz);
    return peak * (1.0f - SmoothStep(radius * 0.8f, radius * 1.15f, d));
}

// A dome-shaped island: `peak` metres high in the middle, reaching the sea at `radius`.
float Island(float x, float z, float cx, float cz, float radius, float peak) {
    const float d = std::hypot(x - cx, z - cz) / radius;
    if (d >= 1.0f) {
        return 0.0f;
    }
    const float s = 1.0f - d * d;
    return peak * s * std::sqrt(s);
}

// Greenfork Valley: a green river valley running north-south, its floor 10-40 m, rolling
// hills up to 110 m on either side and wooded ridges to 210 m in the outer 250 m east and west.
float ValleyShape(float x, float z, std::uint32_t seed) {
    // North of the centre the river swings west (past the dam in the north-west), south of
    // it a little west again, so that it runs beside the base compounds, not through them.
    const float river = 120.0f * std::sin(z / 420.0f) + 55.0f * std::sin(z / 160.0f + 1.3f) -
                        400.0f * SmoothStep(450.0f, 850.0f, z) -
                        240.0f * SmoothStep(-450.0f, -850.0f, z);
    const float d = std::fabs(x - river);
    const float floor = 10.0f + 30.0f * Smooth(x / 700.0f, z / 700.0f, 3, seed);
    const float hills =
        20.0f + 90.0f * SmoothStep(0.3f, 0.75f, Smooth(x / 320.0f, z / 320.0f, 5, seed + 17u));
    float h = Lerp(floor, std::max(floor, hills), SmoothStep(180.0f, 650.0f, d));
    const float ridgeT = SmoothStep(1000.0f, 1250.0f, std::fabs(x));
    h = Lerp(h, 150.0f + 60.0f * Ridged(x / 260.0f, z / 260.0f, 5, seed + 31u), ridgeT);
    // The river bed: 25 m across, 3 m above the sea.
    return Lerp(3.0f, h, SmoothStep(12.0f, 45.0f, d));
}

// Redrock Canyon: a desert plateau of 160-200 m cut by branching slot canyons (floors 30-60 m,
// sheer walls), eight mesas to 300 m and a dry lake in the north-east.
float CanyonShape(float x, float z, std::uint32_t seed) {
    const float plateau = 160.0f + 40.0f * Smooth(x / 500.0f, z / 500.0f, 4, seed);
    const float canyonFloor = 30.0f + 30.0f * Smooth(x / 300.0f, z / 300.0f, 2, seed + 5u);
    // Canyons follow the zero lines of two noise fields: the nearer to zero, the deeper.
    const float a = std::fabs(Noise(x / 900.0f, z / 900.0f, seed + 11u));
    const float b = std::fabs(Noise(x / 520.0f + 13.0f, z / 520.0f - 7.0f, seed + 23u));
    const float cut =
        std::max(1.0f - SmoothStep(0.025f, 0.06f, a), 0.8f * (1.0f - SmoothStep(0.02f, 0.05f, b)));
    float h = Lerp(plateau, canyonFloor, cut);
    const float mesas[8][3] = {{-700, 650, 110},  {300, 800, 90},    {820, -260, 120},
                               {-250, -850, 100}, {-1150, -700, 80}, {150, 250, 95},
                               {1200, 1150, 85},  {-450, 150, 75}};
    for (const auto& m : mesas) {
        h = std::max(h, Mesa(x, z, m[0], m[1], m[2], 285.0f + 15.0f * Smooth(m[0], m[1], 1, seed)));
    }
    // The dry lake: a flat pan at 140 m.
    const float lake = 1.0f - SmoothStep(260.0f, 420.0f, std::hypot(x - 900.0f, z - 950.0f));
    return Lerp(h, 140.0f, lake);
}

// Saltwind Isles: open sea with two base islands (south-west, north-east; hills to 140 m), a
// central volcano (peak 260 m with a crater) and four islets up to 60 m; lagoons by both bases.
float IslandsShape(float x, float z, std::uint32_t seed) {
    const float roughness = 0.85f + 0.3f * Smooth(x / 180.0f, z / 180.0f, 4, seed);
    float h = 0.0f;
    // Each base island: a broad low shoulder round the base and its hills on the far side.
    for (const float s : {-1.0f, 1.0f}) {
        h = std::max(h, Island(x, z, s * 950.0f, s * 950.0f, 650.0f, 45.0f) * roughness);
        h = std::max(h, Island(x, z, s * 1230.0f, s * 1230.0f, 380.0f, 140.0f) * roughness);
    }
    const float dv = std::hypot(x, z);
    const float crater = 60.0f * (1.0f - SmoothStep(60.0f, 110.0f, dv));
    h = std::max(h, Island(x, z, 0.0f, 0.0f, 520.0f, 260.0f) * (0.95f + 0.1f * roughness) - crater);
    // On the ring of Solo pads (r 1100, 22.5 degrees off the axes) so that those pads stand on
    // land.
    const float islets[4][2] = {{-1016, 421}, {1016, -421}, {421, -1016}, {-421, 1016}};
    for (const auto& i : islets) {
        h = std::max(h, Island(x, z, i[0], i[1], 170.0f, 60.0f) * roughness);
    }
    // Lagoons: shallow water beside each base, on the side facing the centre.
    for (const float s : {-1.0f, 1.0f}) {
        const float dl = std::hypot(x - s * 600.0f, z - s * 780.0f);
        h = Lerp(h, 0.5f, 1.0f - SmoothStep(90.0f, 170.0f, dl));
    }
    return h;
}

// Endless Reach: salt flats of 0-5 m with mesas of 180-260 m (about one per 2 km²) and 400 m
// cliffs in the outer 1000 m.
float SaltFlatsShape(float x, float z, float halfSize, std::uint32_t seed) {
    float h = 2.5f + 2.5f * Smooth(x / 900.0f, z / 900.0f, 3, seed);
    // Shallow brine pans, one in most 2.6 km cells, their beds below the brine's 1.6 m; none
    // near the run's start in the south.
    const float pan = 2600.0f;
    const auto px = static_cast<std::int32_t>(std::floor(x / pan));
    const auto pz = static_cast<std::int32_t>(std::floor(z / pan));
    for (std::int32_t ox = -1; ox <= 1; ++ox) {
        for (std::int32_t oz = -1; oz <= 1; ++oz) {
            const std::uint32_t hsh = Hash(px + ox, pz + oz, seed + 211u);
            if ((hsh & 3u) == 0u) {
                continue;
            }
            const float cx = (static_cast<float>(px + ox) + 0.25f +
                              0.5f * static_cast<float>((hsh >> 2) & 0xFFu) / 255.0f) *
                             pan;
            const float cz = (static_cast<float>(pz + oz) + 0.25f +
                              0.5f * static_cast<float>((hsh >> 10) & 0xFFu) / 255.0f) *
                             pan;
            const float radius = 350.0f + 550.0f * static_cast<float>((hsh >> 18) & 0xFFu) / 255.0f;
            if (std::hypot(cx, cz + 8000.0f) < radius + 900.0f) {
                continue;
            }
            // A ragged shore: the radius wanders with the bearing.
            const float wobble =
                1.0f + 0.25f * Smooth(x / 180.0f, z / 180.0f, 2, seed + 5u) - 0.12f;
            const float d = std::hypot(x - cx, z - cz) / (radius * wobble);
            h = Lerp(h, 0.6f, 1.0f - SmoothStep(0.7f, 1.0f, d));
        }
    }
    // One mesa per 1.4 km cell, placed off-centre by the cell's hash.
    const float cell = 1400.0f;
    const auto cx = static_cast<std::int32_t>(std::floor(x / cell));
    const auto cz = static_cast<std::int32_t>(std::floor(z / cell));
    for (std::int32_t ox = -1; ox <= 1; ++ox) {
        for (std::int32_t oz = -1; oz <= 1; ++oz) {
            const std::uint32_t hsh = Hash(cx + ox, cz + oz, seed + 97u);
            const float mx = (static_cast<float>(cx + ox) + 0.2f +
                              0.6f * static_cast<float>(hsh & 0xFFu) / 255.0f) *
                             cell;
            const float mz = (static_cast<float>(cz + oz) + 0.2f +
                              0.6f * static_cast<float>((hsh >> 8) & 0xFFu) / 255.0f) *
                             cell;
            const float radius = 90.0f + 90.0f * static_cast<float>((hsh >> 16) & 0xFFu) / 255.0f;
            const float peak = 180.0f + 80.0f * static_cast<float>((hsh >> 24) & 0xFFu) / 255.0f;
            h = std::max(h, Mesa(x, z, mx, mz, radius, peak));
        }
    }
    const float edge = std::max(std::fabs(x), std::fabs(z));
    return Lerp(h, 400.0f, SmoothStep(halfSize - 1000.0f, halfSize - 700.0f, edge));
}

// The eight Solo pads of a battle map: a ring round the centre, every 45 degrees from 22.5
// degrees east of north (x east, z north, metres from the centre).
std::vector<std::array<float, 2>> SoloRing(float radius) {
    std::vector<std::array<float, 2>> points;
    for (int k = 0; k < 8; ++k) {
        const float a = (22.5f + 45.0f * static_cast<float>(k)) * 3.14159265f / 180.0f;
        points.push_back({radius * std::sin(a), radius * std::cos(a)});
    }
    return points;
}

// Level ground for helicopter pads (points from the terrain's centre): 14 m across the deck,
// at the landform's own height there unless `height` (metres) is given.
void AddPads(HeightmapParams& p, const std::vector<std::array<float, 2>>& pads, float falloff,
             float height = -1.0f) {
    for (const auto& [x, z] : pads) {
        const float h = height >= 0.0f ? height : p.shape(x, z);
        p.flats.push_back({x + p.size.x * 0.5f, z + p.size.z * 0.5f, 14.0f, falloff, h / p.size.y});
    }
}

}  // namespace

std::vector<HeightmapParams> TerrainCatalogue() {
    HeightmapParams test;
    test.name = "test_terrain";
    test.seed = 20240611u;
    test.resolution = 513;
    test.size = {1000.0f, 120.0f, 1000.0f};
    // A base in the middle and four spawn areas near the corners.
    test.flats = {
        {500.0f, 500.0f, 60.0f, 40.0f, 0.5f},  {150.0f, 150.0f, 25.0f, 30.0f, 0.45f},
        {850.0f, 150.0f, 25.0f, 30.0f, 0.45f}, {150.0f, 850.0f, 25.0f, 30.0f, 0.45f},
        {850.0f, 850.0f, 25.0f, 30.0f, 0.45f},
    };
    // The battle maps: the terrain reaches 500 m past each map area's edge so the border never
    // shows a cliff into nothing.
    HeightmapParams valley;
    valley.name = "map_valley";
    valley.seed = 0x6A11E1u;
    valley.resolution = 1025;
    valley.size = {3500.0f, 260.0f, 3500.0f};
    valley.shape = [seed = valley.seed](float x, float z) { return ValleyShape(x, z, seed); };
    // Base compounds at the valley's ends (300 x 200 m) and the central village.
    // The Team pads, 170 m behind each base, stand inside its flat.
    valley.flats = {
        {1750.0f, 1750.0f - 950.0f, 190.0f, 60.0f, 22.0f / 260.0f},
        {1750.0f, 1750.0f + 950.0f, 190.0f, 60.0f, 22.0f / 260.0f},
        {1750.0f + 260.0f, 1750.0f, 90.0f, 50.0f, 16.0f / 260.0f},
    };
    AddPads(valley, SoloRing(950.0f), 25.0f);
    AddPads(valley, {{0.0f, 1170.0f}}, 30.0f, 22.0f);  // the Training pad

    HeightmapParams canyon;
    canyon.name = "map_canyon";
    canyon.seed = 0xC4A70u;
    canyon.resolution = 1025;
    canyon.size = {3800.0f, 320.0f, 3800.0f};
    canyon.shape = [seed = canyon.seed](float x, float z) { return CanyonShape(x, z, seed); };
    canyon.flats = {
        {1900.0f - 1050.0f, 1900.0f, 200.0f, 60.0f, 185.0f / 320.0f},
        {1900.0f + 1050.0f, 1900.0f, 200.0f, 60.0f, 185.0f / 320.0f},
    };
    // On the canyon rims: a short falloff keeps the canyon walls beside them sheer.
    AddPads(canyon, SoloRing(1050.0f), 8.0f);

    HeightmapParams islands;
    islands.name = "map_islands";
    islands.seed = 0x15A1Eu;
    islands.resolution = 1025;
    islands.size = {4000.0f, 280.0f, 4000.0f};
    islands.shape = [seed = islands.seed](float x, float z) { return IslandsShape(x, z, seed); };
    islands.flats = {
        {2000.0f - 950.0f, 2000.0f - 950.0f, 190.0f, 90.0f, 30.0f / 280.0f},
        {2000.0f + 950.0f, 2000.0f + 950.0f, 190.0f, 90.0f, 30.0f / 280.0f},
    };
    AddPads(islands, SoloRing(1100.0f), 20.0f);

    HeightmapParams helirun;
    helirun.name = "map_helirun";
    helirun.seed = 0xE4D1E55u;
    helirun.resolution = 2049;
    helirun.size = {20000.0f, 420.0f, 20000.0f};
    helirun.shape = [seed = helirun.seed](float x, float z) {
        return SaltFlatsShape(x, z, 10000.0f, seed);
    };
    return {test, valley, canyon, islands, helirun};
}

bool GenerateTerrains(const std::filesystem::path& outDir, std::string& error) {
    for (const auto& params : TerrainCatalogue()) {
        const engine::Heightmap map = GenerateHeightmap(params);
        // The first failure ends the run; terrains saved before it stay on disk.
        if (!map.Save(outDir / (params.name + ".json"), error)) {
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
