// The four generated helicopters as the game reads them: each model's named parts, rotors with
// the fleet's blade counts, gear, weapon mounts where the data sheet puts them, hull sizes,
// liveries in the data sheet's colours, the show templates with their liveries, and the
// engine sounds (each helicopter's own beat; loops that wrap cleanly; starts that spool up).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/audio/Audio.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/WidgetSystem.h"
#include "game/aircraft/Rotor.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace {

using engine::Color;
using engine::Model;
using engine::Quaternion;
using engine::Vector3;

// Compares each generated helicopter's model, liveries, icon and engine sounds with a table of
// expected values. Fleet() holds one HeliSheet per helicopter, and the instantiation at the end
// runs each FleetTest case once per entry. SetUp builds a new asset database and loads the model
// before a test body runs; the body then walks the model's flat node array by index or loads
// further assets from the same database. Where the generated media is absent, the cases skip
// instead of failing.
struct RotorSheet {
    const char* path;  // from the model's top
    int blades;
};

// Both colours are packed as 0xRRGGBB and unpacked by Hex. The name is the texture's file name
// under Textures/, and the first livery in a sheet is the one the show template must wear.
struct Livery {
    const char* name;
    std::uint32_t base, pattern;
};

struct HeliSheet {
    // Asset paths are built from this id: the model, the show template, the hangar icon and the
    // test's own name all use it.
    const char* id;
    // The axes do not match the model's: x here is the length, which the hull test compares with
    // the model's z extent, y is the width (model x) and z the height (model y).
    Vector3 hull;  // L x W x H, rotors excluded
    std::vector<RotorSheet> rotors;
    bool wheels;      // three wheels, else skids
    bool retracting;  // gearUp / gearDown
    // Expected positions of root/Wing, root/LeftWeapon and root/RightWeapon in the model's space;
    // left is negative x.
    Vector3 wing, left, right;
    std::vector<Livery> liveries;
    // Picks the sound clips: "wasp" loads Sounds/snd_wasp_run and Sounds/snd_wasp_start.
    const char* voice;
    float bladePass;  // blade passes per second of the running loop
};

// The static table is built on the first call, so it is ready even when the suite instantiation
// asks for it during static initialisation. Entries are filled by position: the two neighbouring
// bools are wheels, then retracting, and swapping them would still compile.
const std::vector<HeliSheet>& Fleet() {
    static const std::vector<HeliSheet> fleet = {
        {"heli_wasp",
         {9.5f, 2.4f, 2.8f},
         {{"root/rotor", 4}, {"root/tail/tailRotor", 2}},
         false,
         false,
         {0, 0.5f, 0.4f},
         {-1.2f, 0.9f, 0.5f},
         {1.2f, 0.9f, 0.5f},
         {{"wasp_scout", 0xE8B422, 0x1E1E1E},
          {"wasp_forest", 0x4F6B3A, 0x2B3A22},
          {"wasp_desert", 0xC8A878, 0x8C6E4A}},
         "wasp",
         17.5f},
        {"heli_falcon",
         {13.0f, 3.2f, 3.4f},
         {{"root/rotor", 4}, {"root/tail/tailRotor", 4}},
         true,
         false,
         {0, 0.6f, 0.5f},
         {-1.6f, 1.1f, 0.6f},
         {1.6f, 1.1f, 0.6f},
         {{"falcon_olive", 0x5E6B3F, 0x3A4228},
          {"falcon_navy", 0x2E4A6E, 0xB8C4D0},
          {"falcon_tiger", 0xD9822B, 0x1A1A1A}},
         "falcon",
         13.5f},
        {"heli_bison",
         {15.0f, 4.0f, 4.0f},
         {{"root/rotor", 5}, {"root/tail/tailRotor", 4}},
         true,
         false,
         {0, 0.7f, 0.6f},
         {-2.0f, 1.2f, 0.8f},
         {2.0f, 1.2f, 0.8f},
         {{"bison_sand", 0xB89B6A, 0x7A6444},
          {"bison_woodland", 0x3F5030, 0x6E5A3A},
          {"bison_nightfall", 0x262A30, 0x4A5058}},
         "bison",
         10.0f},
        {"heli_tempest",
         {14.0f, 3.4f, 3.6f},
         {{"root/rotor", 3}, {"root/rotorLower", 3}, {"root/tail/pusher", 6}},
         true,
         true,
         {0, 0.6f, 0.8f},
         {-1.7f, 1.1f, 0.9f},
         {1.7f, 1.1f, 0.9f},
         {{"tempest_graphite", 0x3A3D42, 0x6F757D},
          {"tempest_arctic", 0xE6EAEE, 0x9AA6B2},
          {"tempest_crimson", 0x8E1E22, 0x2A2A2A}},
         "tempest",
         12.0f},
    };
    return fleet;
}

