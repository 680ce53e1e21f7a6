/*
 * Turns a seed and terrain parameters into a grid of 16-bit heights and saves one file per
 * catalogue entry. For each grid point, GenerateHeightmap adds a base height, rolling hills and
 * ridges, then levels the listed flat areas and quantises the result. Hills and ridges share one
 * lattice noise, whose randomness comes from an integer hash of position and seed. No state
 * carries over between points, so the samples depend only on the parameters.
 */
#include "HeightmapGenerator.h"

#include <algorithm>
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
            float h = p.baseHeight + p.smoothAmount * Smooth(nx, nz, p.octaves, p.seed) +
                      p.ridgedAmount * Ridged(nx * 0.7f, nz * 0.7f, p.octaves, p.seed);
            // Flats apply in list order to the height the previous one left, so inside its radius
            // a later flat wins.
            for (const auto& f : p.flats) {
                const float d = std::hypot(wx - f.x, wz - f.z);
                if (d <= f.radius) {
                    h = f.height;
                } else if (d < f.radius + f.falloff) {
                    // Smoothstep back to the natural height: radius 60 and falloff 40 at d = 80
                    // give t = 0.5, halfway. A falloff of 0 cannot reach this division.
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
    return {test};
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
