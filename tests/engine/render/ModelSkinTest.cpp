// A ModelInstance's skin: the texture drawn instead of the model's own paint (by that
// texture's name), leaving every other texture of the model alone.
#include <gtest/gtest.h>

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

// A body painted with "model_skin" and a badge child with a texture of its own.
Model PaintedModel() {
    // Materials below pick textures by position in m.textures, and nodes pick meshes by position
    // in m.meshes, so the order of each list matters.
    Model m;
    m.name = "Painted";
    auto paint = std::make_shared<Texture>(2, 2, Color::red());
    paint->name = "model_skin";
    auto badge = std::make_shared<Texture>(2, 2, Color::blue());
    badge->name = "badge";
    m.textures = {paint, badge};
    m.materials.push_back({"body", Color::white(), 0, Color::black(), false});
    m.materials.push_back({"badge", Color::white(), 1, Color::black(), false});
    m.meshes.push_back({"body", {{Mesh::CreateBox(), 0}}});
    m.meshes.push_back({"badge", {{Mesh::CreateQuad(), 1}}});
    // Fields run name, parent, children, position, rotation, scale, mesh. A parent of -1 marks a
    // root, and the 1 in the child list is badgeNode's index in m.nodes.
    ModelNode root{"root", -1, {1}, Vector3(), Quaternion::identity(), Vector3::one(), 0};
    ModelNode badgeNode{"badge",        0, {}, Vector3(0, 1, 0), Quaternion::identity(),
                        Vector3::one(), 1};
    m.nodes = {root, badgeNode};
    m.roots = {0};
    return m;
}

struct ModelSkin : ::testing::Test {
    std::filesystem::path root;
    std::unique_ptr<AssetDatabase> db;
    std::unique_ptr<World> world;

    // Files are written first, then the database is opened on the folder, and the world is tied to
    // it before a test spawns anything.
    ModelSkin() {
        RegisterEngineComponents();
        // A folder per test: ctest runs them side by side.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "assets" / "ModelSkin" / info->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "templates");
        // No Models folder is made here, so SaveModelGlb has to create it for the save below to
        // succeed.
        std::filesystem::create_directories(root / "Textures");
        std::string error;
        EXPECT_TRUE(SaveModelGlb(PaintedModel(), root / "Models" / "Painted.glb", error)) << error;
        // Green occurs in neither of the model's textures, so one pixel tells which texture is
        // drawn.
        EXPECT_TRUE(
            Texture(4, 4, Color::green()).SavePng((root / "Textures" / "livery.png").string()));
        db = std::make_unique<AssetDatabase>(root);
        RegisterMediaLoaders(*db);
        world = std::make_unique<World>();
        db->Serve(*world);
    }
    ~ModelSkin() override {
        // The world goes before the database that serves it, whatever order the members are
        // declared in.
        world.reset();
        db.reset();
    }
    // Pastes fields in as raw JSON right after the model's value, so any text passed must begin
    // with its own comma. The temporary stream closes at the end of its statement, so the template
    // is complete on disk when LoadTemplate reads it. A failed load returns null, which callers
    // must check.
    SceneObject* Spawn(const std::string& name, const std::string& fields) {
        std::ofstream(root / "templates" / (name + ".json"))
            << R"({"name": ")" << name
            << R"(", "components": [{"type": "ModelInstance", "fields": {"model": "Models/Painted")"
            << fields << "}}]}";
        SceneObject* t = db->LoadTemplate(name);
        EXPECT_NE(t, nullptr);
        return t ? world->Instantiate(*t) : nullptr;
    }
    // Null means either that nothing sits at the path or that the object there has no renderer.
    static const MeshRenderer* RendererAt(SceneObject& o, const char* path) {
        Transform* t = o.transform().Find(path);
        return t != nullptr ? t->object().GetComponent<MeshRenderer>() : nullptr;
    }
};

TEST_F(ModelSkin, SkinReplacesOnlyTheNamedTextureAndSurvivesACopy) {
    SceneObject* heli = Spawn("Skinned", R"(, "skin": "Textures/livery")");
    ASSERT_TRUE(heli);
    EXPECT_TRUE(db->errors().empty()) << db->errors().front().ToString();
    // The list is filled before the first pass, so the copy is taken from the live object, and its
    // skin must have carried over.
    for (SceneObject* o : {heli, world->Instantiate(*heli)}) {
        ASSERT_TRUE(o);
        const MeshRenderer* body = RendererAt(*o, "root");
        const MeshRenderer* badge = RendererAt(*o, "root/badge");
        ASSERT_TRUE(body && badge);
        ASSERT_TRUE(body->material().mainTexture && badge->material().mainTexture);
        EXPECT_EQ(body->mainTexture.path(), "Textures/livery");
        EXPECT_EQ(body->material().mainTexture->GetPixel(0, 0), Color::green());
        EXPECT_EQ(badge->material().mainTexture->GetPixel(0, 0), Color::blue());
    }
}

TEST_F(ModelSkin, WithoutASkinOrWithAnotherSlotTheModelsOwnPaintStays) {
    // The second entry aims the skin at a slot called "paint". The model's textures are named
    // "model_skin" and "badge", so nothing matches and the body must stay red.
    for (const char* fields : {"", R"(, "skin": "Textures/livery", "skinTexture": "paint")"}) {
        SceneObject* heli = Spawn(fields[0] == '\0' ? "Plain" : "OtherSlot", fields);
        ASSERT_TRUE(heli);
        const MeshRenderer* body = RendererAt(*heli, "root");
        ASSERT_TRUE(body && body->material().mainTexture) << fields;
        EXPECT_EQ(body->material().mainTexture->GetPixel(0, 0), Color::red()) << fields;
    }
}

}  // namespace
}  // namespace engine