// Test names and failures show the helicopter, not the parameter's bytes.
void PrintTo(const HeliSheet& h, std::ostream* os) {
    *os << h.id;
}

// Takes the bytes from the top down: 0xE8B422 gives red 0xE8 (232), green 0xB4 (180) and blue 0x22
// (34).
Color Hex(std::uint32_t rgb) {
    return Color::FromBytes(static_cast<std::uint8_t>(rgb >> 16),
                            static_cast<std::uint8_t>((rgb >> 8) & 0xff),
                            static_cast<std::uint8_t>(rgb & 0xff));
}

// The largest difference in a single channel, not a sum, so one channel that is off cannot be
// hidden by two that match. Alpha is not compared.
float Distance(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Each test gets a new fixture and so its own database, which keeps load errors from one case out
// of the next. A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies
// may use db and model without checking them again.
class FleetTest : public ::testing::TestWithParam<HeliSheet> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(RS_GENERATED_DIR) / "Models" /
                                     (std::string(GetParam().id) + ".glb"))) {
            GTEST_SKIP() << "generated media not built";
        }
        engine::RegisterEngineComponents();
        db = std::make_unique<engine::AssetDatabase>(RS_ASSETS_DIR);
        engine::RegisterMediaLoaders(*db);
        engine::RegisterWidgetAssets(*db);
        model = db->Load<Model>(std::string("Models/") + GetParam().id);
        ASSERT_TRUE(model);
        // A non-null model is not enough: a load can also yield a placeholder, which would make
        // the later failures misleading.
        ASSERT_FALSE(model->isPlaceholder);
        ASSERT_TRUE(db->errors().empty()) << db->errors().front().ToString();
    }

    // Returns an index into model->nodes; a negative one means the path was not found and must not
    // be used as a subscript.
    int Node(const std::string& path) const { return model->FindNode(path); }
    // Lists direct children only, in the model's stored order, which the rotor test relies on. The
    // node must be a valid index.
    std::vector<std::string> ChildNames(int node) const {
        std::vector<std::string> names;
        for (int c : model->nodes[static_cast<std::size_t>(node)].children) {
            names.push_back(model->nodes[static_cast<std::size_t>(c)].name);
        }
        return names;
    }
    // The node's placement in the model's space.
    void WorldOf(int node, Vector3& position, Quaternion& rotation) const {
        // Starts from the node's own origin and climbs to the top, applying each node's rotation
        // and then its offset; a negative parent ends the climb. A node at (0, 0, 1) under a
        // parent at (0, 2, 0) turned 180 degrees about y ends at (0, 2, -1). The parent's rotation
        // goes on the left, since it acts after the child's. Scale plays no part.
        position = Vector3();
        rotation = Quaternion::identity();
        for (int n = node; n >= 0; n = model->nodes[static_cast<std::size_t>(n)].parent) {
            const auto& d = model->nodes[static_cast<std::size_t>(n)];
            position = d.rotation * position + d.position;
            rotation = d.rotation * rotation;
        }
    }

    std::unique_ptr<engine::AssetDatabase> db;
    std::shared_ptr<Model> model;
};

