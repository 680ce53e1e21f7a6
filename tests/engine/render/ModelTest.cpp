// glTF models: reading hand-written files (frame conversion, winding), the .glb round trip,
// damaged files (clear errors, placeholders, never a crash), and building a model's objects in
// a world through ModelInstance templates.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/render/Model.h"
#include "engine/render/RenderComponents.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace engine {
namespace {

// Packs three bytes into 24 bits and writes them as four 6-bit characters, padding a short last
// group with '='. The single byte 1 gives n = 65536, whose top two groups are 0 and 16, so the
// result is "AQ==".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
    static const char* const k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero, which keeps the real ones in their place at the top of
        // the 24 bits.
        const std::uint32_t n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? k[n & 63] : '=';
    }
    return out;
}

// One triangle (0,0,0) (1,0,0) (0,1,0), counter-clockwise seen from glTF's +z, indices 0 1 2.
std::string TriangleBuffer() {
    // 36 bytes of positions (nine 4-byte floats), 6 of indices (three 2-byte integers) and 2 left
    // as zero padding. The byteLength and bufferViews in TriangleGltf repeat these numbers, so
    // change them together.
    std::vector<std::uint8_t> b(44, 0);
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(b.data(), p, sizeof p);
    const std::uint16_t idx[3] = {0, 1, 2};
    // 36 is where the second buffer view starts, straight after the positions.
    std::memcpy(b.data() + 36, idx, sizeof idx);
    return "data:application/octet-stream;base64," + Base64(b);
}

// A small .gltf: a root node placed at (1, 2, 3) turned 90 degrees about glTF's y, with a child
// "blade" drawing the triangle. The arguments break one thing at a time.
std::string TriangleGltf(const std::string& indexCount = "3", const std::string& extra = "",
                         const std::string& children = "[1]",
                         const std::string& material = R"("material": 0,)") {
    // The arguments are pasted in as raw JSON. The children argument is a whole array, material
    // carries its own trailing comma, and extra follows the accessors array, so it must start with
    // a comma. The triangle's buffer is embedded as a data URI, so the default text refers to no
    // other file.
    return R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0]}],
  "nodes": [
    {"name": "root", "translation": [1, 2, 3], "rotation": [0, 0.70710678, 0, 0.70710678],
     "children": )" +
           children + R"(},
    {"name": "blade", "mesh": 0}
  ],
  "meshes": [{"name": "tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1, )" +
           material + R"( "mode": 4}]}],
  "materials": [{"name": "paint", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1]},
                 "emissiveFactor": [0, 0.5, 0]}],
  "buffers": [{"byteLength": 44, "uri": ")" +
           TriangleBuffer() + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                  {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
     "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5123, "count": )" +
           indexCount + R"(, "type": "SCALAR"}
  ])" + extra +
           R"(
})";
}

