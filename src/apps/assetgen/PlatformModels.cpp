// The run's platform pieces as models: a concrete deck on pillars standing on the salt flats,
// panel seams, a dashed centre line, painted edge kerbs in the piece's colour and, for bends and
// corners, a second deck turned by the exit's angle. Each piece's origin is its entry, on the
// deck's top surface, facing +z; the templates under Platforms/ place their exits, outlines,
// colliders and contents on the same numbers.
#include <cmath>
#include <string>

#include "Generators.h"
#include "ModelBuilder.h"
#include "engine/render/Render.h"

namespace assetgen {

namespace {

constexpr float kDeckThickness = 1.2f;
constexpr float kPillarHeight = 24.0f;  // from under the deck down into the flats
constexpr float kKerbWidth = 2.5f;
constexpr float kKerbHeight = 1.2f;

struct PieceShape {
    const char* name;
    float length;
    float width;
    float turn;  // degrees, + to the right
    Color kerb;
};

struct Materials {
    int concrete;
    int seam;
    int line;
    int kerb;
    int pillar;
    int pad;
};

Vector3 Dir(float yaw) {
    const float r = yaw * 3.14159265f / 180.0f;
    return {std::sin(r), 0.0f, std::cos(r)};
}

// One straight deck of `width` from `start` for `length` along `yaw`.
void Deck(Builder& b, int root, const std::string& name, const Vector3& start, float yaw,
          float length, float width, const Materials& m) {
    const Vector3 f = Dir(yaw);
    const Vector3 mid = start + f * (length * 0.5f);
    const int deck = b.Node(
        name, root, mid, {0, yaw, 0},
        Shape(Mesh::CreateBox(), {width, kDeckThickness, length}, {0, -kDeckThickness * 0.5f, 0}),
        m.concrete);
    // Seams across the deck every 20 m.
    for (int i = 1; - length * 0.5f + 20.0f * static_cast<float>(i) < length * 0.5f - 1.0f; ++i) {
        const float z = -length * 0.5f + 20.0f * static_cast<float>(i);
        b.Node(name + "_seam" + std::to_string(static_cast<int>(z + length)), deck, {0, 0.01f, z},
               {}, Shape(Mesh::CreateBox(), {width - 2.0f, 0.04f, 0.35f}), m.seam);
    }
    // A dashed centre line: 8 m dashes, 6 m gaps.
    int k = 0;
    for (int i = 0; - length * 0.5f + 4.0f + 14.0f * static_cast<float>(i) + 8.0f < length * 0.5f;
         ++i) {
        const float z = -length * 0.5f + 4.0f + 14.0f * static_cast<float>(i);
        b.Node(name + "_dash" + std::to_string(k++), deck, {0, 0.03f, z + 4.0f}, {},
               Shape(Mesh::CreateBox(), {0.8f, 0.05f, 8.0f}), m.line);
    }
    // Painted kerbs on both edges.
    for (int side : {-1, 1}) {
        b.Node(
            name + (side < 0 ? "_kerbL" : "_kerbR"), deck,
            {static_cast<float>(side) * (width * 0.5f - kKerbWidth * 0.5f), kKerbHeight * 0.5f, 0},
            {}, Shape(Mesh::CreateBox(), {kKerbWidth, kKerbHeight, length}), m.kerb);
    }
    // Pillars in two rows, every 60 m.
    k = 0;
    for (int i = 0; - length * 0.5f + 25.0f + 60.0f * static_cast<float>(i) < length * 0.5f; ++i) {
        const float z = -length * 0.5f + 25.0f + 60.0f * static_cast<float>(i);
        for (int side : {-1, 1}) {
            b.Node(name + "_pillar" + std::to_string(k++), deck,
                   {static_cast<float>(side) * width * 0.3f, -kDeckThickness - kPillarHeight * 0.5f,
                    z},
                   {}, Shape(Mesh::CreateCylinder(12), {6.0f, kPillarHeight * 0.5f, 6.0f}),
                   m.pillar);
        }
    }
}

Model MakePiece(const PieceShape& p) {
    Builder b(p.name);
    Materials m{};
    m.concrete = b.Material("concrete", Color(0.36f, 0.37f, 0.40f));
    m.seam = b.Material("seam", Color(0.22f, 0.23f, 0.25f));
    m.line = b.Material("line", Color(0.95f, 0.85f, 0.3f));
    m.kerb = b.Material("kerb", p.kerb);
    m.pillar = b.Material("pillar", Color(0.5f, 0.48f, 0.45f));
    m.pad = b.Material("pad", Color(0.92f, 0.92f, 0.88f));
    const int root = b.Node("root", -1, {});
    if (p.turn == 0.0f) {
        Deck(b, root, "deck", {}, 0.0f, p.length, p.width, m);
    } else if (std::fabs(p.turn) < 89.0f) {
        // A bend: half straight, half turned, a round joint between them.
        const float half = p.length * 0.5f;
        Deck(b, root, "deckA", {}, 0.0f, half, p.width, m);
        Deck(b, root, "deckB", {0, 0, half}, p.turn, half, p.width, m);
        b.Node("joint", root, {0, 0, half}, {},
               Shape(Mesh::CreateCylinder(32), {p.width, kDeckThickness * 0.5f, p.width},
                     {0, -kDeckThickness * 0.5f - 0.005f, 0}),
               m.concrete);
    } else {
        // A corner: the first deck runs on past the turn by half the width, the second leaves
        // sideways from its end.
        const float half = p.length * 0.5f;
        const float side = p.turn > 0.0f ? 1.0f : -1.0f;
        Deck(b, root, "deckA", {}, 0.0f, half + p.width * 0.5f, p.width, m);
        Deck(b, root, "deckB", {side * p.width * 0.5f, 0, half}, p.turn, half - p.width * 0.5f,
             p.width, m);
    }
    // The entry's pad marking where the respawn point floats.
    const float padZ = std::fabs(p.turn) > 0.0f ? p.length * 0.25f : p.length * 0.5f;
    b.Node("pad", root, {0, 0.02f, padZ}, {},
           Shape(Mesh::CreateCylinder(24), {18.0f, 0.03f, 18.0f}), m.pad);
    return b.Take();
}

}  // namespace

bool GeneratePlatformModels(const std::filesystem::path& outDir, std::string& error) {
    const Color plain(0.85f, 0.85f, 0.82f);
    const Color hazard(0.85f, 0.25f, 0.15f);
    const Color supply(0.25f, 0.65f, 0.35f);
    const Color turn(0.95f, 0.6f, 0.15f);
    const PieceShape pieces[] = {
        {"pf_start", 400, 160, 0, Color(0.2f, 0.55f, 0.85f)},
        {"pf_straight", 300, 140, 0, plain},
        {"pf_bend_left", 280, 140, -30, turn},
        {"pf_bend_right", 280, 140, 30, turn},
        {"pf_corner_left", 220, 160, -90, turn},
        {"pf_corner_right", 220, 160, 90, turn},
        {"pf_supply", 240, 140, 0, supply},
        {"pf_aa_post", 300, 160, 0, hazard},
        {"pf_gate", 300, 140, 0, plain},
        {"pf_gauntlet", 350, 180, 0, hazard},
        {"pf_ambush", 350, 160, 0, hazard},
        {"pf_fortress", 420, 220, 0, hazard},
        {"pf_sky_hunt", 400, 160, 0, Color(0.55f, 0.3f, 0.8f)},
    };
    for (const PieceShape& p : pieces) {
        if (!engine::SaveModelGlb(MakePiece(p), outDir / "Models" / (std::string(p.name) + ".glb"),
                                  error)) {
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
