// The battle maps' own looks: for each map terrain a colour map painted from its heightmap
// (height, slope and the landform's features decide the ground), a detail texture, and the
// six faces of the map's sky with the sun where the map's light comes from.
//   Greenfork Valley  green floor, lush river banks, wooded ridges      sky_clear_morning
//   Redrock Canyon    red rock in bands, sand floors, a pale dry lake   sky_dusty_afternoon
//   Saltwind Isles    beaches, grass, dark volcanic rock and ash        sky_bright_overcast
//   Endless Reach     white salt flats, brown banded mesas and cliffs   sky_desert_noon
// Files: Textures/Maps/<map>_ground.png, <map>_detail.png, <sky>_{px,nx,py,ny,pz,nz}.png, and
// the maps' top-down pictures sprites/mapimg_<map>.png (+ .json: "Sprites/mapimg_valley").
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "Generators.h"
#include "HeightmapGenerator.h"
#include "Synth.h"
#include "engine/math/Math.h"
#include "engine/render/Render.h"

namespace assetgen {

namespace {

using engine::Color;
using engine::Texture;
using engine::Vector3;

Color Mix(const Color& a, const Color& b, float t) {
    return Color::Lerp(a, b, std::clamp(t, 0.0f, 1.0f));
}

float Ramp(float edge0, float edge1, float x) {
    return engine::Mathf::InverseLerp(edge0, edge1, x);
}

// What the painter knows of one point of the ground (metres from the map's centre).
struct Ground {
    float x = 0.0f;
    float z = 0.0f;
    float height = 0.0f;
    float slope = 0.0f;  // rise over run: 0 flat, 1 at 45 degrees
    float patch = 0.5f;  // broad noise in [0, 1] for patches of colour
    float grain = 0.5f;  // fine noise in [0, 1]
};

Color ValleyGround(const Ground& g) {
    const Color riverBed(0.34f, 0.32f, 0.27f);
    const Color bank(0.22f, 0.36f, 0.14f);
    const Color meadow(0.33f, 0.45f, 0.19f);
    const Color dryGrass(0.47f, 0.47f, 0.26f);
    const Color forest(0.14f, 0.24f, 0.1f);
    const Color rock(0.43f, 0.41f, 0.38f);
    Color c = Mix(meadow, dryGrass, Ramp(0.5f, 0.78f, g.patch));
    // Copses on the floor and woods that thicken up the hills and cover the ridges.
    const float woods = std::max(Ramp(0.62f, 0.7f, g.patch + 0.25f * (g.grain - 0.5f)),
                                 Ramp(55.0f, 120.0f, g.height + 70.0f * (g.patch - 0.5f)));
    c = Mix(c, forest * (0.85f + 0.3f * g.grain), woods);
    c = Mix(c, bank, 1.0f - Ramp(8.0f, 14.0f, g.height));
    c = Mix(c, riverBed, 1.0f - Ramp(4.5f, 7.0f, g.height));
    // Bare rock only where it is too steep for the woods.
    c = Mix(c, rock, Ramp(0.9f, 1.5f, g.slope));
    return c * (0.85f + 0.3f * g.grain);
}

Color CanyonGround(const Ground& g) {
    const Color sand(0.74f, 0.56f, 0.38f);
    const Color redRock(0.56f, 0.25f, 0.14f);
    const Color darkRock(0.36f, 0.16f, 0.1f);
    const Color paleRock(0.76f, 0.5f, 0.34f);
    const Color lakeBed(0.88f, 0.84f, 0.74f);
    const Color scrub(0.52f, 0.46f, 0.3f);
    // Plateau tops: sand and scattered scrub on red rock.
    Color c = Mix(redRock, sand, 0.7f * Ramp(0.4f, 0.8f, g.patch));
    c = Mix(c, scrub, Ramp(0.68f, 0.8f, g.patch) * 0.6f);
    // Canyon floors: pale drifted sand.
    c = Mix(c, Mix(sand, paleRock, g.grain), 1.0f - Ramp(70.0f, 110.0f, g.height));
    // Walls: rock in horizontal bands, darker and paler layers.
    const float band = 0.5f + 0.5f * std::sin(g.height * 0.45f + 2.0f * g.patch);
    const Color wall = Mix(darkRock, paleRock, band * band);
    c = Mix(c, wall, Ramp(0.5f, 1.1f, g.slope));
    // The dry lake: a flat white-beige pan with a darker rim.
    const float lake = std::hypot(g.x - 900.0f, g.z - 950.0f);
    if (lake < 440.0f && g.slope < 0.2f) {
        const float inPan = 1.0f - Ramp(240.0f, 300.0f, lake);
        const float rim = (1.0f - Ramp(300.0f, 430.0f, lake)) * (1.0f - inPan);
        c = Mix(c, lakeBed * (0.94f + 0.08f * g.grain), inPan);
        c = Mix(c, sand * 0.92f, rim * 0.6f);
    }
    return c * (0.9f + 0.2f * g.grain);
}

Color IslandsGround(const Ground& g) {
    const Color seaFloor(0.55f, 0.6f, 0.48f);
    const Color sand(0.76f, 0.7f, 0.54f);
    const Color grass(0.34f, 0.46f, 0.22f);
    const Color lushGrass(0.22f, 0.38f, 0.15f);
    const Color heath(0.42f, 0.46f, 0.26f);
    const Color basalt(0.17f, 0.16f, 0.16f);
    const Color ash(0.4f, 0.38f, 0.36f);
    const Color cliff(0.45f, 0.42f, 0.37f);
    Color c = Mix(lushGrass, grass, g.patch);
    c = Mix(c, heath, Ramp(70.0f, 130.0f, g.height));
    // Beaches round every shore, wider where the ground is flat.
    c = Mix(c, sand, 1.0f - Ramp(2.5f + 2.5f * (1.0f - g.slope), 6.0f, g.height));
    c = Mix(c, seaFloor * (0.8f + 0.3f * g.patch), 1.0f - Ramp(0.2f, 0.9f, g.height));
    c = Mix(c, cliff, Ramp(0.6f, 1.1f, g.slope));
    // The volcano: black rock and grey ash from the shore up, darkest in the crater.
    const float d = std::hypot(g.x, g.z);
    const float volcano = (1.0f - Ramp(380.0f, 470.0f, d)) * Ramp(3.0f, 10.0f, g.height);
    const Color rock = Mix(basalt, ash, Ramp(0.45f, 0.75f, g.patch + 0.3f * (g.grain - 0.5f)));
    c = Mix(c, rock, volcano);
    c = Mix(c, basalt * 0.7f, 1.0f - Ramp(90.0f, 130.0f, d));
    return c * (0.9f + 0.2f * g.grain);
}

Color SaltFlatsGround(const Ground& g) {
    const Color salt(0.64f, 0.63f, 0.6f);
    const Color crust(0.52f, 0.5f, 0.47f);
    const Color mesaTop(0.56f, 0.42f, 0.29f);
    const Color brown(0.45f, 0.3f, 0.19f);
    const Color tan(0.7f, 0.55f, 0.38f);
    // The salt's polygon crust shows as faint darker lines.
    const float crack = 1.0f - std::fabs(g.grain - 0.5f) * 2.0f;
    Color c = Mix(salt, crust, 0.3f * g.patch + 0.4f * Ramp(0.85f, 1.0f, crack));
    const float band = 0.5f + 0.5f * std::sin(g.height * 0.3f + 3.0f * g.patch);
    const Color wall = Mix(brown, tan, band);
    const float raised = std::max(Ramp(8.0f, 20.0f, g.height), Ramp(0.25f, 0.5f, g.slope));
    c = Mix(c, Mix(mesaTop, wall, Ramp(0.35f, 0.9f, g.slope)), raised);
    // The brine pans' beds are wet and grey-green, their shores damp.
    const Color wet(0.34f, 0.42f, 0.41f);
    c = Mix(c, wet, Ramp(2.6f, 1.2f, g.height));
    return c * (0.92f + 0.16f * g.grain);
}

struct MapLook {
    const char* terrain;  // the heightmap's name, also the textures' prefix
    std::function<Color(const Ground&)> paint;
    const char* mapImage;  // the top-down picture of the map area for the big map and minimap
    int textureSize;
    std::uint32_t seed;
    float mapSize;     // the map area's side, centred on the terrain
    float waterLevel;  // ground below it shows as water (0: no water)
};

bool Save(const Texture& t, const std::filesystem::path& dir, const std::string& file) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!t.SavePng((dir / file).string())) {
        spdlog::error("assetgen: could not write {}", (dir / file).string());
        return false;
    }
    return true;
}

