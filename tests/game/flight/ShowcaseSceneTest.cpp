// The showcase scene as shipped: it loads without asset errors and, run headless, its guns
// leave bullet holes on the wall, explosions go off and the camera rig follows its marker.
#include <gtest/gtest.h>

#include "engine/app/Runtime.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/effects/Decal.h"
#include "game/effects/Effect.h"
#include "game/flight/CameraController.h"

namespace game {
namespace {

TEST(ShowcaseScene, LoadsCleanlyAndShowsItsEffects) {
    RegisterGameComponents();
    engine::RuntimeOptions options;
    options.app.headless = true;
    options.app.scene = "showcase";
    options.app.frames = 240;  // four seconds at the fixed step
    options.platform.headless = true;
    engine::Runtime runtime(options);
    ASSERT_EQ(runtime.Run(), 0) << "no asset errors";

    engine::World& world = runtime.app().world();
    int builtDecals = 0;
    for (const Decal* decal : world.FindObjectsOfType<Decal>()) {
        const engine::MeshRenderer* r = decal->renderer.get();
        if (r != nullptr && r->sharedMesh() && !r->sharedMesh()->triangles.empty()) {
            ++builtDecals;
        }
    }
    EXPECT_GT(builtDecals, 5) << "the guns leave holes";
    EXPECT_FALSE(world.FindObjectsOfType<Effect>().empty()) << "an explosion is under way";
    const CameraController* rig = CameraController::active;
    ASSERT_NE(rig, nullptr);
    const engine::SceneObject* marker = rig->target.get();
    ASSERT_NE(marker, nullptr);
    EXPECT_LT(
        engine::Vector3::Distance(rig->transform().position(), marker->transform().position()),
        rig->followHeight + 0.1f);
}

}  // namespace
}  // namespace game
