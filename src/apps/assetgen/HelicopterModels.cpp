// The fleet's four helicopters, each told apart at a glance: the Wasp a small egg-shaped scout
// on skids, the Falcon a long slab-sided gunship, the Bison a humped heavy with tandem canopies
// and wide wings, the Tempest a sleek coaxial with a pusher propeller. The origin is the skid
// line (the ground under the helicopter), x right, y up, z forward; hull sizes (L x W x H,
// rotors excluded), blade counts and weapon mounts follow the fleet's data sheet.
#include "HelicopterModels.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cmath>

#include "Generators.h"
#include "ModelBuilder.h"
#include "engine/render/Render.h"

namespace assetgen {

namespace {

// --- liveries -------------------------------------------------------------------------------

enum class Pattern { Stripes, Blotch, Band, Tiger, Splinter };

struct Livery {
    const char* name;
    Color base;
    Color pattern;
    Pattern kind;
};

constexpr Color Hex(std::uint32_t rgb) {
    return Color::FromBytes(static_cast<std::uint8_t>(rgb >> 16),
                            static_cast<std::uint8_t>((rgb >> 8) & 0xff),
                            static_cast<std::uint8_t>(rgb & 0xff));
}

float Fract(float x) {
    return x - std::floor(x);
}

// A hash of a lattice cell in [0, 1).
float CellHash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0x1000000u);
}

// How much of the pattern colour covers (u, v); the patterns tile across the texture's edges.
bool PatternAt(Pattern kind, float u, float v, std::uint32_t seed) {
    switch (kind) {
        case Pattern::Stripes:
            // Bold diagonal hazard stripes: four across the tile.
            return Fract((u + v) * 4.0f) < 0.35f;
        case Pattern::Blotch:
            return TileFbm(u * 4, v * 4, 4, 4, seed) > 0.54f;
        case Pattern::Band: {
            // One broad band with a pinstripe either side.
            const float d = std::abs(v - 0.5f);
            return d < 0.12f || (d > 0.17f && d < 0.19f);
        }
        case Pattern::Tiger: {
            // Wavy, tapering stripes: a warped stripe field thinned by a second noise.
            const float warp = TileFbm(u * 3, v * 3, 3, 3, seed) * 1.6f;
            const float stripe = std::abs(Fract(u * 6.0f + warp) - 0.5f);
            const float width = 0.08f + 0.14f * TileFbm(u * 2, v * 8, 2, 2, seed + 7u);
            return stripe < width;
        }
        case Pattern::Splinter: {
            // Sharp shards: cells of a sheared lattice, each in or out by its hash.
            constexpr int cells = 6;
            const float x = u * cells;
            const float y = v * cells + x * 0.5f;
            const int cx = static_cast<int>(std::floor(x)) % cells;
            const int cy = static_cast<int>(std::floor(y)) % cells;
            const bool upper = Fract(x) > Fract(y);
            return CellHash(cx, cy * 2 + (upper ? 1 : 0), seed) > 0.55f;
        }
    }
    return false;
}

std::shared_ptr<engine::Texture> LiveryTexture(const Livery& l, const std::string& name,
                                               std::uint32_t seed) {
    constexpr int n = 256;
    auto t = std::make_shared<engine::Texture>(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / n;
            const float v = static_cast<float>(y) / n;
            const Color c = PatternAt(l.kind, u, v, seed) ? l.pattern : l.base;
            // Panel grime, so flat paint does not look printed.
            const float grime = 0.9f + 0.1f * TileFbm(u * 32, v * 32, 32, 2, seed + 99u);
            t->SetPixel(x, y, c * grime);
        }
    }
    t->name = name;
    return t;
}

// --- the helicopters' table -----------------------------------------------------------------

struct Heli {
    const char* id;  // the template name; the model is Models/<id>
    std::array<Livery, 3> liveries;
    Vector3 wing, leftWeapon, rightWeapon;  // weapon mounts from the skid line
    Model (*build)(const Heli&);
};

Model MakeWasp(const Heli& h);
Model MakeFalcon(const Heli& h);
Model MakeBison(const Heli& h);
Model MakeTempest(const Heli& h);

