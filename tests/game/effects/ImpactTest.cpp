/*
 * Runs surfaces, bullet impacts and timed effects in a small simulated world and checks what
 * appears, what plays and when it is removed. Each test builds its objects by hand, sets the
 * component fields and then advances frames, because impacts and effects do their work in their
 * first frame and not when they are added. The impact tests share a fixture that owns the
 * templates and clips, and they recognise a visual or a sound by its name. Lifetimes are checked
 * by running simulated seconds and looking for the objects again.
 */
#include <gtest/gtest.h>

#include "EffectsHarness.h"
#include "game/core/GameMode.h"
#include "game/effects/Effect.h"
#include "game/effects/Impact.h"
#include "game/effects/PhysicsObject.h"

// Pointers below are checked by ASSERTs the optimiser cannot see through.
#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector3;
using testing::EffectsHarness;

TEST(PhysicsObject, FlagsPickTheSurfaceLayer) {
    struct Case {
        bool camera;
        bool bullet;
        int layer;
    };
    const std::vector<Case> cases = {
        {false, false, CollisionLayer::Obj},
        {true, false, CollisionLayer::ObjCam},
        {false, true, CollisionLayer::ObjBullet},
        {true, true, CollisionLayer::ObjCamBullet},
    };
    for (const Case& c : cases) {
        EffectsHarness h;
        SceneObject* wall = h.world->CreateObject("Wall");
        // The wall stays inactive while it is built, so both flags are set before the component
        // wakes. The layer is expected straight after activation, before any frame runs.
        wall->SetActive(false);
        auto* box = wall->AddComponent<engine::BoxCollider>();
        auto* surface = wall->AddComponent<PhysicsObject>();
        surface->cameraRaycast = c.camera;
        surface->bulletRaycast = c.bullet;
        wall->SetActive(true);
        EXPECT_EQ(wall->layer(), c.layer);
        h.Frames(2);  // a fixed step takes the layer over into the physics world
        // What the camera and the shots see of it.
        engine::RaycastHit hit;
        // Both casts cross the wall at the origin from z = -5 to 5. They must hit exactly when the
        // matching flag is set, so a right layer number with a wrong mask still fails.
        const auto& physics = h.physics->world();
        EXPECT_EQ(physics.Linecast({0, 0, -5}, {0, 0, 5},
                                   static_cast<engine::LayerMask>(CollisionMask::Camera), hit),
                  c.camera);
        EXPECT_EQ(physics.Linecast({0, 0, -5}, {0, 0, 5},
                                   static_cast<engine::LayerMask>(CollisionMask::Bullet), hit),
                  c.bullet);
        EXPECT_NE(box->collider(), nullptr);
    }
}

// Effect templates and clips per material, as an impact template carries them.
class ImpactTest : public ::testing::Test {
protected:
    // The order of the names matters: Hit() and the tests pick templates by index, 0 to 5 for the
    // materials and 6 for a surface's own effect. The templates live in their own registry, not in
    // the world's scene, so Visuals() does not count them.
    ImpactTest() {
        for (const char* name : {"blood", "soil", "stone", "wood", "metal", "water", "own"}) {
            templates.push_back(std::make_unique<SceneObject>(templateObjects, name));
        }
    }
    // An impact on a fresh surface of the given material; the frame after creation starts it.
    Impact* Hit(PhysicsObject& surface) {
        // The fields are filled in after the component is added, which works because nothing reads
        // them until the next frame. A test can still change them between this call and that
        // frame.
        SceneObject* o = h.world->CreateObject("Impact");
        o->AddComponent<engine::SoundSource>();
        auto* impact = o->AddComponent<Impact>();
        impact->bloodEffectTemplate = templates[0].get();
        impact->soilEffectTemplate = templates[1].get();
        impact->stoneEffectTemplate = templates[2].get();
        impact->woodEffectTemplate = templates[3].get();
        impact->metalEffectTemplate = templates[4].get();
        impact->waterEffectTemplate = templates[5].get();
        impact->stoneSounds = {stoneClip};
        impact->woodSounds = {woodClip};
        impact->metalSounds = {metalClip};
        impact->obj = &surface;
        // The point differs on each axis and the normal is not the default forward direction, so a
        // visual left at its default place or rotation cannot pass.
        impact->hit.point = {1, 2, 3};
        impact->hit.normal = {0, 1, 0};
        return impact;
    }
    PhysicsObject* Surface(ElementType type) {
        auto* s = h.world->CreateObject("Surface")->AddComponent<PhysicsObject>();
        s->type = type;
        return s;
    }
    // Names of the visuals in the scene (roots other than impacts and surfaces).
    std::vector<std::string> Visuals() const {
        // Objects already marked for destruction may still be listed among the roots, so they are
        // skipped. Telling visuals apart by name means that no template may be called "Impact" or
        // "Surface".
        std::vector<std::string> names;
        for (SceneObject* r : h.world->activeScene().roots()) {
            if (r->name() != "Impact" && r->name() != "Surface" && !r->isDestroying()) {
                names.push_back(r->name());
            }
        }
        return names;
    }
    static std::string Playing(const Impact& impact) {
        // No source, a stopped source and a source without a clip all give an empty string, so the
        // case table can use "" for silence. The null checks must come before the reads they
        // guard.
        const engine::SoundSource* s = impact.audio.get();
        return s != nullptr && s->isPlaying() && s->source().clip ? s->source().clip->name : "";
    }