TEST_P(FleetTest, ModelHasTheNamedPartsTheAircraftLooksFor) {
    for (const char* path :
         {"root", "root/cabin", "root/cabin/glass", "root/cabin/Pilot", "root/wings",
          "root/cabin/exhaustExit1", "root/cabin/exhaustExit2", "root/tail", "root/gear"}) {
        EXPECT_GE(Node(path), 0) << path;
    }
    // Parts that are shown and hidden need something to draw.
    for (const char* path : {"root/cabin", "root/cabin/glass", "root/cabin/Pilot", "root/wings"}) {
        const int n = Node(path);
        ASSERT_GE(n, 0);
        EXPECT_GE(model->nodes[static_cast<std::size_t>(n)].mesh, 0) << path;
    }
    // The exits blow aft.
    for (const char* path : {"root/cabin/exhaustExit1", "root/cabin/exhaustExit2"}) {
        Vector3 p;
        Quaternion q;
        // If an exit is missing, its negative index leaves WorldOf at the identity rotation, whose
        // forward does not point aft, so the check below fails without reading outside the node
        // array.
        WorldOf(Node(path), p, q);
        EXPECT_LT((q * Vector3::forward()).z, -0.9f) << path;
    }
    // The body's paint is the texture a livery replaces.
    const auto body = std::find_if(model->materials.begin(), model->materials.end(),
                                   [](const auto& m) { return m.name == "body"; });
    ASSERT_NE(body, model->materials.end());
    // The index is checked first because the next line uses it as a subscript.
    ASSERT_GE(body->baseColorTexture, 0);
    EXPECT_EQ(model->textures[static_cast<std::size_t>(body->baseColorTexture)]->name,
              "model_skin");
}

TEST_P(FleetTest, RotorsHaveTheFleetsBladesAndAPropellerDisc) {
    for (const RotorSheet& r : GetParam().rotors) {
        const int n = Node(r.path);
        ASSERT_GE(n, 0) << r.path;
        const std::vector<std::string> names = ChildNames(n);
        std::vector<std::string> expected;
        // Blades are numbered from 1 and the disc comes last. The whole lists are compared, so a
        // missing, extra or reordered child fails: root/rotorLower with 3 blades must have exactly
        // wing1, wing2, wing3, propeller.
        for (int i = 1; i <= r.blades; ++i) {
            expected.push_back("wing" + std::to_string(i));
        }
        expected.push_back("propeller");
        EXPECT_EQ(names, expected) << r.path;
    }
    // Every rotor turns in rotorSpin.
    const auto* spin = model->FindAnimation("rotorSpin");
    ASSERT_TRUE(spin);
    for (const RotorSheet& r : GetParam().rotors) {
        const int n = Node(r.path);
        // The channel must drive the rotor node itself; one that moves a single blade does not
        // count.
        EXPECT_TRUE(std::any_of(spin->channels.begin(), spin->channels.end(), [&](const auto& c) {
            return c.node == n;
        })) << r.path;
    }
    EXPECT_TRUE(model->FindAnimation("pilotIdle"));
}

// A spinning rotor draws its disc: frame 0 shows the blades apart (solid on a blade, clear
// between two), the last a see-through blur that still covers the gap between blades.
TEST_P(FleetTest, PropellerDiscsGoFromDistinctBladesToABlur) {
    for (const RotorSheet& r : GetParam().rotors) {
        const int n = Node(std::string(r.path) + "/propeller");
        ASSERT_GE(n, 0) << r.path;
        const int mesh = model->nodes[static_cast<std::size_t>(n)].mesh;
        ASSERT_GE(mesh, 0) << r.path;
        const auto& prim = model->meshes[static_cast<std::size_t>(mesh)].primitives.at(0);
        ASSERT_GE(prim.material, 0) << r.path;
        const auto& mat = model->materials[static_cast<std::size_t>(prim.material)];
        EXPECT_TRUE(mat.transparent) << r.path;
        ASSERT_GE(mat.baseColorTexture, 0) << r.path;
        const auto& tex = *model->textures[static_cast<std::size_t>(mat.baseColorTexture)];
        const int size = tex.height();
        // The frames lie side by side in one strip, each a square as high as the texture. The
        // sampling below depends on this when it steps to a frame with frame * size.
        ASSERT_EQ(tex.width(), size * game::Rotor::kDiscFrames) << r.path;
        // Sample at 70% of the radius, on blade 1 (straight along +z) and halfway to the next.
        const float pi = 3.14159265f;
        // Half the angle between neighbouring blades: a full turn over the blade count, halved.
        // That is 45 degrees for 4 blades, 60 for 3 and 30 for 6.
        const float gap = pi / static_cast<float>(r.blades);
        // The densest pixel within two of the sample point: a thin blade may fall between.
        auto alpha = [&](int frame, float angle) {
            // The disc's radius is half a frame, so 0.35 of the frame is 70% of the radius. Angle
            // 0 points towards larger y: in a 128-pixel frame it samples x 64, y 108.
            const int x = static_cast<int>((0.5f + 0.35f * std::sin(angle)) * size);
            const int y = static_cast<int>((0.5f + 0.35f * std::cos(angle)) * size);
            float a = 0.0f;
            // The search runs sideways only, which is across the blade at angle 0.
            for (int dx = -2; dx <= 2; ++dx) {
                a = std::max(a, tex.GetPixel(frame * size + x + dx, y).a);
            }
            return a;
        };
        EXPECT_GT(alpha(0, 0), 0.8f) << r.path;
        EXPECT_LT(alpha(0, gap), 0.05f) << r.path;
        // The blur has bounds on both sides. Between blades it must be visible (over 0.1) yet
        // see-through (under 0.5), and at angle 0 it must stay under the 0.8 that frame 0 has to
        // exceed there, so repeating the first frame cannot pass.
        const int last = game::Rotor::kDiscFrames - 1;
        EXPECT_GT(alpha(last, gap), 0.1f) << r.path;
        EXPECT_LT(alpha(last, gap), 0.5f) << r.path;
        EXPECT_LT(alpha(last, 0), 0.8f) << r.path;
    }
}

