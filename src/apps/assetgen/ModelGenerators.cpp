// Procedural models: primitives shaped and placed as named nodes, a camouflage skin per
// model, and node animations (the building blocks are in ModelBuilder.h).
#include "ModelGenerators.h"

#include <cmath>

#include "Generators.h"
#include "ModelBuilder.h"
#include "engine/render/Render.h"

namespace assetgen {

// Nodes, materials and textures are all referred to by plain int indices into separate lists, so a
// swapped argument still compiles. Parents must be created before their children, and every node
// before the Keys or Spin call that looks it up by name.
Model MakeHelicopter() {
    Builder b("Heli");
    const Color olive[3] = {Color(0.34f, 0.38f, 0.22f), Color(0.22f, 0.25f, 0.15f),
                            Color(0.45f, 0.42f, 0.3f)};
    const int skin = b.Texture(Camo("heli_skin", olive, 11));
    const int body = b.Material("body", Color::white(), skin);
    const int glass =
        b.Material("glass", Color(0.55f, 0.75f, 0.9f, 0.45f), -1, Color::black(), true);
    const int metal = b.Material("metal", Color(0.25f, 0.26f, 0.28f));
    const int pilot = b.Material("pilot", Color(0.3f, 0.35f, 0.25f));
    const int helmet = b.Material("helmet", Color(0.85f, 0.85f, 0.8f));
    const int red = b.Material("lightRed", Color(0.6f, 0.05f, 0.05f), -1, Color(0.9f, 0.1f, 0.1f));
    const int green =
        b.Material("lightGreen", Color(0.05f, 0.6f, 0.1f), -1, Color(0.1f, 0.9f, 0.2f));
    const int exhaust =
        b.Material("exhaust", Color(0.12f, 0.1f, 0.1f), -1, Color(0.35f, 0.12f, 0.02f));

    const int root = b.Node("root", -1, {});
    // Shape bakes the size into the vertices, so children are placed in unscaled metres from the
    // cabin's centre: the glass at y 0.3 sits 1.5 + 0.3 = 1.8 m above the root.
    const int cabin = b.Node("cabin", root, {0, 1.5f, 0}, {},
                             Shape(Mesh::CreateSphere(20, 12), {1.6f, 1.5f, 4.2f}), body);
    b.Node("glass", cabin, {0, 0.3f, 1.0f}, {},
           Shape(Mesh::CreateSphere(16, 10), {1.3f, 1.0f, 1.8f}), glass);
    const int pil = b.Node("Pilot", cabin, {0, 0.05f, 1.05f}, {},
                           Shape(Mesh::CreateCapsule(10, 4), {0.5f, 0.35f, 0.45f}), pilot);
    b.Node("helmet", pil, {0, 0.5f, 0}, {}, Shape(Mesh::CreateSphere(10, 8), {0.36f, 0.36f, 0.36f}),
           helmet);
    b.Node("nose", cabin, {0, -0.2f, 2.0f}, {90, 0, 0},
           Shape(Mesh::CreateCone(16), {0.7f, 0.6f, 0.6f}), metal);
    b.Node("lightL", cabin, {-0.82f, -0.1f, 0.4f}, {},
           Shape(Mesh::CreateSphere(8, 6), {0.15f, 0.15f, 0.15f}), red);
    b.Node("lightR", cabin, {0.82f, -0.1f, 0.4f}, {},
           Shape(Mesh::CreateSphere(8, 6), {0.15f, 0.15f, 0.15f}), green);
    // Exhaust exits point backwards (their forward is -z) so a burner placed there blows aft.
    b.Node("exhaustExit1", cabin, {-0.5f, 0.55f, -1.3f}, {0, 180, 0},
           Shape(Mesh::CreateCylinder(10), {0.28f, 0.2f, 0.28f}, {}, {90, 0, 0}), exhaust);
    b.Node("exhaustExit2", cabin, {0.5f, 0.55f, -1.3f}, {0, 180, 0},
           Shape(Mesh::CreateCylinder(10), {0.28f, 0.2f, 0.28f}, {}, {90, 0, 0}), exhaust);

    const int wings = b.Node("wings", root, {0, 1.05f, 0.1f}, {},
                             Shape(Mesh::CreateBox(), {3.8f, 0.12f, 0.8f}), body);
    b.Node("pylonL", wings, {-1.6f, -0.25f, 0}, {}, Shape(Mesh::CreateBox(), {0.16f, 0.4f, 0.6f}),
           metal);
    b.Node("pylonR", wings, {1.6f, -0.25f, 0}, {}, Shape(Mesh::CreateBox(), {0.16f, 0.4f, 0.6f}),
           metal);

    // The quarter turn that lays the cylinder along z is baked into the mesh, not set on the node,
    // so the fin and tail rotor can be placed in upright axes.
    const int tail =
        b.Node("tail", root, {0, 1.85f, -3.6f}, {},
               Shape(Mesh::CreateCylinder(12), {0.5f, 1.8f, 0.5f}, {}, {90, 0, 0}), body);
    b.Node("tailFin", tail, {0, 0.55f, -1.6f}, {-20, 0, 0},
           Shape(Mesh::CreateBox(), {0.1f, 1.3f, 0.8f}), body);
    // Rotors spin about their local up axis; the blades (wing1, wing2, ...) lie along their
    // local z so that a pitch about x droops or lifts them, and "propeller" is the blurred
    // disc shown instead of the blades while the rotor spins fast.
    const auto rotor = [&](const std::string& name, int parent, const Vector3& at,
                           const Vector3& euler, int blades, float radius, float chord) {
        // The hub is the parent of the blades and the disc, so turning this one node carries them
        // all.
        const int r =
            b.Node(name, parent, at, euler,
                   Shape(Mesh::CreateCylinder(12), {radius * 0.08f, 0.2f, radius * 0.08f}), metal);
        for (int i = 0; i < blades; ++i) {
            // Shape's offset of half the radius puts the node's origin at the blade's inner end,
            // so it pivots at the hub. Four blades stand at 0, 90, 180 and 270 degrees. These
            // names repeat under both rotors, so a name alone does not identify a blade.
            b.Node("wing" + std::to_string(i + 1), r, {0, 0.12f, 0},
                   {0, 360.0f / static_cast<float>(blades) * static_cast<float>(i), 0},
                   Shape(Mesh::CreateBox(), {chord, 0.05f, radius}, {0, 0, radius * 0.5f}), metal);
        }
        // Each rotor needs its own texture because blade count and chord differ. The texture works
        // in radius units, hence the ratio: 0.32 / 4.6 is about 0.07 for the main rotor.
        const int disc =
            b.Material("propeller", Color::white(),
                       b.Texture(RotorDiscTexture(blades, chord / radius)), Color::black(), true);
        // Same height as the blades, so swapping them for the disc causes no vertical jump.
        b.Node("propeller", r, {0, 0.12f, 0}, {}, RotorDiscMesh(radius), disc);
    };
    rotor("tailRotor", tail, {0.3f, 0.55f, -1.8f}, {0, 0, -90}, 2, 0.65f, 0.14f);
    rotor("rotor", root, {0, 3.05f, 0}, {}, 4, 4.6f, 0.32f);

    // A node without a mesh, at the root's origin, so that the gear animations can move and squash
    // struts and skids together.
    const int gear = b.Node("gear", root, {});
    // All tuples must have the same type for the braced list to deduce, so keep the f suffixes.
    for (const auto& [name, x, z] :
         {std::tuple{"strutFL", -0.7f, 1.0f}, std::tuple{"strutFR", 0.7f, 1.0f},
          std::tuple{"strutBL", -0.7f, -0.9f}, std::tuple{"strutBR", 0.7f, -0.9f}}) {
        // The tilt leans each strut's top inwards and its foot out to the skid: on the left, -0.7
        // - 0.375 * sin(15) is about -0.8, close to the skid at -0.82.
        b.Node(name, gear, {x, 0.45f, z}, {0, 0, x < 0 ? -15.0f : 15.0f},
               Shape(Mesh::CreateBox(), {0.08f, 0.75f, 0.08f}), metal);
    }
    b.Node("skidL", gear, {-0.82f, 0.08f, 0}, {}, Shape(Mesh::CreateBox(), {0.1f, 0.1f, 3.4f}),
           metal);
    b.Node("skidR", gear, {0.82f, 0.08f, 0}, {}, Shape(Mesh::CreateBox(), {0.1f, 0.1f, 3.4f}),
           metal);

    ModelAnimation spin{"rotorSpin", {}};
    // One turn gives seven keys, 0.1 s and 60 degrees apart. Whole turns make the last pose equal
    // the first, so the loop has no jump.
    Spin(b, spin, "rotor", Vector3::up(), 0.6f, 1);
    Spin(b, spin, "tailRotor", Vector3::up(), 0.6f, 3);
    b.Add(std::move(spin));
    // Gear up: the struts fold in and the whole gear tucks under the cabin.
    ModelAnimation up{"gearUp", {}};
    b.Keys(up, "gear", KeyProperty::Position, {0, 1.2f}, {{0, 0, 0}, {0, 0.75f, 0}});
    // Height is squashed about the gear's origin and then lifted, so a skid at 0.08 ends at 0.08 *
    // 0.3 + 0.75 = 0.774 m.
    b.Keys(up, "gear", KeyProperty::Scale, {0, 1.2f}, {{1, 1, 1}, {1, 0.3f, 1}});
    b.Add(std::move(up));
    ModelAnimation down{"gearDown", {}};
    // These are the gearUp keys in reverse. Change both together, or the gear will jump when one
    // follows the other.
    b.Keys(down, "gear", KeyProperty::Position, {0, 1.2f}, {{0, 0.75f, 0}, {0, 0, 0}});
    b.Keys(down, "gear", KeyProperty::Scale, {0, 1.2f}, {{1, 0.3f, 1}, {1, 1, 1}});
    b.Add(std::move(down));
    ModelAnimation idle{"pilotIdle", {}};
    b.Keys(idle, "helmet", KeyProperty::Rotation, {0, 1.5f, 3.0f, 4.5f, 6.0f},
           {{0, 0, 0}, {5, -25, 0}, {0, 0, 0}, {-3, 20, 0}, {0, 0, 0}});
    b.Add(std::move(idle));
    // Take moves the model out of the builder, so nothing may be added after this.
    return b.Take();
}

Model MakeJeep() {
    Builder b("Jeep");
    const Color sand[3] = {Color(0.62f, 0.55f, 0.38f), Color(0.48f, 0.4f, 0.26f),
                           Color(0.72f, 0.66f, 0.5f)};
    const int skin = b.Texture(Camo("jeep_skin", sand, 23));
    const int body = b.Material("body", Color::white(), skin);
    const int tyre = b.Material("tyre", Color(0.08f, 0.08f, 0.08f));
    const int hub = b.Material("hub", Color(0.5f, 0.5f, 0.45f));
    const int glass =
        b.Material("glass", Color(0.55f, 0.75f, 0.9f, 0.4f), -1, Color::black(), true);
    const int lamp = b.Material("lamp", Color(0.9f, 0.85f, 0.6f), -1, Color(1.0f, 0.9f, 0.5f));

    const int root = b.Node("root", -1, {});
    // Called bodyNode because body already holds the material index.
    const int bodyNode =
        b.Node("body", root, {0, 0.95f, 0}, {}, Shape(Mesh::CreateBox(), {2.0f, 0.7f, 4.2f}), body);
    b.Node("cabin", bodyNode, {0, 0.6f, -0.5f}, {}, Shape(Mesh::CreateBox(), {1.8f, 0.55f, 1.8f}),
           body);
    b.Node("windshield", bodyNode, {0, 0.75f, 0.5f}, {-20, 0, 0},
           Shape(Mesh::CreateBox(), {1.7f, 0.6f, 0.06f}), glass);
    b.Node("lightL", bodyNode, {-0.7f, 0.05f, 2.11f}, {},
           Shape(Mesh::CreateSphere(8, 6), {0.22f, 0.22f, 0.1f}), lamp);
    b.Node("lightR", bodyNode, {0.7f, 0.05f, 2.11f}, {},
           Shape(Mesh::CreateSphere(8, 6), {0.22f, 0.22f, 0.1f}), lamp);
    for (const auto& [name, x, z] :
         {std::tuple{"wheelFL", -1.05f, 1.35f}, std::tuple{"wheelFR", 1.05f, 1.35f},
          std::tuple{"wheelBL", -1.05f, -1.35f}, std::tuple{"wheelBR", 1.05f, -1.35f}}) {
        // The centre height of 0.48 is half the 0.96 diameter, so the tyre just touches the
        // ground. Baking the quarter turn into the mesh leaves the node unrotated with its x axis
        // along the axle, as the drive animation needs.
        const int w =
            b.Node(name, root, {x, 0.48f, z}, {},
                   Shape(Mesh::CreateCylinder(16), {0.96f, 0.16f, 0.96f}, {}, {0, 0, 90}), tyre);
        // The sign of x picks the wheel's outer face. As a child of the wheel, the hub turns with
        // it.
        b.Node(std::string(name) + "Hub", w, {x < 0 ? -0.17f : 0.17f, 0, 0}, {},
               Shape(Mesh::CreateCylinder(8), {0.4f, 0.02f, 0.4f}, {}, {0, 0, 90}), hub);
    }
    ModelAnimation drive{"drive", {}};
    for (const char* w : {"wheelFL", "wheelFR", "wheelBL", "wheelBR"}) {
        // A positive turn about x carries the wheel's top towards +z, which is forward rolling.
        // One turn covers pi * 0.96, about 3.02 m, in 0.9 s, so normal playback suits roughly 3.35
        // m/s.
        Spin(b, drive, w, Vector3::right(), 0.9f, 1);
    }
    b.Add(std::move(drive));
    return b.Take();
}

// Head, barrel and muzzle form a chain: yawing the head swings the sight and barrel, and pitching
// the barrel carries the muzzle.
Model MakeTurret() {
    Builder b("Turret");
    const Color grey[3] = {Color(0.45f, 0.47f, 0.45f), Color(0.32f, 0.34f, 0.33f),
                           Color(0.56f, 0.57f, 0.53f)};
    const int skin = b.Texture(Camo("turret_skin", grey, 37));
    const int armour = b.Material("armour", Color::white(), skin);
    const int dark = b.Material("dark", Color(0.15f, 0.15f, 0.16f));
    const int sight = b.Material("sight", Color(0.2f, 0.05f, 0.05f), -1, Color(0.8f, 0.1f, 0.05f));

    const int root = b.Node("root", -1, {});
    b.Node("base", root, {0, 0.3f, 0}, {}, Shape(Mesh::CreateCylinder(20), {2.6f, 0.3f, 2.6f}),
           armour);
    const int head = b.Node("head", root, {0, 0.95f, 0}, {},
                            Shape(Mesh::CreateBox(), {1.7f, 0.8f, 1.9f}), armour);
    b.Node("sight", head, {0.55f, 0.45f, 0.7f}, {}, Shape(Mesh::CreateBox(), {0.3f, 0.2f, 0.3f}),
           sight);
    // Shape applies the offset after the turn, so it pushes the tube forward along z and leaves
    // the pivot at the rear end, just inside the head's front face.
    const int barrel = b.Node(
        "barrel", head, {0, 0.1f, 0.9f}, {},
        Shape(Mesh::CreateCylinder(12), {0.22f, 1.1f, 0.22f}, {0, 0, 1.1f}, {90, 0, 0}), dark);
    b.Node("muzzle", barrel, {0, 0, 2.25f}, {},
           Shape(Mesh::CreateCylinder(12), {0.32f, 0.1f, 0.32f}, {}, {90, 0, 0}), dark);
    ModelAnimation traverse{"traverse", {}};
    b.Keys(traverse, "head", KeyProperty::Rotation, {0, 2, 4, 6, 8},
           {{0, 0, 0}, {0, 70, 0}, {0, 0, 0}, {0, -70, 0}, {0, 0, 0}});
    // Negative pitch raises the barrel, so it never dips below level here. The times differ from
    // the head's, but both channels end at 8 s in their starting pose, so the sweep can loop.
    b.Keys(traverse, "barrel", KeyProperty::Rotation, {0, 1, 3, 5, 7, 8},
           {{0, 0, 0}, {-15, 0, 0}, {-4, 0, 0}, {-20, 0, 0}, {-6, 0, 0}, {0, 0, 0}});
    b.Add(std::move(traverse));
    ModelAnimation recoil{"recoil", {}};
    // The keys hold full local positions, so the first and last must match the barrel node's place
    // above. It kicks back 0.35 m in 0.06 s and returns over 0.34 s.
    b.Keys(recoil, "barrel", KeyProperty::Position, {0, 0.06f, 0.4f},
           {{0, 0.1f, 0.9f}, {0, 0.1f, 0.55f}, {0, 0.1f, 0.9f}});
    b.Add(std::move(recoil));
    return b.Take();
}

bool GenerateModels(const std::filesystem::path& outDir, std::string& error) {
    // All three models are built before the first is saved. The name here becomes the file name,
    // as in Models/Heli.glb.
    const std::pair<const char*, Model> models[] = {
        {"Heli", MakeHelicopter()}, {"Jeep", MakeJeep()}, {"Turret", MakeTurret()}};
    for (const auto& [name, model] : models) {
        // The first failed save ends the run: if Jeep fails, Heli has already been saved and
        // Turret is not attempted.
        if (!engine::SaveModelGlb(model, outDir / "Models" / (std::string(name) + ".glb"), error)) {
            return false;
        }
    }
    return true;
}

}  // namespace assetgen