std::shared_ptr<Model> Load(const std::string& text, std::vector<LoadError>& errors,
                            const ModelFileReader& reader = {}) {
    // The span only views the text, so nothing is copied on the way in. The fixed name "test.gltf"
    // is what the damaged-file test expects to find in LoadError::file.
    return LoadModel(std::span<const std::uint8_t>(
                         reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                     "test.gltf", reader, errors);
}

TEST(ModelLoad, ConvertsGltfsFrameAndKeepsTheFrontFacingTheSameWay) {
    std::vector<LoadError> errors;
    auto m = Load(TriangleGltf(), errors);
    ASSERT_TRUE(m);
    EXPECT_TRUE(errors.empty()) << errors.front().ToString();
    ASSERT_EQ(m->nodes.size(), 2u);
    EXPECT_EQ(m->roots, std::vector<int>{0});
    const ModelNode& root = m->nodes[0];
    // The loader mirrors x and leaves y and z alone: the file's (1, 2, 3) arrives as (-1, 2, 3).
    EXPECT_EQ(root.position, Vector3(-1, 2, 3));
    // glTF's +90 degrees about y (counter-clockwise from above, +z turning to +x) turns our
    // forward to our left (-x): -90 degrees of yaw here.
    EXPECT_EQ(root.rotation * Vector3::forward(), Vector3(-1, 0, 0));
    EXPECT_EQ(m->nodes[1].parent, 0);
    EXPECT_EQ(m->PathOf(1), "root/blade");
    // A node can be looked up by its full path or by its bare name, and -1 means there is no
    // match.
    EXPECT_EQ(m->FindNode("root/blade"), 1);
    EXPECT_EQ(m->FindNode("blade"), 1);
    EXPECT_EQ(m->FindNode("root/nothing"), -1);

    ASSERT_EQ(m->meshes.size(), 1u);
    const Mesh& mesh = *m->meshes[0].primitives[0].mesh;
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // Vertices are mirrored like node positions: (1, 0, 0) in the file becomes (-1, 0, 0).
    EXPECT_EQ(mesh.vertices[1], Vector3(-1, 0, 0));
    // Normals recomputed from our clockwise rule face the side glTF calls the front (+z).
    ASSERT_EQ(mesh.normals.size(), 3u);
    // The file has no normals of its own, so the sign of z shows whether the winding is still
    // right after the mirroring. The wrong order would give -1 here.
    EXPECT_GT(mesh.normals[0].z, 0.99f);
    ASSERT_EQ(m->materials.size(), 1u);
    EXPECT_EQ(m->materials[0].baseColor, Color(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(m->materials[0].emission, Color(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(m->meshes[0].primitives[0].material, 0);
}

// Has at least one of each thing a .glb must carry: a texture, an opaque and a see-through
// material, a mesh with two primitives, a small node tree, and an animation using both linear and
// step keys. The world tests build their objects from the same model, so their expected numbers
// come from here.
Model SampleModel() {
    Model m;
    m.name = "Sample";
    // Red, green, blue and white: four different pixels, so a swapped row, column or colour
    // channel shows up in the comparison.
    auto tex = Texture::FromPixels(
        2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    tex->name = "skin";
    m.textures.push_back(tex);
    m.materials.push_back({"body", Color(0.2f, 0.4f, 0.6f), 0, Color(0.1f, 0.0f, 0.0f), false});
    // The -1 means no texture. Colour alpha and the transparent flag are separate values, and both
    // are set here.
    m.materials.push_back({"glass", Color(0.5f, 0.8f, 1.0f, 0.4f), -1, Color::black(), true});
    auto box = Mesh::CreateBox();
    // Each primitive pairs a mesh with a material index: the box is drawn with "body", the sphere
    // with "glass".
    m.meshes.push_back({"body", {{box, 0}, {Mesh::CreateSphere(8, 6), 1}}});
    ModelNode root{"root", -1, {1, 2}, Vector3(0, 1, 0), Quaternion::identity(), Vector3::one(), 0};
    // The rotor has no mesh (-1) but does have a turn and an uneven scale, so the full transform
    // is put to the test.
    ModelNode rotor{"rotor",          0, {}, Vector3(0.5f, 2, -1), Quaternion::Euler(0, 30, 10),
                    Vector3(2, 1, 2), -1};
    ModelNode gear{"gear", 0, {}, Vector3(0, -1, 0), Quaternion::identity(), Vector3::one(), 0};
    // This order fixes the indices used elsewhere: root is 0, rotor 1 and gear 2. Child lists,
    // parents and animation channels all rely on it.
    m.nodes = {root, rotor, gear};
    m.roots = {0};
    ModelAnimation spin{"spin", {}};
    // A channel names its node, property, interpolation, key times and one Vector4 per time.
    // Rotations use x, y, z, w, so the second key is a quarter turn about y (0.7071 is both the
    // sine and cosine of 45 degrees).
    spin.channels.push_back({1,
                             KeyProperty::Rotation,
                             KeyInterpolation::Linear,
                             {0.0f, 1.0f},
                             {Vector4(0, 0, 0, 1), Vector4(0, 0.70710678f, 0, 0.70710678f)}});
    // Positions go in x, y and z with w left at 0. The first key repeats the gear's own position
    // in the node list.
    spin.channels.push_back({2,
                             KeyProperty::Position,
                             KeyInterpolation::Step,
                             {0.0f, 0.5f},
                             {Vector4(0, -1, 0, 0), Vector4(1, -0.5f, 2, 0)}});
    m.animations.push_back(spin);
    return m;
}

TEST(ModelLoad, GlbRoundTripKeepsEverything) {
    const Model original = SampleModel();
    const std::vector<std::uint8_t> glb = WriteModelGlb(original);
    // A .glb opens with a 12-byte header, so a file with anything in it is longer than that.
    ASSERT_GT(glb.size(), 12u);
    EXPECT_EQ(std::memcmp(glb.data(), "glTF", 4), 0);
    std::vector<LoadError> errors;
    // Only the bytes and a default reader are passed in, and no error is accepted below, so
    // geometry and texture have to travel inside the .glb.
    auto m = LoadModel(glb, "Sample.glb", {}, errors);
    ASSERT_TRUE(m);
    EXPECT_TRUE(errors.empty()) << errors.front().ToString();
    EXPECT_FALSE(m->isPlaceholder);
    ASSERT_EQ(m->nodes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(original.nodes[i].name);
        EXPECT_EQ(m->nodes[i].name, original.nodes[i].name);
        EXPECT_EQ(m->nodes[i].parent, original.nodes[i].parent);
        EXPECT_EQ(m->nodes[i].position, original.nodes[i].position);
        // Rotations are compared by the angle between them, not number by number, which leaves
        // room for rounding.
        EXPECT_LT(Quaternion::Angle(m->nodes[i].rotation, original.nodes[i].rotation), 0.01f);
        EXPECT_EQ(m->nodes[i].scale, original.nodes[i].scale);
        EXPECT_EQ(m->nodes[i].mesh, original.nodes[i].mesh);
    }
    ASSERT_EQ(m->meshes.size(), 1u);
    ASSERT_EQ(m->meshes[0].primitives.size(), 2u);
    const Mesh& a = *original.meshes[0].primitives[0].mesh;
    const Mesh& b = *m->meshes[0].primitives[0].mesh;
    // The loader mirrors x, so these match only if the writer mirrors it too. The same goes for
    // the triangle order on the next line: a winding flipped on one side only would fail.
    EXPECT_EQ(b.vertices, a.vertices);
    EXPECT_EQ(b.triangles, a.triangles);
    EXPECT_EQ(b.uv, a.uv);
    // For normals only the count is compared, not the directions.
    EXPECT_EQ(b.normals.size(), a.normals.size());
    EXPECT_EQ(m->meshes[0].primitives[1].material, 1);
    ASSERT_EQ(m->materials.size(), 2u);
    EXPECT_EQ(m->materials[0].baseColor, original.materials[0].baseColor);
    EXPECT_EQ(m->materials[0].emission, original.materials[0].emission);
    EXPECT_EQ(m->materials[0].baseColorTexture, 0);
    EXPECT_TRUE(m->materials[1].transparent);
    ASSERT_EQ(m->textures.size(), 1u);
    // Every pixel byte must come back unchanged, so the texture has to be stored without loss.
    EXPECT_EQ(m->textures[0]->pixels(), original.textures[0]->pixels());
    ASSERT_EQ(m->animations.size(), 1u);
    const ModelAnimation& spin = m->animations[0];
    ASSERT_EQ(spin.channels.size(), 2u);
    EXPECT_EQ(spin.channels[0].property, KeyProperty::Rotation);
    // A turn about y changes sign between glTF's frame and ours. If only the writer or only the
    // loader handled that for animation keys, this would read -0.707.
    EXPECT_FLOAT_EQ(spin.channels[0].values[1].y, original.animations[0].channels[0].values[1].y);
    EXPECT_EQ(spin.channels[1].interpolation, KeyInterpolation::Step);
    // The same check for position keys, whose x is mirrored: 1 must not come back as -1.
    EXPECT_EQ(spin.channels[1].values[1].x, 1.0f);
    EXPECT_EQ(spin.channels[1].times[1], 0.5f);
}

// Each damaged file loads with a clear error at the right place and what it could keep.
struct BrokenCase {
    // Shown with a failure through SCOPED_TRACE, since the same checks run for each case.
    const char* name;
    std::string text;
    const char* pointer;    // expected in the first error
    bool placeholderModel;  // the whole file was unusable
    bool placeholderMesh;   // the triangle became the placeholder box
};

TEST(ModelLoad, DamagedFilesReportTheFaultAndKeepWhatTheyCan) {
    // Starts with a comma because TriangleGltf pastes it straight after the accessors array.
    const std::string extraImage = R"(,
  "images": [{"uri": "missing.png"}],
  "textures": [{"source": 0}])";
    // How the first cases break: 40 two-byte indices need 80 bytes where the view holds 6, the
    // child list "[0]" makes node 0 its own child, and material 7 is asked for where only material
    // 0 exists. Just the first of these costs the triangle its mesh; the others keep it.
    const BrokenCase cases[] = {
        {"accessor longer than its view", TriangleGltf("40"), "/accessors/1", false, true},
        {"node its own ancestor", TriangleGltf("3", "", "[0]"), "/nodes/0/children/0", false,
         false},
        {"material out of range", TriangleGltf("3", "", "[1]", R"("material": 7,)"),
         "/meshes/0/primitives/0/material", false, false},
        {"missing texture file", TriangleGltf("3", extraImage), "/images/0", false, false},
        {"not json", "{\"asset\": ", "", true, false},
        {"no asset version", R"({"nodes": [{"name": "a"}]})", "", true, false},
        {"nothing to show", R"({"asset": {"version": "2.0"}})", "/scenes", true, false},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LoadError> errors;
        auto m = Load(c.text, errors);
        // Even text that cannot be parsed gives a model, never null.
        ASSERT_TRUE(m);
        EXPECT_EQ(m->isPlaceholder, c.placeholderModel);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().file, "test.gltf");
        // Only the first error's place is checked, so a case may report more after it.
        EXPECT_EQ(errors.front().pointer, c.pointer) << errors.front().ToString();
        if (!c.placeholderModel) {
            ASSERT_FALSE(m->meshes.empty());
            // Compares two booleans, so the check works both ways: a good triangle turned into the
            // box fails just as a bad one left in place does.
            EXPECT_EQ(m->meshes[0].primitives[0].mesh->name == "Placeholder", c.placeholderMesh);
        }
    }
}

TEST(ModelLoad, BadIndexGivesThePlaceholderMeshAndSaysWhichIndex) {
    // Index 9 where the buffer holds 0 1 2: patch the last index's bytes.
    std::string text = TriangleGltf();
    // Same layout as TriangleBuffer, but the last index is 9 while the file has only vertices 0 to
    // 2.
    std::vector<std::uint8_t> b(44, 0);
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(b.data(), p, sizeof p);
    const std::uint16_t idx[3] = {0, 1, 9};
    std::memcpy(b.data() + 36, idx, sizeof idx);
    const std::string good = TriangleBuffer();
    // Both buffers are 44 bytes long, so the byteLength in the text still holds after the swap,
    // and the index value is the only fault.
    text.replace(text.find(good), good.size(), "data:application/octet-stream;base64," + Base64(b));
    std::vector<LoadError> errors;
    auto m = Load(text, errors);
    // Exactly one error: the bad index must not set off further complaints about the mesh or its
    // nodes.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pointer, "/meshes/0/primitives/0/indices");
    EXPECT_NE(errors[0].message.find("index 9"), std::string::npos) << errors[0].message;
    EXPECT_EQ(m->meshes[0].primitives[0].mesh->name, "Placeholder");
    EXPECT_EQ(m->nodes.size(), 2u);  // the rest of the model is kept
}

TEST(ModelLoad, MissingTextureBecomesThePlaceholderTexture) {
    // Texture 0 uses an ordinary file name and texture 1 a path that climbs upwards, so one load
    // covers both ways for an image to be unavailable.
    std::string text = TriangleGltf("3", R"(,
  "images": [{"uri": "skin.png"}, {"uri": "../../etc/passwd"}],
  "textures": [{"source": 0}, {"source": 1}])");
    // Puts a new first material in front, using texture 1, and turns the old one into "x". The cut
    // ends at the comma after "paint", so the old material's remaining fields follow "x" and the
    // JSON stays valid.
    text.replace(
        text.find(R"("materials": [{"name": "paint", )"), 31,
        R"("materials": [{"name": "paint", "pbrMetallicRoughness": {"baseColorTexture": {"index": 1}}}, {"name": "x", )");
    std::vector<std::string> asked;
    // Notes each file the loader asks for and returns false, as if none could be read.
    ModelFileReader reader = [&](const std::string& uri, std::vector<std::uint8_t>&) {
        asked.push_back(uri);
        return false;
    };
    std::vector<LoadError> errors;
    auto m = Load(text, errors, reader);
    ASSERT_EQ(m->textures.size(), 2u);
    EXPECT_TRUE(m->textures[0]->isPlaceholder());
    EXPECT_TRUE(m->textures[1]->isPlaceholder());
    // The path that climbs out of the model's folder is never asked for.
    EXPECT_EQ(asked, std::vector<std::string>{"skin.png"});
    // Both images fail here, so the list is searched for the one about skin.png instead of relying
    // on its position.
    bool reported = false;
    for (const LoadError& e : errors) {
        reported = reported ||
                   (e.pointer == "/images/0" && e.message.find("skin.png") != std::string::npos);
    }
    EXPECT_TRUE(reported);
}

TEST(ModelLoad, TruncatedGlbGivesThePlaceholder) {
    const std::vector<std::uint8_t> glb = WriteModelGlb(SampleModel());
    // The cuts fall inside the 12-byte header (7), after the header and the 8 bytes that open the
    // first chunk (20), halfway through, and 3 bytes before the end. Even the last, nearly whole
    // file must be refused outright and not partly kept.
    for (std::size_t cut : {std::size_t{7}, std::size_t{20}, glb.size() / 2, glb.size() - 3}) {
        SCOPED_TRACE(cut);
        std::vector<LoadError> errors;
        auto m = LoadModel(std::span(glb.data(), cut), "Sample.glb", {}, errors);
        ASSERT_TRUE(m);
        EXPECT_TRUE(m->isPlaceholder);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, "Sample.glb");
    }
}

// --- in a world ---------------------------------------------------------------------------

struct ModelWorld : ::testing::Test {
    std::filesystem::path root;
    std::unique_ptr<AssetDatabase> db;
    std::unique_ptr<World> world;

    // Writes SampleModel to a fresh folder named after the running test, then opens the database
    // there and ties the world to it, so a test only has to add templates and spawn them.
    ModelWorld() {
        RegisterEngineComponents();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / info->name();
        // Clears what an earlier run left, so a test cannot pass on old files.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        std::string error;
        EXPECT_TRUE(SaveModelGlb(SampleModel(), root / "Models" / "Sample.glb", error)) << error;
        db = std::make_unique<AssetDatabase>(root);
        RegisterMediaLoaders(*db);
        world = std::make_unique<World>();
        db->Serve(*world);
    }
    ~ModelWorld() override {
        // The world is let go while the database serving it still exists.
        world.reset();
        db.reset();
    }
    // Call this before spawning the same name. The temporary stream closes with the statement, so
    // the file is complete by the time Spawn loads it.
    void Template(const std::string& name, const std::string& text) {
        std::ofstream(root / "templates" / (name + ".json")) << text;
    }
    // Returns null if the template does not load, so callers check the result before using it.
    SceneObject* Spawn(const std::string& name) {
        SceneObject* t = db->LoadTemplate(name);
        EXPECT_NE(t, nullptr);
        return t ? world->Instantiate(*t) : nullptr;
    }
};

TEST_F(ModelWorld, WholeModelBuildsNamedObjectsWithRenderersAndMaterials) {
    // The model is named without its extension; the file on disk is Models/Sample.glb.
    Template("Heli", R"({"name": "Heli", "components": [
        {"type": "ModelInstance", "fields": {"model": "Models/Sample"}}]})");
    SceneObject* heli = Spawn("Heli");
    ASSERT_TRUE(heli);
    // With no node given, the model's root becomes a child of the spawned object, so paths start
    // with "root".
    Transform* rotor = heli->transform().Find("root/rotor");
    ASSERT_TRUE(rotor);
    EXPECT_EQ(rotor->localPosition(), Vector3(0.5f, 2, -1));
    EXPECT_EQ(rotor->localScale(), Vector3(2, 1, 2));
    SceneObject& body = heli->transform().Find("root")->object();
    std::vector<MeshRenderer*> renderers;
    body.GetComponents(renderers);
    // One renderer per primitive on the same object, in the mesh's order: the box with "body"
    // first, then the sphere with "glass".
    ASSERT_EQ(renderers.size(), 2u);
    EXPECT_EQ(renderers[0]->material().mainColor, Color(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(renderers[0]->material().emissionColor, Color(0.1f, 0.0f, 0.0f));
    ASSERT_TRUE(renderers[0]->material().mainTexture);
    EXPECT_EQ(renderers[0]->material().mainTexture->width(), 2);
    // The material's transparent flag is what selects this shader.
    EXPECT_EQ(renderers[1]->material().shader, ShaderKind::Transparent);
    ASSERT_TRUE(renderers[0]->sharedMesh());
    // 24 is six box faces with four corners each: corners are not shared between faces.
    EXPECT_EQ(renderers[0]->sharedMesh()->vertexCount(), 24);
    EXPECT_TRUE(db->errors().empty());

    // A copy of the live, built object has the model's objects once, not twice.
    SceneObject* copy = world->Instantiate(*heli);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform().childCount(), 1u);
    // The rotor and the gear; four would mean the copy had built the model again on top of the
    // copied children.
    EXPECT_EQ(copy->transform().Find("root")->childCount(), 2u);
    std::vector<MeshRenderer*> copied;
    copy->transform().Find("root")->object().GetComponents(copied);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0]->material().mainColor, Color(0.2f, 0.4f, 0.6f));
    // The copy points at the same mesh object and does not duplicate the geometry.
    EXPECT_EQ(copied[0]->sharedMesh(), renderers[0]->sharedMesh());
}