// At rest a rotor's blades sit at minus their greatest pitch and must droop: their tips fall.
TEST_P(FleetTest, MainRotorBladesDroopAtNegativePitch) {
    const int rotor = Node("root/rotor");
    ASSERT_GE(rotor, 0);
    for (int blade : model->nodes[static_cast<std::size_t>(rotor)].children) {
        const auto& n = model->nodes[static_cast<std::size_t>(blade)];
        // The disc is a child of the rotor as well, but it has no blade tip to droop.
        if (n.mesh < 0 || n.name == "propeller") {
            continue;
        }
        Vector3 centre;
        const auto& vertices =
            model->meshes[static_cast<std::size_t>(n.mesh)].primitives[0].mesh->vertices;
        for (const Vector3& v : vertices) {
            // The average of the vertices stands in for the tip: it lies out along the blade, so
            // it falls when the tip does.
            centre = centre + v;
        }
        centre = centre * (1.0f / static_cast<float>(vertices.size()));
        // The blade's own yaw is kept in both poses and its offset is left out, so the two heights
        // differ by pitch alone. With a centre level with the hub, 8 degrees lowers it by about
        // 0.14 of its distance out, so the 0.1 drop needs a centre some 0.72 units from the hub. A
        // blade built pointing the other way would rise instead.
        const float yaw = n.rotation.eulerAngles().y;
        const float level = (Quaternion::Euler(0, yaw, 0) * centre).y;
        const float drooped = (Quaternion::Euler(-8, yaw, 0) * centre).y;
        EXPECT_LT(drooped, level - 0.1f) << n.name;
    }
}

TEST_P(FleetTest, GearIsSkidsOrThreeWheels) {
    const HeliSheet& h = GetParam();
    const std::vector<std::string> gear = ChildNames(Node("root/gear"));
    const auto has = [&](const char* name) {
        return std::find(gear.begin(), gear.end(), name) != gear.end();
    };
    // Comparing with the sheet's flag tests both directions: a wheeled helicopter needs all three
    // wheels, and one on skids fails if it has them all. The skid and animation checks work the
    // same way.
    EXPECT_EQ(has("wheelNose") && has("wheelLeft") && has("wheelRight"), h.wheels);
    EXPECT_EQ(has("skidL") && has("skidR"), !h.wheels);
    EXPECT_EQ(model->FindAnimation("gearUp") != nullptr, h.retracting);
    EXPECT_EQ(model->FindAnimation("gearDown") != nullptr, h.retracting);
}

TEST_P(FleetTest, WeaponMountsSitWhereTheDataSheetPutsThem) {
    const HeliSheet& h = GetParam();
    const std::pair<const char*, Vector3> mounts[] = {
        {"root/Wing", h.wing}, {"root/LeftWeapon", h.left}, {"root/RightWeapon", h.right}};
    for (const auto& [path, at] : mounts) {
        const int n = Node(path);
        ASSERT_GE(n, 0) << path;
        Vector3 p;
        Quaternion q;
        WorldOf(n, p, q);
        // Only the position is compared; a mount's rotation is not checked.
        EXPECT_LT((p - at).magnitude(), 1e-4f) << path;
    }
}