// Texel (i, j) covers the terrain point (i, j) / (n - 1) of the way along x and z, as the
// terrain mesh's first uv set does.
bool GroundTexture(const MapLook& look, const engine::Heightmap& map,
                   const std::filesystem::path& dir) {
    const int n = look.textureSize;
    Texture t(n, n);
    t.wrapMode = engine::WrapMode::Clamp;
    const float step = map.spacingX();
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float lx = static_cast<float>(i) / static_cast<float>(n - 1) * map.size.x;
            const float lz = static_cast<float>(j) / static_cast<float>(n - 1) * map.size.z;
            Ground g;
            g.x = lx - map.size.x * 0.5f;
            g.z = lz - map.size.z * 0.5f;
            g.height = map.HeightAt(lx, lz);
            const float dx = map.HeightAt(lx + step, lz) - map.HeightAt(lx - step, lz);
            const float dz = map.HeightAt(lx, lz + step) - map.HeightAt(lx, lz - step);
            g.slope = std::hypot(dx, dz) / (2.0f * step);
            const float u = static_cast<float>(i) / static_cast<float>(n);
            const float v = static_cast<float>(j) / static_cast<float>(n);
            g.patch = TileFbm(u * 12, v * 12, 12, 5, look.seed);
            g.grain = TileFbm(u * 160, v * 160, 160, 3, look.seed + 1u);
            Color c = look.paint(g);
            c.a = 1.0f;
            t.SetPixel(i, j, c);
        }
    }
    return Save(t, dir, std::string(look.terrain) + "_ground.png");
}

