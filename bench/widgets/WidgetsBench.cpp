// The widgets' hot paths: a HUD's per-frame update and quad build, and text layout.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/platform/Screen.h"
#include "engine/widgets/Widgets.h"

namespace {

using namespace engine;

// 300 elements: 150 images and 150 short texts (labels, counters), half of the texts changing
// every frame as HUD counters do.
void HudOf300ImagesAndTexts(benchmark::State& state) {
    Screen::SetSize(1280, 720);
    World world;
    WidgetSystem widgets(world);
    SceneObject* root = world.CreateObject("Hud");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    std::vector<Text*> counters;
    for (int i = 0; i < 150; ++i) {
        SceneObject* panel = world.CreateObject("panel", &root->transform());
        auto* rt = panel->AddComponent<RectTransform>();
        // 15 columns 80 apart and 10 rows 60 apart: i = 37 is column 7, row 2, at (-40, -180).
        rt->anchoredPosition = {static_cast<float>(i % 15) * 80 - 600,
                                static_cast<float>(i / 15) * 60 - 300};
        rt->sizeDelta = {70, 50};
        auto* img = panel->AddComponent<Image>();
        img->type = i % 2 ? ImageType::Filled : ImageType::Simple;
        img->fillAmount = 0.5f;
        SceneObject* label = world.CreateObject("text", &panel->transform());
        label->AddComponent<RectTransform>()->Stretch();
        auto* t = label->AddComponent<Text>();
        t->text = "HP " + std::to_string(i);
        t->alignment = TextAnchor::MiddleCenter;
        // These pointers refer to components held by the world, and stay usable because nothing is
        // destroyed during the run.
        counters.push_back(t);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The step of 2 rewrites the 75 even entries; the odd ones keep their "HP" text.
        for (std::size_t i = 0; i < counters.size(); i += 2) {
            // The modulo keeps the counter to three digits at most, so text length, and with it
            // the quad count, stays bounded in long runs.
            counters[i]->text = std::to_string(frame % 1000);
        }
        widgets.Refresh();
        benchmark::DoNotOptimize(widgets.drawList().quadCount());
    }
    state.counters["quads"] = static_cast<double>(widgets.drawList().quadCount());
}
BENCHMARK(HudOf300ImagesAndTexts)->Unit(benchmark::kMicrosecond);

// Lays out the same 1,000 characters in a wrapped box over and over, with the atlas and text
// prepared outside the timing.
void LayoutOf1000Glyphs(benchmark::State& state) {
    FontAtlas& atlas = Font::Default()->Atlas(18);
    std::string text;
    // The sentence has 45 characters, so the loop stops after 23 copies at 1,035 and the prefix
    // trims them to 1,000.
    while (utf8::Length(text) < 1000) {
        text += "The quick brown fox jumps over the lazy dog. ";
    }
    text = std::string(utf8::Prefix(text, 1000));
    // One layout object serves every pass, so the line count reported below comes from the last
    // one.
    TextLayout layout;
    TextStyle style;
    style.wrap = true;
    for (auto _ : state) {
        LayoutText(text, atlas, style, {600, 800}, layout);
        benchmark::DoNotOptimize(layout.glyphs.data());
    }
    state.counters["lines"] = layout.lineCount();
}
BENCHMARK(LayoutOf1000Glyphs)->Unit(benchmark::kMicrosecond);

}  // namespace