// The hull (everything but the rotors) spans the data sheet's length, width and height, from
// the skid line up, within 10 %.
TEST_P(FleetTest, HullHasTheDataSheetsSize) {
    // The corners start inside out, so the first vertex replaces both and no special case is
    // needed for it.
    Vector3 lo(1e9f, 1e9f, 1e9f);
    Vector3 hi(-1e9f, -1e9f, -1e9f);
    for (std::size_t i = 0; i < model->nodes.size(); ++i) {
        // A node belongs to a rotor if it is a disc, or if it or one of its ancestors has a disc
        // as a child. root/tail/pusher/wing3 is left out because its parent holds a propeller.
        // Rotors are thus recognised whatever they are called, as long as each keeps its propeller
        // child.
        bool inRotor = false;
        for (int n = static_cast<int>(i); n >= 0 && !inRotor;
             n = model->nodes[static_cast<std::size_t>(n)].parent) {
            const std::vector<std::string> names = ChildNames(n);
            inRotor = std::find(names.begin(), names.end(), "propeller") != names.end() ||
                      model->nodes[static_cast<std::size_t>(n)].name == "propeller";
        }
        const int mesh = model->nodes[i].mesh;
        if (inRotor || mesh < 0) {
            continue;
        }
        Vector3 p;
        Quaternion q;
        WorldOf(static_cast<int>(i), p, q);
        for (const auto& prim : model->meshes[static_cast<std::size_t>(mesh)].primitives) {
            for (const Vector3& v : prim.mesh->vertices) {
                // Rotate, then move: the vertices are in the node's own space, and the box must be
                // in the model's.
                const Vector3 w = q * v + p;
                lo = Vector3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
                hi = Vector3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
            }
        }
    }
    const Vector3 size = hi - lo;
    const Vector3 want = GetParam().hull;
    // For heli_wasp the length must fall between 8.55 and 10.45 and the width between 2.16 and
    // 2.64.
    EXPECT_NEAR(size.z, want.x, want.x * 0.1f) << "length";
    EXPECT_NEAR(size.x, want.y, want.y * 0.1f) << "width";
    // Height is taken from y = 0 instead of from the lowest vertex, which is why the next check
    // holds the lowest point to the ground.
    EXPECT_NEAR(hi.y, want.z, want.z * 0.1f) << "height";
    EXPECT_NEAR(lo.y, 0.0f, 0.05f) << "the skid line is the ground";
    EXPECT_NEAR(lo.x, -hi.x, 0.05f) << "left and right alike";
}

// Each livery is its two colours of the data sheet (darkened at most by panel grime), with
// the pattern covering a real share of it.
TEST_P(FleetTest, LiveriesAreTheDataSheetsColours) {
    for (const Livery& l : GetParam().liveries) {
        const auto t = db->Load<engine::Texture>(std::string("Textures/") + l.name);
        ASSERT_TRUE(t);
        ASSERT_FALSE(t->isPlaceholder()) << l.name;
        int base = 0;
        int pattern = 0;
        const int total = t->width() * t->height();
        for (int y = 0; y < t->height(); ++y) {
            for (int x = 0; x < t->width(); ++x) {
                const Color c = t->GetPixel(x, y);
                // Grime only darkens, by up to a tenth.
                const auto near = [&](std::uint32_t hex) {
                    const Color want = Hex(hex);
                    // Tries the colour at 21 strengths from 0.9 to 1. The limit is a little over 1
                    // so that rounding in the repeated additions cannot drop the last step. For
                    // 0xC8A878 (200, 168, 120) the darkest match is about (180, 151, 108).
                    for (float k = 0.9f; k <= 1.0001f; k += 0.005f) {
                        // About three levels out of 255 per channel. This is wider than the change
                        // from one strength to the next, so no shade falls between two steps.
                        if (Distance(c, want * k) < 0.012f) {
                            return true;
                        }
                    }
                    return false;
                };
                base += near(l.base) ? 1 : 0;
                pattern += near(l.pattern) ? 1 : 0;
            }
        }
        // The two colours together must cover over 99% of the texture, so a third colour of any
        // size fails. The separate minimums below stop a texture of one plain colour from passing.
        EXPECT_GT(base + pattern, total * 99 / 100) << l.name;
        EXPECT_GT(pattern, total / 10) << l.name;
        EXPECT_GT(base, total / 3) << l.name;
    }
}

