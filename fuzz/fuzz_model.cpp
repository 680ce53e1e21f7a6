// Feeds arbitrary bytes to the glTF model reader (as .glb or .gltf), then turns its animations
// into clips and samples them, and writes the model back as .glb and reads that again: a bad
// model must be reported with a placeholder, never crash, hang or leak.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/render/Model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    // External files: one made-up buffer file, nothing else.
    engine::ModelFileReader reader = [](const std::string& uri, std::vector<std::uint8_t>& out) {
        if (uri != "buffer.bin") {
            return false;
        }
        out.assign(64, 0);
        return true;
    };
    std::vector<engine::LoadError> errors;
    auto model = engine::LoadModel(std::span(data, size), "fuzz.glb", reader, errors);
    if (model == nullptr) {
        __builtin_trap();  // never null: a placeholder at worst
    }
    for (const engine::ModelAnimation& a : model->animations) {
        auto clip = engine::AnimationClip::FromModel(*model, a);
        for (const engine::AnimationTrack& t : clip->tracks) {
            (void)t.Sample(clip->length * 0.5f);
            (void)t.Sample(clip->LocalTime(clip->length * 1.5f, engine::ClipWrap::PingPong));
        }
    }
    for (std::size_t i = 0; i < model->nodes.size(); ++i) {
        (void)model->FindNode(model->PathOf(static_cast<int>(i)));
    }
    const std::vector<std::uint8_t> glb = engine::WriteModelGlb(*model);
    std::vector<engine::LoadError> again;
    auto reread = engine::LoadModel(glb, "again.glb", {}, again);
    if (reread == nullptr || reread->nodes.size() != model->nodes.size()) {
        __builtin_trap();  // what we write, we read back whole
    }
    return 0;
}