// The map seen from straight above, the map area filling the picture (north up): the ground's
// colours under a light from the north-west, water over the ground below its surface. Written
// as a one-picture sprite atlas, so that "Sprites/<name>" is the whole picture.
bool MapImage(const MapLook& look, const engine::Heightmap& map, const std::filesystem::path& out) {
    constexpr int n = 512;
    Texture t(n, n);
    t.wrapMode = engine::WrapMode::Clamp;
    const float metresPerPixel = look.mapSize / static_cast<float>(n);
    const float step = std::max(map.spacingX(), metresPerPixel);
    const Vector3 light = Vector3(-1.0f, 1.6f, 1.0f).normalized();
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            Ground g;
            g.x = (static_cast<float>(i) + 0.5f) * metresPerPixel - look.mapSize * 0.5f;
            g.z = (static_cast<float>(j) + 0.5f) * metresPerPixel - look.mapSize * 0.5f;
            const float lx = g.x + map.size.x * 0.5f;
            const float lz = g.z + map.size.z * 0.5f;
            g.height = map.HeightAt(lx, lz);
            const float dx = map.HeightAt(lx + step, lz) - map.HeightAt(lx - step, lz);
            const float dz = map.HeightAt(lx, lz + step) - map.HeightAt(lx, lz - step);
            g.slope = std::hypot(dx, dz) / (2.0f * step);
            const float u = lx / map.size.x;
            const float v = lz / map.size.z;
            g.patch = TileFbm(u * 12, v * 12, 12, 5, look.seed);
            g.grain = 0.5f;
            const Vector3 normal = Vector3(-dx, 2.0f * step, -dz).normalized();
            const float shade = 0.55f + 0.6f * std::max(0.0f, Vector3::Dot(normal, light));
            Color c = look.paint(g) * shade;
            if (look.waterLevel > 0.0f && g.height < look.waterLevel) {
                const float depth = Ramp(0.0f, 6.0f, look.waterLevel - g.height);
                c = Mix(c, Mix(Color(0.2f, 0.42f, 0.5f), Color(0.08f, 0.24f, 0.36f), depth), 0.85f);
            }
            c.a = 1.0f;
            t.SetPixel(i, j, c);
        }
    }
    const std::filesystem::path dir = out / "sprites";
    const std::string name = look.mapImage;
    if (!Save(t, dir, name + ".png")) {
        return false;
    }
    std::ofstream atlas(dir / (name + ".json"));
    atlas << "{\"texture\": \"" << name << ".png\", \"sprites\": {}}\n";
    return static_cast<bool>(atlas);
}