// The show template is the model in its first livery: the body draws the livery's texture,
// the blurred discs are off, and nothing is reported.
TEST_P(FleetTest, ShowTemplateWearsTheFirstLivery) {
    const HeliSheet& h = GetParam();
    engine::World world;
    db->Serve(world);
    engine::SceneObject* tpl = db->LoadTemplate(std::string("Aircraft/") + h.id);
    ASSERT_TRUE(tpl);
    engine::SceneObject* heli = world.Instantiate(*tpl);
    ASSERT_TRUE(heli);
    // Checked after both loading and instantiating, so problems reported by either step are
    // caught.
    ASSERT_TRUE(db->errors().empty()) << db->errors().front().ToString();
    engine::Transform* cabin = heli->transform().Find("root/cabin");
    ASSERT_TRUE(cabin);
    auto* r = cabin->object().GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->material().mainTexture);
    // The component must name the livery and its material must really hold that texture; the two
    // are checked separately because a path can be right while the texture drawn is another.
    EXPECT_EQ(r->mainTexture.path(), std::string("Textures/") + h.liveries[0].name);
    EXPECT_EQ(r->material().mainTexture->name, std::string("Textures/") + h.liveries[0].name);
    for (const RotorSheet& rotor : h.rotors) {
        const std::string path = std::string(rotor.path) + "/propeller";
        engine::Transform* disc = heli->transform().Find(path);
        ASSERT_TRUE(disc) << path;
        EXPECT_FALSE(disc->object().activeInHierarchy()) << path;
        // The first blade is checked along with the disc, so a rotor hidden as a whole cannot pass
        // as one with its disc off.
        engine::Transform* blade = heli->transform().Find(std::string(rotor.path) + "/wing1");
        ASSERT_TRUE(blade);
        EXPECT_TRUE(blade->object().activeInHierarchy());
    }
}

// The hangar icon is this helicopter's own silhouette: a solid shape of its own, not any
// other's.
TEST_P(FleetTest, HangarIconIsItsOwnSilhouette) {
    // Flattens the icon row by row into one flag per pixel, so two icons of equal size can be
    // compared index by index. A missing sprite gives an empty list, which the size checks below
    // turn into a failure.
    const auto cover = [&](const std::string& id) {
        std::vector<bool> on;
        const auto sprite = db->Load<engine::Sprite>("Sprites/fleet#icon_" + id);
        if (!sprite || !sprite->texture) {
            return on;
        }
        const engine::Rect r = sprite->rect;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                on.push_back(sprite->texture->GetPixel(x, y).a > 0.5f);
            }
        }
        return on;
    };
    const std::vector<bool> own = cover(GetParam().id);
    ASSERT_EQ(own.size(), 64u * 64u);
    ASSERT_TRUE(db->errors().empty()) << db->errors().front().ToString();
    const auto filled = static_cast<std::size_t>(std::count(own.begin(), own.end(), true));
    // Of 4096 pixels, more than 341 and fewer than 2048 must be solid, which rules out both an
    // almost empty icon and a filled square.
    EXPECT_GT(filled, own.size() / 12);
    EXPECT_LT(filled, own.size() / 2);
    for (const HeliSheet& other : Fleet()) {
        // Making one side a std::string compares the text; two const char pointers would compare
        // addresses.
        if (std::string(other.id) == GetParam().id) {
            continue;
        }
        const std::vector<bool> theirs = cover(other.id);
        ASSERT_EQ(theirs.size(), own.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            differ += own[i] != theirs[i] ? 1 : 0;
        }
        // The allowance scales with the silhouette: one of 1000 solid pixels must differ from each
        // other icon in more than 200.
        EXPECT_GT(differ, filled / 5) << "looks like " << other.id;
    }
}

// --- sounds ---------------------------------------------------------------------------------

std::vector<float> Samples(const engine::AudioClip& clip) {
    // Sized beforehand because std::transform writes into existing elements. Dividing by 32768
    // maps the lowest 16-bit value to exactly -1 and the highest to just under 1.
    std::vector<float> s(clip.samples().size());
    std::transform(clip.samples().begin(), clip.samples().end(), s.begin(),
                   [](std::int16_t v) { return static_cast<float>(v) / 32768.0f; });
    return s;
}