const Heli kFleet[] = {
    {"heli_wasp",
     {{{"wasp_scout", Hex(0xE8B422), Hex(0x1E1E1E), Pattern::Stripes},
       {"wasp_forest", Hex(0x4F6B3A), Hex(0x2B3A22), Pattern::Blotch},
       {"wasp_desert", Hex(0xC8A878), Hex(0x8C6E4A), Pattern::Blotch}}},
     {0, 0.5f, 0.4f},
     {-1.2f, 0.9f, 0.5f},
     {1.2f, 0.9f, 0.5f},
     &MakeWasp},
    {"heli_falcon",
     {{{"falcon_olive", Hex(0x5E6B3F), Hex(0x3A4228), Pattern::Blotch},
       {"falcon_navy", Hex(0x2E4A6E), Hex(0xB8C4D0), Pattern::Band},
       {"falcon_tiger", Hex(0xD9822B), Hex(0x1A1A1A), Pattern::Tiger}}},
     {0, 0.6f, 0.5f},
     {-1.6f, 1.1f, 0.6f},
     {1.6f, 1.1f, 0.6f},
     &MakeFalcon},
    {"heli_bison",
     {{{"bison_sand", Hex(0xB89B6A), Hex(0x7A6444), Pattern::Blotch},
       {"bison_woodland", Hex(0x3F5030), Hex(0x6E5A3A), Pattern::Blotch},
       {"bison_nightfall", Hex(0x262A30), Hex(0x4A5058), Pattern::Splinter}}},
     {0, 0.7f, 0.6f},
     {-2.0f, 1.2f, 0.8f},
     {2.0f, 1.2f, 0.8f},
     &MakeBison},
    {"heli_tempest",
     {{{"tempest_graphite", Hex(0x3A3D42), Hex(0x6F757D), Pattern::Splinter},
       {"tempest_arctic", Hex(0xE6EAEE), Hex(0x9AA6B2), Pattern::Splinter},
       {"tempest_crimson", Hex(0x8E1E22), Hex(0x2A2A2A), Pattern::Band}}},
     {0, 0.6f, 0.8f},
     {-1.7f, 1.1f, 0.9f},
     {1.7f, 1.1f, 0.9f},
     &MakeTempest},
};

std::uint32_t SeedOf(const Heli& h, std::size_t livery) {
    return static_cast<std::uint32_t>((&h - kFleet) * 10 + static_cast<std::ptrdiff_t>(livery)) +
           500u;
}

// --- shared parts ---------------------------------------------------------------------------

// The materials every helicopter uses; the body's texture is the first livery, named
// "model_skin" so that a livery chosen later replaces exactly it.
struct Paints {
    int body, glass, metal, dark, pilot, helmet, red, green, exhaust, tyre;
};

Paints MakePaints(Builder& b, const Heli& h) {
    Paints p{};
    p.body = b.Material("body", Color::white(),
                        b.Texture(LiveryTexture(h.liveries[0], "model_skin", SeedOf(h, 0))));
    p.glass = b.Material("glass", Color(0.5f, 0.7f, 0.85f, 0.45f), -1, Color::black(), true);
    p.metal = b.Material("metal", Color(0.27f, 0.28f, 0.3f));
    p.dark = b.Material("dark", Color(0.1f, 0.1f, 0.11f));
    p.pilot = b.Material("pilot", Color(0.3f, 0.35f, 0.25f));
    p.helmet = b.Material("helmet", Color(0.85f, 0.85f, 0.8f));
    p.red = b.Material("lightRed", Color(0.6f, 0.05f, 0.05f), -1, Color(0.9f, 0.1f, 0.1f));
    p.green = b.Material("lightGreen", Color(0.05f, 0.6f, 0.1f), -1, Color(0.1f, 0.9f, 0.2f));
    p.exhaust = b.Material("exhaust", Color(0.12f, 0.1f, 0.1f), -1, Color(0.35f, 0.12f, 0.02f));
    p.tyre = b.Material("tyre", Color(0.07f, 0.07f, 0.07f));
    return p;
}