    EffectsHarness h;
    // Declared before the templates because members are destroyed in reverse order: the objects go
    // first and the registry they were created in goes last.
    engine::ObjectRegistry templateObjects;
    std::vector<std::unique_ptr<SceneObject>> templates;
    engine::Asset<engine::AudioClip> stoneClip = EffectsHarness::Clip("stone", 0.5f);
    engine::Asset<engine::AudioClip> woodClip = EffectsHarness::Clip("wood", 0.5f);
    engine::Asset<engine::AudioClip> metalClip = EffectsHarness::Clip("metal", 0.5f);
    engine::Asset<engine::AudioClip> ownClip = EffectsHarness::Clip("own", 0.5f);
};

// Checks two independent choices, the visual and the sound. A surface's own effect or clip
// replaces the one for its material, and each of the two switches turns off only its own half. For
// example, wood with its own sound gives the visual "wood" and the sound "own".
TEST_F(ImpactTest, PicksTheEffectAndSoundByMaterialAndTheSurfacesOwn) {
    struct Case {
        const char* name;
        ElementType type;
        bool ownEffect;
        bool ownSound;
        bool showImpact;
        bool playSound;
        const char* visual;  // "" for none
        const char* sound;
    };
    const std::vector<Case> cases = {
        {"soil shows soil and sounds like stone", ElementType::Soil, false, false, true, true,
         "soil", "stone"},
        {"stone", ElementType::Stone, false, false, true, true, "stone", "stone"},
        {"wood", ElementType::Wood, false, false, true, true, "wood", "wood"},
        {"metal", ElementType::Metal, false, false, true, true, "metal", "metal"},
        {"water splashes silently", ElementType::Water, false, false, true, true, "water", ""},
        {"a body bleeds silently", ElementType::Body, false, false, true, true, "blood", ""},
        {"glass is silent and invisible", ElementType::Glass, false, false, true, true, "", ""},
        {"none likewise", ElementType::None, false, false, true, true, "", ""},
        {"own sound keeps the wood effect", ElementType::Wood, false, true, true, true, "wood",
         "own"},
        {"own effect replaces the material's", ElementType::Wood, true, false, true, true, "own",
         "wood"},
        {"own effect even on glass", ElementType::Glass, true, true, true, true, "own", "own"},
        {"impacts off still plays the sound", ElementType::Metal, false, false, false, true, "",
         "metal"},
        {"sound off still shows the impact", ElementType::Metal, false, false, true, false, "metal",
         ""},
    };
    // The cases share one world, so each must leave the scene empty or the next one would count
    // leftover visuals.
    for (const Case& c : cases) {
        PhysicsObject* surface = Surface(c.type);
        if (c.ownEffect) {
            surface->impactEffect = templates[6].get();
        }
        if (c.ownSound) {
            surface->impactSound = ownClip;
        }
        surface->showBulletImpact = c.showImpact;
        surface->playBulletImpactSound = c.playSound;
        Impact* impact = Hit(*surface);
        h.Frame();
        const std::vector<std::string> visuals = Visuals();
        if (*c.visual != '\0') {
            ASSERT_EQ(visuals.size(), 1u) << c.name;
            EXPECT_EQ(visuals[0], c.visual) << c.name;
            SceneObject* v = h.world->activeScene().FindRoot(c.visual);
            EXPECT_TRUE(v->transform().position() == Vector3(1, 2, 3)) << c.name;
            // The visual's forward axis must lie along the hit normal, so that it faces out of the
            // surface.
            EXPECT_TRUE(v->transform().forward() == Vector3(0, 1, 0)) << c.name;
        } else {
            EXPECT_TRUE(visuals.empty()) << c.name;
        }
        EXPECT_EQ(Playing(*impact), c.sound) << c.name;
        EXPECT_FALSE(impact->audio->source().loop) << c.name;
        EXPECT_TRUE(impact->transform().position() == Vector3(1, 2, 3)) << c.name;
        // Everything the hit made is gone 3 s later.
        h.Run(3.05f);
        EXPECT_TRUE(Visuals().empty()) << c.name;
        EXPECT_EQ(h.world->activeScene().FindRoot("Impact"), nullptr) << c.name;
        // The surface is not removed by the impact, so the test destroys it and runs a frame to
        // let the removal take effect.
        h.world->Destroy(&surface->object());
        h.Frame();
    }
}