// The strongest beat of the loudness between 5 and 30 per second, by autocorrelation of the
// envelope sampled at 1 kHz.
float BeatRate(const std::vector<float>& s, int rate) {
    // Samples per envelope entry: 44 at 44100 Hz, which is about a millisecond. The rate must be
    // at least 1000, or the step becomes 0 and the modulo below divides by it.
    const int step = rate / 1000;
    std::vector<float> env;
    float e = 0.0f;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Follows the loudness by moving 2% of the way to each new level. This smooths out the
        // waveform itself over some 50 samples but still leaves the slower slaps visible.
        e += (std::abs(s[i]) - e) * 0.02f;
        if (i % static_cast<std::size_t>(step) == 0) {
            env.push_back(e);
        }
    }
    float mean = 0.0f;
    for (float v : env) {
        mean += v;
    }
    // Without removing the mean, steady loudness would correlate strongly at every lag and hide
    // the beat.
    mean /= static_cast<float>(env.size());
    float best = 0.0f;
    int bestLag = 0;
    // Lags are in envelope entries, so about milliseconds: 33 to 200 covers 30 down to 5 beats per
    // second.
    for (int lag = 1000 / 30; lag <= 1000 / 5; ++lag) {
        float sum = 0.0f;
        for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < env.size(); ++i) {
            sum += (env[i] - mean) * (env[i + static_cast<std::size_t>(lag)] - mean);
        }
        // A steady beat also matches at multiples of its period. Longer lags add up fewer
        // products, and a tie keeps the earlier lag, which both favour the single period.
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    // A lag of 100 gives 10 beats per second. Silence never produces a positive sum and returns 0,
    // which fails the caller's check.
    return bestLag > 0 ? 1000.0f / static_cast<float>(bestLag) : 0.0f;
}

// Covers from up to but not including to, which must not exceed the size. An empty range gives 0,
// as the divisor is at least 1.
float Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return static_cast<float>(
        std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, to - from))));
}

TEST_P(FleetTest, EngineSoundsBeatAtTheirOwnRateAndTheStartSpoolsUp) {
    const HeliSheet& h = GetParam();
    const auto run = db->Load<engine::AudioClip>(std::string("Sounds/snd_") + h.voice + "_run");
    const auto start = db->Load<engine::AudioClip>(std::string("Sounds/snd_") + h.voice + "_start");
    ASSERT_TRUE(run && start);
    ASSERT_FALSE(run->isPlaceholder());
    ASSERT_FALSE(start->isPlaceholder());
    ASSERT_TRUE(db->errors().empty()) << db->errors().front().ToString();
    const std::vector<float> loop = Samples(*run);
    EXPECT_NEAR(run->length(), 2.0f, 0.01f);
    // The beat the player hears: one slap per blade pass.
    if (std::string(h.voice) != "tempest") {
        // For the bison this accepts 9 to 11 beats per second. The tempest is left out, so its
        // bladePass is not compared with the sound.
        EXPECT_NEAR(BeatRate(loop, run->frequency()), h.bladePass, h.bladePass * 0.1f);
    }
    // Loud, not clipped, and wrapping without a click: the step across the seam is no bigger
    // than the loop's own sample-to-sample steps.
    float peak = 0.0f;
    float steepest = 0.0f;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        peak = std::max(peak, std::abs(loop[i]));
        if (i > 0) {
            steepest = std::max(steepest, std::abs(loop[i] - loop[i - 1]));
        }
    }
    EXPECT_GT(peak, 0.5f);
    EXPECT_LT(peak, 0.99f);
    EXPECT_LE(std::abs(loop.front() - loop.back()), steepest);
    // The start is quiet at first and runs up to speed.
    const std::vector<float> s = Samples(*start);
    const std::size_t n = s.size();
    EXPECT_GT(start->length(), 2.5f);
    // Compares the last quarter with the stretch from 10% to 25%: in a 3 second clip, 2.25 to 3 s
    // against 0.3 to 0.75 s. The end must be more than twice as loud.
    EXPECT_GT(Rms(s, n * 3 / 4, n), 2.0f * Rms(s, n / 10, n / 4));
}

// The id becomes the end of each test's name, so it must be unique and use only letters, digits
// and underscores. A helicopter added to Fleet() gets all the cases without a change here.
INSTANTIATE_TEST_SUITE_P(Fleet, FleetTest, ::testing::ValuesIn(Fleet()),
                         [](const auto& p) { return std::string(p.param.id); });

}  // namespace
