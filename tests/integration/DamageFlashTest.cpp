// The HUD's damage flashes as the player sees them: a hit marks the screen with spatter, never
// a large disc of colour over the view (the flashes linger five seconds, two at a time).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/UiGraphics.h"
#include "engine/widgets/WidgetSystem.h"

#pragma GCC diagnostic ignored "-Wnull-dereference"

namespace {

class DamageFlashTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DamageFlashTest, FlashIsSpatterRoundAClearMiddleNotADisc) {
    if (!std::filesystem::exists(std::filesystem::path(RS_GENERATED_DIR) / "sprites" /
                                 "icons.json")) {
        GTEST_SKIP() << "generated media not built";
    }
    engine::RegisterEngineComponents();
    engine::RegisterWidgetComponents();
    engine::AssetDatabase db(RS_ASSETS_DIR);
    engine::RegisterMediaLoaders(db);
    engine::RegisterWidgetAssets(db);
    engine::World world;
    db.Serve(world);
    engine::SceneObject* tpl = db.LoadTemplate(std::string("UI/") + GetParam());
    ASSERT_TRUE(tpl);
    engine::SceneObject* flash = world.Instantiate(*tpl);
    ASSERT_TRUE(flash);
    ASSERT_TRUE(db.errors().empty()) << db.errors().front().ToString();
    auto* image = flash->GetComponent<engine::Image>();
    auto* rect = flash->GetComponent<engine::RectTransform>();
    ASSERT_TRUE(image);
    ASSERT_TRUE(rect);
    // Without a picture an image is a plain rectangle: the flash must have its own.
    const engine::Sprite* sprite = image->activeSprite();
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->texture);
    ASSERT_FALSE(sprite->texture->isPlaceholder());

    const int x0 = static_cast<int>(sprite->rect.x);
    const int y0 = static_cast<int>(sprite->rect.y);
    const int w = static_cast<int>(sprite->rect.width);
    const int h = static_cast<int>(sprite->rect.height);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // The middle fifth of the picture is clear.
    float middle = 0.0f;
    for (int y = h * 2 / 5; y < h * 3 / 5; ++y) {
        for (int x = w * 2 / 5; x < w * 3 / 5; ++x) {
            middle = std::max(middle, sprite->texture->GetPixel(x0 + x, y0 + y).a);
        }
    }
    EXPECT_LT(middle, 0.05f);
    // At its largest (scale 1) the flash's ink, as fully opaque pixels, stays under 2% of a
    // 1280x720 screen; the old solid disc came to over 4%.
    double ink = 0.0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ink += sprite->texture->GetPixel(x0 + x, y0 + y).a;
        }
    }
    const engine::Vector2 size = rect->sizeDelta;
    ink *= static_cast<double>(size.x) * size.y / (static_cast<double>(w) * h) * image->color.a;
    EXPECT_GT(ink, 0.002 * 1280 * 720) << "the flash must still be seen";
    EXPECT_LT(ink, 0.02 * 1280 * 720);
    // And it fits well inside the smallest screen played (600 pixels high).
    EXPECT_LE(size.y, 300.0f);
}

INSTANTIATE_TEST_SUITE_P(Hud, DamageFlashTest, ::testing::Values("DamageFlash", "ZoneFlash"));

}  // namespace