TEST_F(ImpactTest, AnEmptySoundListPicksNothing) {
    PhysicsObject* surface = Surface(ElementType::Wood);
    Impact* impact = Hit(*surface);
    // Cleared before the first frame, which is when the clip is picked. Picking from an empty list
    // must give silence and still leave the wood visual in place.
    impact->woodSounds.clear();
    h.Frame();
    EXPECT_EQ(Playing(*impact), "");
    EXPECT_EQ(Visuals().size(), 1u);
}

TEST(Effect, ShowsOneVariantScaledBySizePlaysOneSoundAndEndsAfterItsLifeTime) {
    EffectsHarness h;
    engine::ObjectRegistry templateObjects;
    auto variant = std::make_unique<SceneObject>(templateObjects, "fireball");
    variant->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    SceneObject* o = h.world->CreateObject("Explosion");
    o->transform().SetPosition({4, 0, 0});
    o->AddComponent<engine::SoundSource>();
    auto* effect = o->AddComponent<Effect>();
    // With one variant and one sound in the lists, whatever way the effect chooses among them has
    // a single possible outcome.
    effect->effects = {variant.get()};
    effect->sounds = {EffectsHarness::Clip("boom", 1.0f)};
    effect->lifeTime = 2.0f;
    effect->size = 2.0f;
    h.Frame();
    ASSERT_EQ(o->transform().childCount(), 1u);
    const engine::Transform* child = o->transform().GetChild(0);
    EXPECT_EQ(child->object().name(), "fireball");
    // The size multiplies the scale the variant brings along: 1.5 * 2 = 3 on each axis. An effect
    // that overwrote the scale would give 2.
    EXPECT_TRUE(child->localScale() == Vector3(3, 3, 3)) << "twice the variant's own scale";
    EXPECT_TRUE(child->position() == Vector3(4, 0, 0));
    EXPECT_TRUE(effect->audio->isPlaying());
    EXPECT_FALSE(effect->audio->source().loop);
    // The reference turns false once the object is destroyed, so it can be tested where the raw
    // pointer could not.
    const engine::Ref<SceneObject> ref = o;
    // One frame plus 1.9 s stays under the 2 s life time, and the further 0.2 s passes it. The
    // pair pins the removal between those two points.
    h.Run(1.9f);
    EXPECT_TRUE(ref);
    h.Run(0.2f);
    EXPECT_FALSE(ref) << "gone with its child and sound";
}

TEST(Effect, WithoutVariantsOrSoundsItOnlyRemovesItself) {
    EffectsHarness h;
    SceneObject* o = h.world->CreateObject("Empty");
    // This object has no sound source and both lists are empty, so starting the effect must cope
    // with all three being absent and still count down its life time.
    o->AddComponent<Effect>()->lifeTime = 0.5f;
    const engine::Ref<SceneObject> ref = o;
    h.Frame();
    EXPECT_EQ(o->transform().childCount(), 0u);
    h.Run(0.6f);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace game