// A rotor: a hub spinning about its local up axis, blades wing1..wingN reaching out along
// their local -z, so that a negative pitch (the blades' angle at rest) droops their tips and a
// positive one lifts them, and the blurred "propeller" disc shown instead of the blades while
// it spins in a match.
int Rotor(Builder& b, const Paints& p, const std::string& name, int parent, const Vector3& at,
          const Vector3& euler, int blades, float radius, float chord) {
    const int r = b.Node(
        name, parent, at, euler,
        Shape(Mesh::CreateCylinder(12), {radius * 0.09f + 0.1f, 0.18f, radius * 0.09f + 0.1f}),
        p.metal);
    for (int i = 0; i < blades; ++i) {
        b.Node("wing" + std::to_string(i + 1), r, {0, 0.1f, 0},
               {0, 360.0f / static_cast<float>(blades) * static_cast<float>(i), 0},
               Shape(Mesh::CreateBox(), {chord, 0.05f, radius}, {0, 0, -radius * 0.5f}), p.dark);
    }
    const int disc =
        b.Material("propeller", Color::white(), b.Texture(RotorDiscTexture(blades, chord / radius)),
                   Color::black(), true);
    b.Node("propeller", r, {0, 0.1f, 0}, {}, RotorDiscMesh(radius), disc);
    return r;
}

// The pilot in his seat, with the helmet the idle animation turns.
void Pilot(Builder& b, const Paints& p, int cabin, const Vector3& at) {
    const int pil = b.Node("Pilot", cabin, at, {},
                           Shape(Mesh::CreateCapsule(10, 4), {0.5f, 0.35f, 0.45f}), p.pilot);
    b.Node("helmet", pil, {0, 0.5f, 0}, {}, Shape(Mesh::CreateSphere(10, 8), {0.36f, 0.36f, 0.36f}),
           p.helmet);
}

// Exhaust exits point backwards (their forward is -z) so a burner placed there blows aft.
void Exhausts(Builder& b, const Paints& p, int cabin, const Vector3& left, float size) {
    for (int i = 0; i < 2; ++i) {
        const Vector3 at(i == 0 ? left.x : -left.x, left.y, left.z);
        b.Node("exhaustExit" + std::to_string(i + 1), cabin, at, {0, 180, 0},
               Shape(Mesh::CreateCylinder(10), {size, 0.25f, size}, {}, {90, 0, 0}), p.exhaust);
    }
}

// Position lights on the cabin's flanks: red to port, green to starboard.
void Lights(Builder& b, const Paints& p, int cabin, const Vector3& right) {
    b.Node("lightL", cabin, {-right.x, right.y, right.z}, {},
           Shape(Mesh::CreateSphere(8, 6), {0.16f, 0.16f, 0.16f}), p.red);
    b.Node("lightR", cabin, right, {}, Shape(Mesh::CreateSphere(8, 6), {0.16f, 0.16f, 0.16f}),
           p.green);
}

// Stub wings spanning `span` at `at`, with a pylon under each weapon station.
void Wings(Builder& b, const Paints& p, int root, const Vector3& at, float span, float chord,
           float pylonX) {
    const int w =
        b.Node("wings", root, at, {}, Shape(Mesh::CreateBox(), {span, 0.14f, chord}), p.body);
    b.Node("pylonL", w, {-pylonX, -0.22f, 0}, {}, Shape(Mesh::CreateBox(), {0.16f, 0.3f, 0.6f}),
           p.metal);
    b.Node("pylonR", w, {pylonX, -0.22f, 0}, {}, Shape(Mesh::CreateBox(), {0.16f, 0.3f, 0.6f}),
           p.metal);
}

// The weapon mounts: empty nodes an aircraft template gives its pivots to.
void Mounts(Builder& b, const Heli& h, int root) {
    b.Node("Wing", root, h.wing);
    b.Node("LeftWeapon", root, h.leftWeapon);
    b.Node("RightWeapon", root, h.rightWeapon);
}

// Three wheels (nose and two main) on struts under `gear`; `scale` sizes the wheels.
void Wheels(Builder& b, const Paints& p, int gear, float noseZ, float mainX, float mainZ,
            float wheel) {
    struct W {
        const char* name;
        float x, z;
    };
    for (const W& w :
         {W{"wheelNose", 0, noseZ}, W{"wheelLeft", -mainX, mainZ}, W{"wheelRight", mainX, mainZ}}) {
        const float hub = wheel * 0.5f;
        const int n =
            b.Node(w.name, gear, {w.x, hub, w.z}, {},
                   Shape(Mesh::CreateCylinder(16), {wheel, 0.13f, wheel}, {}, {0, 0, 90}), p.tyre);
        b.Node(std::string(w.name) + "Strut", n, {0, hub * 0.9f + 0.25f, 0}, {},
               Shape(Mesh::CreateBox(), {0.1f, hub * 1.8f + 0.5f, 0.1f}), p.metal);
    }
}