// Mid-grey on average (the terrain shader doubles it), with the map's own grain: pebbly for
// the valley, layered for the canyon, rippled sand for the islands, crazed crust for the salt.
bool DetailTexture(const char* prefix, int kind, const std::filesystem::path& dir) {
    constexpr int n = 256;
    Texture t(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n;
            const float v = static_cast<float>(y) / n;
            float g = TileFbm(u * 32, v * 32, 32, 3, 41u + static_cast<std::uint32_t>(kind));
            if (kind == 1) {  // strata
                g = 0.6f * g + 0.4f * (0.5f + 0.5f * std::sin((v + 0.05f * g) * 6.2831853f * 24));
            } else if (kind == 2) {  // ripples
                g = 0.7f * g +
                    0.3f * (0.5f + 0.5f * std::sin((u + v * 0.3f + 0.1f * g) * 6.2831853f * 16));
            } else if (kind == 3) {  // crust cells
                const float cell = TileFbm(u * 8, v * 8, 8, 2, 97u);
                g = 0.6f * g + 0.4f * (1.0f - Ramp(0.0f, 0.04f, std::fabs(cell - 0.5f)) * 0.7f);
            }
            const float value = 0.5f + (g - 0.5f) * 0.4f;
            t.SetPixel(x, y, Color(value, value, value));
        }
    }
    return Save(t, dir, std::string(prefix) + "_detail.png");
}

struct SkyLook {
    const char* name;
    Color top, horizon, ground;
    float sunAzimuth;    // degrees clockwise from north
    float sunElevation;  // degrees above the horizon
    Color sunColor;
    float cloudCover;  // 0 clear ... 1 overcast
    Color cloudColor;
    std::uint32_t seed;
};

// The way to the sun for an azimuth and elevation (x east, z north).
Vector3 SunTowards(const SkyLook& s) {
    const float az = s.sunAzimuth * 3.14159265f / 180.0f;
    const float el = s.sunElevation * 3.14159265f / 180.0f;
    return Vector3(std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el));
}

Color SkyColour(const SkyLook& s, const Vector3& d) {
    Color c = d.y >= 0 ? Mix(s.horizon, s.top, 1.0f - std::pow(1.0f - d.y, 2.5f))
                       : Mix(s.horizon, s.ground, 1.0f - std::pow(1.0f + d.y, 8.0f));
    const float sun = std::max(0.0f, Vector3::Dot(d, SunTowards(s)));
    // The glow round the sun and its disc (hidden behind a thick cover).
    c = c + s.sunColor * (std::pow(sun, 10.0f) * 0.3f);
    if (d.y > 0.015f) {
        const float k = 1.0f / d.y;
        const float cx = d.x * k * 0.3f + 40.0f;
        const float cz = d.z * k * 0.3f + 40.0f;
        const float cloud = TileFbm(cx, cz, 1 << 20, 5, s.seed);
        const float threshold = 0.68f - 0.26f * s.cloudCover;
        const float cover = Ramp(threshold, threshold + 0.16f, cloud) * Ramp(0.015f, 0.2f, d.y);
        // Cloud undersides darken as the cover thickens; their sunward edges light up.
        const Color shade = s.cloudColor * (1.0f - 0.25f * s.cloudCover * Ramp(0.6f, 0.9f, cloud));
        c = Mix(c, shade + s.sunColor * (std::pow(sun, 6.0f) * 0.15f), cover * 0.9f);
    }
    if (s.cloudCover < 0.9f) {
        c = c + s.sunColor * (std::pow(sun, 900.0f) * 2.0f);
    }
    c.a = 1.0f;
    return c;
}

