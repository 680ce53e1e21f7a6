/*
 * Checks how bullet marks are cut from the surface they hit, in a headless world stepped frame by
 * frame. The DecalTest cases mostly run in three steps: Shoot fills in a decal's fields, a frame
 * lets the decal pick its picture and build its mesh, and the test then inspects the result. The
 * DecalTriangles cases skip the frame and feed single triangles to AddTriangle in the decal's own
 * space. Both routes go through the one shared DecalBuilder, which has to be empty before the next
 * decal is built.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EffectsHarness.h"
#include "game/effects/Decal.h"
#include "game/effects/DecalBuilder.h"
#include "game/effects/DecalUtils.h"
#include "game/effects/PhysicsObject.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::EffectsHarness;

// A wall of a box collider only (no mesh) whose front face lies at z = -0.5, facing -z.
class DecalTest : public ::testing::Test {
protected:
    DecalTest() {
        wall = h.world->CreateObject("Wall");
        // The wall stays inactive while it is put together, so it enters the world with its
        // collider size and surface type already set.
        wall->SetActive(false);
        auto* box = wall->AddComponent<engine::BoxCollider>();
        box->size = {4, 4, 1};
        surface = wall->AddComponent<PhysicsObject>();
        surface->type = ElementType::Stone;
        wall->SetActive(true);
    }
    // A decal hitting the wall's front face at (x, y), created as a projectile does.
    Decal* Shoot(float x, float y) {
        // Nothing is built yet when this returns. Tests may still change the decal's fields before
        // the first frame, as the ones that replace material or obj do.
        SceneObject* o = h.world->CreateObject("Decal");
        o->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        auto* renderer = o->AddComponent<engine::MeshRenderer>();
        renderer->shader = engine::ShaderKind::Transparent;
        auto* decal = o->AddComponent<Decal>();
        decal->material = renderer;
        // Just stone and metal get a skin. The wood case further down relies on the wood skin
        // being left unset.
        decal->skinStone = stone;
        decal->skinMetal = metal;
        decal->obj = surface;
        decal->hit.point = {x, y, -0.5f};
        // The normal points out of the wall toward the shooter, so a decal that looks into the
        // surface faces +z.
        decal->hit.normal = {0, 0, -1};
        return decal;
    }
    // Gives null both when the decal has no renderer and when the renderer has no mesh. The
    // pointer doesn't own the mesh and is good only while the renderer keeps it.
    static const engine::Mesh* MeshOf(const Decal& d) {
        const engine::MeshRenderer* r = d.renderer.get();
        return r != nullptr ? r->sharedMesh().get() : nullptr;
    }

    EffectsHarness h;
    SceneObject* wall = nullptr;
    PhysicsObject* surface = nullptr;
    engine::Asset<engine::Sprite> stone = EffectsHarness::Picture("stone");
    engine::Asset<engine::Sprite> metal = EffectsHarness::Picture("metal");
    engine::Asset<engine::Sprite> own = EffectsHarness::Picture("own");
};

TEST_F(DecalTest, ABoxColliderWallGivesADecalFromTheFaceInsideTheBoxOnly) {
    Decal* decal = Shoot(0.3f, -0.2f);
    h.Frame();
    EXPECT_EQ(decal->transform().parent(), &wall->transform()) << "sticks to the wall";
    EXPECT_TRUE(decal->transform().forward() == Vector3(0, 0, 1)) << "looks into the surface";
    const float roll = decal->transform().localEulerAngles().z;
    EXPECT_NEAR(roll, std::round(roll), 1e-3f) << "a whole number of degrees";
    ASSERT_EQ(decal->datas.size(), 1u);
    // The collider alone supplies the geometry: 8 shared corners, and 6 faces * 2 triangles * 3
    // indices = 36.
    EXPECT_EQ(decal->datas[0].vertices.size(), 8u);
    EXPECT_EQ(decal->datas[0].triangles.size(), 36u);
    const engine::Mesh* mesh = MeshOf(*decal);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "Decal");
    // Without this check an empty mesh could pass, as the loops below would have nothing to look
    // at.
    ASSERT_FALSE(mesh->triangles.empty());
    // Every vertex lies on the front face (lifted by pushDistance toward the shooter), within
    // the decal's half-metre square around the hit.
    for (const Vector3& local : mesh->vertices) {
        const Vector3 world = decal->transform().TransformPoint(local);
        // Lifted along the normal in the decal's own (half-scale) space.
        EXPECT_NEAR(world.z, -0.5f - decal->pushDistance * 0.5f, 1e-4f);
        // The roll can turn the square by any angle, so the bound is the distance to its corner:
        // 0.25 * 1.414 = about 0.354 on either axis.
        EXPECT_LE(std::fabs(world.x - 0.3f), 0.25f * std::sqrt(2.0f) + 1e-4f);
        EXPECT_LE(std::fabs(world.y + 0.2f), 0.25f * std::sqrt(2.0f) + 1e-4f);
    }
    EXPECT_EQ(mesh->uv.size(), mesh->vertices.size());
    EXPECT_EQ(mesh->uv2, mesh->uv);
    // The picture's rectangle (16..48 of 64 wide) bounds the texture coordinates.
    for (const engine::Vector2& uv : mesh->uv) {
        EXPECT_GE(uv.x, 0.25f - 1e-5f);
        EXPECT_LE(uv.x, 0.75f + 1e-5f);
    }
    EXPECT_EQ(decal->renderer->material().mainTexture, stone->texture);
    EXPECT_TRUE(DecalBuilder::builder().vertices.empty()) << "the shared builder is emptied";
}

TEST_F(DecalTest, TheSurfacesOwnSkinWinsOverTheMaterials) {
    surface->type = ElementType::Metal;
    surface->decalSkin = own;
    Decal* decal = Shoot(0, 0);
    h.Frame();
    EXPECT_EQ(decal->sprite, own.get());
    // With the surface's own skin gone, the choice falls back to the decal's skin for the surface
    // type, here metal.
    surface->decalSkin = {};
    Decal* second = Shoot(0.5f, 0);
    h.Frame();
    EXPECT_EQ(second->sprite, metal.get());
}

TEST_F(DecalTest, NoPictureOrNoDecalsOnTheSurfaceRemovesTheDecalAtOnce) {
    struct Case {
        const char* name;
        ElementType type;
        bool show;
    };
    // The third case returns to stone, which does have a skin, so the switched-off flag is the one
    // reason left for removal.
    for (const Case& c : std::vector<Case>{{"wood without a wood skin", ElementType::Wood, true},
                                           {"glass has no picture", ElementType::Glass, true},
                                           {"decals switched off", ElementType::Stone, false}}) {
        surface->type = c.type;
        surface->showBulletDecal = c.show;
        // The handle turns false once its object is destroyed, whereas the raw pointer from Shoot
        // would dangle after the frame.
        const engine::Ref<SceneObject> ref = &Shoot(0, 0)->object();
        h.Frame();
        EXPECT_FALSE(ref) << c.name;
    }
}

TEST_F(DecalTest, FadesOutAfterItsLifeTimeUnlessFadingIsOff) {
    Decal* fading = Shoot(-1, 0);
    fading->lifeTime = 1.0f;
    Decal* staying = Shoot(1, 0);
    staying->useFade = false;
    staying->lifeTime = 1.0f;
    const engine::Ref<SceneObject> fadingRef = &fading->object();
    const engine::Ref<SceneObject> stayingRef = &staying->object();
    // The life time of 1 second is over and about half a second of the fade has run, so the decal
    // is still there but partly transparent.
    h.Run(1.5f);
    ASSERT_TRUE(fadingRef);
    EXPECT_TRUE(fading->isFading());
    EXPECT_LT(fading->renderer->material().mainColor.a, 1.0f);
    // This brings the total to 3.1 seconds, just past 1 second of life plus 2 of fading.
    h.Run(1.6f);  // two seconds from full opacity
    EXPECT_FALSE(fadingRef);
    h.Run(20.0f);
    EXPECT_TRUE(stayingRef);
    EXPECT_EQ(staying->renderer->material().mainColor.a, 1.0f);
}

TEST_F(DecalTest, WithoutAMaterialTheMeshIsRemoved) {
    Decal* decal = Shoot(0, 0);
    // The material is cleared before the first frame, so the decal meets the missing material when
    // it builds.
    decal->material = nullptr;
    h.Frame();
    EXPECT_EQ(MeshOf(*decal), nullptr);
}

TEST_F(DecalTest, AnObjectWithoutGeometryGivesAnEmptyMesh) {
    SceneObject* bare = h.world->CreateObject("Bare");
    auto* s = bare->AddComponent<PhysicsObject>();
    s->type = ElementType::Stone;
    Decal* decal = Shoot(0, 0);
    decal->obj = s;
    h.Frame();
    // An object without mesh or collider still yields one data entry, with no vertices, and the
    // renderer gets an empty mesh rather than none.
    ASSERT_EQ(decal->datas.size(), 1u);
    EXPECT_TRUE(decal->datas[0].vertices.empty());
    ASSERT_NE(MeshOf(*decal), nullptr);
    EXPECT_TRUE(MeshOf(*decal)->triangles.empty());
}

TEST(DecalUtils, TheRenderedMeshComesBeforeTheColliders) {
    EffectsHarness h;
    SceneObject* o = h.world->CreateObject("Crate");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(engine::Mesh::CreateQuad());
    o->AddComponent<engine::BoxCollider>();
    const DecalData data = DecalUtils::CreateObjectDecalData(*o);
    EXPECT_EQ(data.vertices.size(), engine::Mesh::CreateQuad()->vertices.size());
    EXPECT_EQ(data.sceneObject.get(), o);
    // Taking the mesh away leaves the box collider as the next source, recognisable by its 8
    // corners.
    renderer->SetMesh(nullptr);
    EXPECT_EQ(DecalUtils::CreateObjectDecalData(*o).vertices.size(), 8u) << "then the box";
}

// Triangles in the decal's space, built straight through AddTriangle.
class DecalTriangles : public ::testing::Test {
public:
    DecalTriangles() {
        SceneObject* o = h.world->CreateObject("Decal");
        decal = o->AddComponent<Decal>();
        picture = EffectsHarness::Picture("p");
        // The decal gets a plain pointer to the sprite, so the fixture holds the picture as a
        // member to keep it alive.
        decal->sprite = picture.get();
        // The builder outlives a single test, so it is emptied here and again in the destructor;
        // leftovers would upset the counts.
        DecalBuilder::builder().Clear();
    }
    ~DecalTriangles() override { DecalBuilder::builder().Clear(); }

protected:
    EffectsHarness h;
    Decal* decal = nullptr;
    engine::Asset<engine::Sprite> picture;
};

TEST_F(DecalTriangles, AFaceExactlyEdgeOnIsKeptOneTurnedFurtherIsSkipped) {
    struct Case {
        const char* name;
        float degrees;  // angle between the decal's forward and the face's back side
        bool kept;
    };
    for (const Case& c : std::vector<Case>{{"facing the decal", 0, true},
                                           {"edge-on", 90, true},
                                           {"a degree beyond", 91, false},
                                           {"facing away", 180, false}}) {
        DecalBuilder::builder().Clear();
        // A small triangle through the origin whose normal n makes the angle with -forward.
        const float r = c.degrees * engine::Mathf::Deg2Rad;
        // At 0 degrees n is (0, 0, -1), straight back at the shooter; at 90 it is (1, 0, 0); at 91
        // its z turns slightly positive. Its y stays 0, so n is never parallel to up and the cross
        // product below can't vanish.
        const Vector3 n(std::sin(r), 0, -std::cos(r));
        const Vector3 u = Vector3::Cross(n, Vector3::up()).normalized();
        const Vector3 v = Vector3::Cross(n, u).normalized();  // so that u x v = n
        DecalBuilder::AddTriangle(DecalBuilder::builder(), *decal, Vector3::zero(), u * 0.1f,
                                  v * 0.1f);
        EXPECT_EQ(!DecalBuilder::builder().indices.empty(), c.kept) << c.name;
    }
    // For an edge-on face the threshold matters exactly: maxAngle 89 drops it.
    DecalBuilder::builder().Clear();
    decal->maxAngle = 89.0f;
    // The edges (0, 0, 0.1) and (0, 0.1, 0) give a normal along -x, exactly 90 degrees from the
    // decal's axis and so just over the limit of 89.
    DecalBuilder::AddTriangle(DecalBuilder::builder(), *decal, {0, 0, 0}, {0, 0, 0.1f},
                              {0, 0.1f, 0});
    EXPECT_TRUE(DecalBuilder::builder().indices.empty());
}

TEST_F(DecalTriangles, ToMeshHandsOverEverythingAndEmptiesTheBuilder) {
    // This winding gives a normal along -z, facing the decal; the reverse order would be skipped
    // as facing away. The corners also lie inside the decal, so clipping leaves 3 vertices.
    DecalBuilder::AddTriangle(DecalBuilder::builder(), *decal, {-0.2f, -0.2f, 0}, {0, 0.2f, 0},
                              {0.2f, -0.2f, 0});
    ASSERT_EQ(DecalBuilder::builder().vertices.size(), 3u);
    engine::Mesh mesh("Decal");
    // A stale vertex shows that ToMesh replaces the mesh's contents; appending would leave 4
    // vertices.
    mesh.vertices = {{9, 9, 9}};
    DecalBuilder::builder().ToMesh(mesh);
    EXPECT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.normals.size(), 3u);
    EXPECT_EQ(mesh.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh.IsValid());
    EXPECT_TRUE(DecalBuilder::builder().vertices.empty());
    EXPECT_TRUE(DecalBuilder::builder().indices.empty());
}

TEST(DecalBuilder, To01DividesByTheTextureSize) {
    const engine::Texture texture(64, 32);
    // x and width are divided by 64, y and height by 32: 16/64 = 0.25, 8/32 = 0.25, 32/64 = 0.5,
    // 16/32 = 0.5. The sides differ so that mixing them up would show.
    const engine::Rect r = DecalBuilder::To01(engine::Rect(16, 8, 32, 16), texture);
    EXPECT_FLOAT_EQ(r.x, 0.25f);
    EXPECT_FLOAT_EQ(r.y, 0.25f);
    EXPECT_FLOAT_EQ(r.width, 0.5f);
    EXPECT_FLOAT_EQ(r.height, 0.5f);
}

}  // namespace
}  // namespace game