// Keys for the turns of every rotor, and the pilot looking about.
void StandardAnimations(Builder& b, std::initializer_list<std::pair<const char*, Vector3>> spins) {
    ModelAnimation spin{"rotorSpin", {}};
    for (const auto& [node, axis] : spins) {
        Spin(b, spin, node, axis, 0.6f, 1);
    }
    b.Add(std::move(spin));
    ModelAnimation idle{"pilotIdle", {}};
    b.Keys(idle, "helmet", KeyProperty::Rotation, {0, 1.5f, 3.0f, 4.5f, 6.0f},
           {{0, 0, 0}, {5, -25, 0}, {0, 0, 0}, {-3, 20, 0}, {0, 0, 0}});
    b.Add(std::move(idle));
}

// --- the four ---------------------------------------------------------------------------------

// Wasp: 9.5 x 2.4 x 2.8 m light scout. A glazed egg of a cabin, a thin boom with a two-blade
// tail rotor, a four-blade main rotor and skids.
Model MakeWasp(const Heli& h) {
    Builder b(h.id);
    const Paints p = MakePaints(b, h);
    const int root = b.Node("root", -1, {});
    const int cabin = b.Node("cabin", root, {0, 1.45f, 0.8f}, {},
                             Shape(Mesh::CreateSphere(20, 12), {1.8f, 1.7f, 3.4f}), p.body);
    b.Node("glass", cabin, {0, 0.25f, 0.85f}, {},
           Shape(Mesh::CreateSphere(16, 10), {1.55f, 1.25f, 1.9f}), p.glass);
    Pilot(b, p, cabin, {0, -0.05f, 0.75f});
    b.Node("nose", cabin, {0, -0.45f, 1.55f}, {},
           Shape(Mesh::CreateSphere(10, 8), {0.4f, 0.4f, 0.4f}), p.dark);
    b.Node("engine", cabin, {0, 0.85f, -0.6f}, {}, Shape(Mesh::CreateBox(), {0.9f, 0.45f, 1.5f}),
           p.body);
    Exhausts(b, p, cabin, {-0.3f, 0.9f, -1.4f}, 0.22f);
    Lights(b, p, cabin, {0.88f, -0.05f, 0.3f});
    Wings(b, p, root, {0, 0.9f, 0.5f}, 2.4f, 0.55f, 1.05f);
    const int tail = b.Node(
        "tail", root, {0, 1.75f, -0.8f}, {},
        Shape(Mesh::CreateCylinder(12), {0.32f, 2.6f, 0.32f}, {0, 0, -2.6f}, {90, 0, 0}), p.body);
    b.Node("tailFin", tail, {0, 0.4f, -5.05f}, {-25, 0, 0},
           Shape(Mesh::CreateBox(), {0.08f, 1.0f, 0.6f}), p.body);
    b.Node("stabilizer", tail, {0, 0, -4.2f}, {}, Shape(Mesh::CreateBox(), {1.3f, 0.06f, 0.4f}),
           p.body);
    Rotor(b, p, "tailRotor", tail, {0.2f, 0.5f, -5.2f}, {0, 0, -90}, 2, 0.75f, 0.14f);
    Rotor(b, p, "rotor", root, {0, 2.75f, 0.5f}, {}, 4, 4.2f, 0.26f);
    const int gear = b.Node("gear", root, {});
    for (const auto& [name, x, z] :
         {std::tuple{"strutFL", -0.65f, 1.4f}, std::tuple{"strutFR", 0.65f, 1.4f},
          std::tuple{"strutBL", -0.65f, -0.2f}, std::tuple{"strutBR", 0.65f, -0.2f}}) {
        b.Node(name, gear, {x, 0.4f, z}, {0, 0, x < 0 ? -15.0f : 15.0f},
               Shape(Mesh::CreateBox(), {0.07f, 0.7f, 0.07f}), p.metal);
    }
    b.Node("skidL", gear, {-0.78f, 0.05f, 0.6f}, {}, Shape(Mesh::CreateBox(), {0.09f, 0.09f, 3.0f}),
           p.metal);
    b.Node("skidR", gear, {0.78f, 0.05f, 0.6f}, {}, Shape(Mesh::CreateBox(), {0.09f, 0.09f, 3.0f}),
           p.metal);
    Mounts(b, h, root);
    StandardAnimations(b, {{"rotor", Vector3::up()}, {"tailRotor", Vector3::up()}});
    return b.Take();
}