bool SkyFaces(const SkyLook& s, const std::filesystem::path& dir) {
    constexpr int n = 256;
    // Per face: its direction and the world directions of the image's right and up, seen from
    // the centre of the cube (the sky shader's convention; as the day sky of TextureGenerators).
    struct Face {
        const char* suffix;
        Vector3 dir, right, up;
    };
    const Face faces[] = {
        {"px", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {"nx", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"py", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {"ny", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"pz", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {"nz", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    bool ok = true;
    for (const Face& f : faces) {
        Texture t(n, n);
        t.wrapMode = engine::WrapMode::Clamp;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float a = (static_cast<float>(x) + 0.5f) / n * 2.0f - 1.0f;
                const float b = (static_cast<float>(y) + 0.5f) / n * 2.0f - 1.0f;
                t.SetPixel(x, y, SkyColour(s, (f.dir + f.right * a + f.up * b).normalized()));
            }
        }
        ok = Save(t, dir, std::string(s.name) + "_" + f.suffix + ".png") && ok;
    }
    return ok;
}

}  // namespace

bool GenerateMapTextures(const std::filesystem::path& outDir, std::string& error) {
    const std::filesystem::path dir = outDir / "Textures" / "Maps";
    const MapLook looks[] = {
        {"map_valley", &ValleyGround, "mapimg_valley", 1024, 501u, 2500.0f, 6.0f},
        {"map_canyon", &CanyonGround, "mapimg_canyon", 1024, 502u, 2800.0f, 0.0f},
        {"map_islands", &IslandsGround, "mapimg_islands", 1024, 503u, 3000.0f, 1.0f},
        {"map_helirun", &SaltFlatsGround, "mapimg_helirun", 2048, 504u, 20000.0f, 1.6f},
    };
    const SkyLook skies[] = {
        {"sky_clear_morning", Color(0.26f, 0.47f, 0.8f), Color(0.8f, 0.84f, 0.86f),
         Color(0.4f, 0.45f, 0.4f), 100.0f, 22.0f, Color(1.0f, 0.86f, 0.62f), 0.25f,
         Color(0.98f, 0.96f, 0.94f), 61u},
        {"sky_dusty_afternoon", Color(0.36f, 0.5f, 0.7f), Color(0.86f, 0.74f, 0.58f),
         Color(0.55f, 0.42f, 0.32f), 240.0f, 34.0f, Color(1.0f, 0.85f, 0.6f), 0.15f,
         Color(0.95f, 0.88f, 0.8f), 62u},
        {"sky_bright_overcast", Color(0.6f, 0.67f, 0.76f), Color(0.84f, 0.87f, 0.9f),
         Color(0.46f, 0.52f, 0.56f), 160.0f, 52.0f, Color(1.0f, 0.98f, 0.92f), 0.8f,
         Color(0.93f, 0.94f, 0.96f), 63u},
        {"sky_desert_noon", Color(0.14f, 0.34f, 0.72f), Color(0.78f, 0.84f, 0.9f),
         Color(0.8f, 0.78f, 0.72f), 180.0f, 68.0f, Color(1.0f, 0.97f, 0.9f), 0.05f,
         Color(1.0f, 1.0f, 1.0f), 64u},
    };
    bool ok = true;
    const std::vector<HeightmapParams> catalogue = TerrainCatalogue();
    int detailKind = 0;
    for (const MapLook& look : looks) {
        const auto params = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&](const auto& p) { return p.name == look.terrain; });
        if (params == catalogue.end()) {
            spdlog::error("assetgen: no terrain named {}", look.terrain);
            ok = false;
            continue;
        }
        const engine::Heightmap map = GenerateHeightmap(*params);
        ok = GroundTexture(look, map, dir) && ok;
        ok = MapImage(look, map, outDir) && ok;
        ok = DetailTexture(look.terrain, detailKind++, dir) && ok;
    }
    for (const SkyLook& sky : skies) {
        ok = SkyFaces(sky, dir) && ok;
    }
    if (!ok) {
        error = "a map texture could not be written (see the log above)";
    }
    return ok;
}

}  // namespace assetgen