TEST_F(ModelWorld, NodeInstanceIsThatNodeAndTemplateChildrenJoinTheModelsNodes) {
    // Naming a node makes the spawned object stand for that node, so the rotor and gear come
    // directly under it with no "root" in between. The template's own child is also called "gear",
    // to meet the model's node of that name.
    Template("Body", R"({"name": "Body", "position": [5, 0, 0], "components": [
        {"type": "ModelInstance", "fields": {"model": "Models/Sample", "node": "root"}}],
      "children": [{"name": "gear", "components": [{"type": "Spinner"}]}]})");
    SceneObject* body = Spawn("Body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->transform().localPosition(), Vector3(5, 0, 0));  // its own placement stays
    EXPECT_NE(body->GetComponent<MeshRenderer>(), nullptr);
    // The rotor and one gear. Three would mean the template's gear and the model's had stayed
    // separate.
    ASSERT_EQ(body->transform().childCount(), 2u);
    Transform* gear = body->transform().Find("gear");
    ASSERT_TRUE(gear);
    // The joined gear has parts from both sides: the Spinner from the template, the renderer and
    // position from the model.
    EXPECT_NE(gear->object().GetComponent<Spinner>(), nullptr);
    EXPECT_NE(gear->object().GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(gear->localPosition(), Vector3(0, -1, 0));
}

TEST_F(ModelWorld, MissingModelOrNodeIsReportedAndBuildsNothingBroken) {
    Template("NoModel", R"({"name": "A", "components": [
        {"type": "ModelInstance", "fields": {"model": "Models/Nothing"}}]})");
    Template("NoNode", R"({"name": "B", "components": [
        {"type": "ModelInstance", "fields": {"model": "Models/Sample", "node": "tail"}}]})");
    SceneObject* a = Spawn("NoModel");
    ASSERT_TRUE(a);
    // The stand-in model: one placeholder box under the object.
    ASSERT_EQ(a->transform().childCount(), 1u);
    EXPECT_NE(a->transform().GetChild(0)->object().GetComponent<MeshRenderer>(), nullptr);
    ASSERT_FALSE(db->errors().empty());
    // Checked before the second template is spawned, so the last error is still the one about the
    // missing model.
    EXPECT_NE(db->errors().back().ToString().find("Models/Nothing"), std::string::npos);
    SceneObject* b = Spawn("NoNode");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->transform().childCount(), 0u);
    EXPECT_FALSE(b->GetComponent<ModelInstance>()->built);
}

}  // namespace
}  // namespace engine