// Falcon: 13 x 3.2 x 3.4 m gunship. A long slab-sided cabin with a rounded nose, an engine
// deck on top, a tall fin with a four-blade tail rotor, a four-blade main rotor, three wheels.
Model MakeFalcon(const Heli& h) {
    Builder b(h.id);
    const Paints p = MakePaints(b, h);
    const int root = b.Node("root", -1, {});
    const int cabin = b.Node("cabin", root, {0, 1.75f, 0.4f}, {},
                             Shape(Mesh::CreateBox(), {2.3f, 2.0f, 4.8f}), p.body);
    b.Node("nose", cabin, {0, -0.15f, 2.4f}, {},
           Shape(Mesh::CreateSphere(18, 10), {2.3f, 1.7f, 2.6f}), p.body);
    b.Node("glass", cabin, {0, 0.45f, 2.55f}, {-12, 0, 0},
           Shape(Mesh::CreateSphere(16, 10), {1.9f, 1.0f, 1.7f}), p.glass);
    Pilot(b, p, cabin, {0, 0.1f, 2.2f});
    b.Node("engine", cabin, {0, 1.25f, -0.4f}, {}, Shape(Mesh::CreateBox(), {1.7f, 0.6f, 2.8f}),
           p.body);
    // The cabin narrows aft into the boom.
    b.Node("fuselageAft", cabin, {0, 0.15f, -3.3f}, {-90, 0, 0},
           Shape(Mesh::CreateCone(16), {2.2f, 2.0f, 1.9f}), p.body);
    b.Node("door", cabin, {-1.16f, 0, 0.2f}, {}, Shape(Mesh::CreateBox(), {0.04f, 1.3f, 1.6f}),
           p.dark);
    Exhausts(b, p, cabin, {-0.9f, 1.25f, -1.6f}, 0.32f);
    Lights(b, p, cabin, {1.18f, -0.5f, 1.6f});
    Wings(b, p, root, {0, 1.1f, 0.6f}, 3.2f, 0.9f, 1.35f);
    const int tail = b.Node(
        "tail", root, {0, 2.2f, -2.0f}, {},
        Shape(Mesh::CreateCylinder(12), {0.7f, 3.0f, 0.7f}, {0, 0, -3.0f}, {90, 0, 0}), p.body);
    b.Node("tailFin", tail, {0, 0.45f, -5.9f}, {-18, 0, 0},
           Shape(Mesh::CreateBox(), {0.14f, 1.5f, 1.0f}), p.body);
    b.Node("stabilizer", tail, {0, 0.1f, -5.2f}, {}, Shape(Mesh::CreateBox(), {2.2f, 0.08f, 0.6f}),
           p.body);
    Rotor(b, p, "tailRotor", tail, {0.3f, 1.05f, -6.2f}, {0, 0, -90}, 4, 1.1f, 0.18f);
    Rotor(b, p, "rotor", root, {0, 3.55f, 0.4f}, {}, 4, 5.6f, 0.38f);
    const int gear = b.Node("gear", root, {});
    Wheels(b, p, gear, 3.2f, 1.05f, -0.4f, 0.6f);
    Mounts(b, h, root);
    StandardAnimations(b, {{"rotor", Vector3::up()}, {"tailRotor", Vector3::up()}});
    return b.Take();
}

// Bison: 15 x 4 x 4 m heavy attack. A deep humped hull with stepped tandem canopies, a chin
// gun turret, wide wings with wing-tip pods, a five-blade main rotor and a big tail rotor.
Model MakeBison(const Heli& h) {
    Builder b(h.id);
    const Paints p = MakePaints(b, h);
    const int root = b.Node("root", -1, {});
    const int cabin = b.Node("cabin", root, {0, 2.0f, 0.2f}, {},
                             Shape(Mesh::CreateSphere(22, 12), {2.7f, 2.6f, 8.0f}), p.body);
    b.Node("hump", cabin, {0, 1.05f, -0.8f}, {}, Shape(Mesh::CreateBox(), {2.1f, 1.0f, 4.0f}),
           p.body);
    // The pilot's canopy, stepped up behind the gunner's.
    const int glass = b.Node("glass", cabin, {0, 0.95f, 1.75f}, {},
                             Shape(Mesh::CreateSphere(16, 10), {1.4f, 1.0f, 1.9f}), p.glass);
    b.Node("glassFront", glass, {0, -0.55f, 1.55f}, {},
           Shape(Mesh::CreateSphere(16, 10), {1.3f, 0.9f, 1.6f}), p.glass);
    Pilot(b, p, cabin, {0, 0.7f, 1.7f});
    const int nose = b.Node("nose", cabin, {0, -1.0f, 3.4f}, {},
                            Shape(Mesh::CreateSphere(12, 8), {0.8f, 0.8f, 0.8f}), p.dark);
    b.Node("chinGun", nose, {0, -0.1f, 0.4f}, {},
           Shape(Mesh::CreateCylinder(8), {0.14f, 0.5f, 0.14f}, {0, 0, 0.4f}, {90, 0, 0}), p.dark);
    Exhausts(b, p, cabin, {-1.1f, 1.2f, -2.0f}, 0.45f);
    Lights(b, p, cabin, {1.32f, -0.3f, 1.0f});
    Wings(b, p, root, {0, 1.2f, 0.6f}, 4.0f, 1.3f, 1.45f);
    b.Node("tipPodL", b.Find("wings"), {-1.95f, -0.1f, 0.1f}, {},
           Shape(Mesh::CreateCapsule(10, 4), {0.3f, 0.55f, 0.3f}, {}, {90, 0, 0}), p.metal);
    b.Node("tipPodR", b.Find("wings"), {1.95f, -0.1f, 0.1f}, {},
           Shape(Mesh::CreateCapsule(10, 4), {0.3f, 0.55f, 0.3f}, {}, {90, 0, 0}), p.metal);
    // A thick boom tapering aft.
    const int tail =
        b.Node("tail", root, {0, 2.4f, -2.8f}, {},
               Shape(Mesh::CreateCone(14), {1.7f, 7.4f, 1.7f}, {0, 0, -3.3f}, {-90, 0, 0}), p.body);
    b.Node("tailFin", tail, {0, 0.6f, -6.0f}, {-20, 0, 0},
           Shape(Mesh::CreateBox(), {0.22f, 1.9f, 1.5f}), p.body);
    b.Node("stabilizer", tail, {0, 0.1f, -5.0f}, {}, Shape(Mesh::CreateBox(), {2.8f, 0.12f, 0.9f}),
           p.body);
    Rotor(b, p, "tailRotor", tail, {-0.35f, 1.3f, -6.3f}, {0, 0, 90}, 4, 1.45f, 0.22f);
    Rotor(b, p, "rotor", root, {0, 4.3f, 0.2f}, {}, 5, 6.8f, 0.5f);
    const int gear = b.Node("gear", root, {});
    Wheels(b, p, gear, 3.5f, 1.45f, -0.6f, 0.85f);
    Mounts(b, h, root);
    StandardAnimations(b, {{"rotor", Vector3::up()}, {"tailRotor", Vector3::up()}});
    return b.Take();
}

// Tempest: 14 x 3.4 x 3.6 m advanced. A slim pointed fuselage under two counter-rotating
// three-blade rotors, a six-blade pusher in the tail between twin fins, and wheels that
// retract.
Model MakeTempest(const Heli& h) {
    Builder b(h.id);
    const Paints p = MakePaints(b, h);
    const int root = b.Node("root", -1, {});
    const int cabin = b.Node("cabin", root, {0, 1.75f, 0.8f}, {},
                             Shape(Mesh::CreateSphere(22, 12), {2.1f, 2.1f, 7.2f}), p.body);
    b.Node("glass", cabin, {0, 0.7f, 1.7f}, {},
           Shape(Mesh::CreateSphere(16, 10), {1.4f, 0.9f, 2.6f}), p.glass);
    Pilot(b, p, cabin, {0, 0.35f, 1.7f});
    b.Node("nose", cabin, {0, -0.1f, 3.9f}, {90, 0, 0},
           Shape(Mesh::CreateCone(16), {0.8f, 1.2f, 0.8f}), p.dark);
    b.Node("mast", cabin, {0, 1.45f, -0.4f}, {},
           Shape(Mesh::CreateCylinder(12), {0.4f, 0.6f, 0.4f}), p.metal);
    b.Node("fairing", cabin, {0, 0.95f, -0.6f}, {},
           Shape(Mesh::CreateSphere(14, 8), {1.3f, 0.8f, 3.0f}), p.body);
    Exhausts(b, p, cabin, {-0.8f, 0.85f, -1.8f}, 0.3f);
    Lights(b, p, cabin, {1.02f, -0.3f, 1.0f});
    Wings(b, p, root, {0, 1.1f, 0.9f}, 3.4f, 0.8f, 1.45f);
    const int tail =
        b.Node("tail", root, {0, 2.0f, -2.4f}, {},
               Shape(Mesh::CreateCone(14), {1.1f, 6.4f, 1.1f}, {0, 0, -2.6f}, {-90, 0, 0}), p.body);
    b.Node("tailFin", tail, {-1.0f, 0.45f, -4.9f}, {-15, 0, 0},
           Shape(Mesh::CreateBox(), {0.1f, 1.4f, 0.9f}), p.body);
    b.Node("tailFin2", tail, {1.0f, 0.45f, -4.9f}, {-15, 0, 0},
           Shape(Mesh::CreateBox(), {0.1f, 1.4f, 0.9f}), p.body);
    b.Node("stabilizer", tail, {0, 0, -4.9f}, {}, Shape(Mesh::CreateBox(), {2.1f, 0.08f, 0.7f}),
           p.body);
    // The pusher's axis runs along the boom: its local up points forward.
    Rotor(b, p, "pusher", tail, {0, 0, -5.6f}, {90, 0, 0}, 6, 1.25f, 0.16f);
    // Coaxial pair on one mast: the lower turns against the upper.
    Rotor(b, p, "rotor", root, {0, 4.15f, 0.4f}, {}, 3, 5.8f, 0.42f);
    Rotor(b, p, "rotorLower", root, {0, 3.55f, 0.4f}, {}, 3, 5.8f, 0.42f);
    const int gear = b.Node("gear", root, {});
    Wheels(b, p, gear, 3.4f, 0.95f, -0.3f, 0.55f);
    Mounts(b, h, root);
    StandardAnimations(
        b, {{"rotor", Vector3::up()}, {"rotorLower", Vector3::down()}, {"pusher", Vector3::up()}});
    // Retracting gear: it rises into the fuselage and folds flat.
    ModelAnimation up{"gearUp", {}};
    b.Keys(up, "gear", KeyProperty::Position, {0, 1.2f}, {{0, 0, 0}, {0, 0.7f, 0}});
    b.Keys(up, "gear", KeyProperty::Scale, {0, 1.2f}, {{1, 1, 1}, {1, 0.3f, 1}});
    b.Add(std::move(up));
    ModelAnimation down{"gearDown", {}};
    b.Keys(down, "gear", KeyProperty::Position, {0, 1.2f}, {{0, 0.7f, 0}, {0, 0, 0}});
    b.Keys(down, "gear", KeyProperty::Scale, {0, 1.2f}, {{1, 0.3f, 1}, {1, 1, 1}});
    b.Add(std::move(down));
    return b.Take();
}

}  // namespace

Model MakeFleetHelicopter(const std::string& id) {
    for (const Heli& h : kFleet) {
        if (id == h.id) {
            return h.build(h);
        }
    }
    return {};
}

bool GenerateHelicopters(const std::filesystem::path& outDir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(outDir / "Textures", ec);
    bool ok = true;
    for (const Heli& h : kFleet) {
        if (!engine::SaveModelGlb(h.build(h), outDir / "Models" / (std::string(h.id) + ".glb"),
                                  error)) {
            return false;
        }
        for (std::size_t i = 0; i < h.liveries.size(); ++i) {
            const Livery& l = h.liveries[i];
            const auto t = LiveryTexture(l, l.name, SeedOf(h, i));
            ok = t->SavePng((outDir / "Textures" / (std::string(l.name) + ".png")).string()) && ok;
        }
    }
    if (!ok) {
        error = "a livery could not be written (see the log above)";
        return false;
    }
    return GenerateHelicopterSounds(outDir, error) && GenerateHelicopterIcons(outDir, error);
}

}  // namespace assetgen
