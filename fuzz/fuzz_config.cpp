// Feeds arbitrary bytes to the readers of the project's other text files: the named inputs
// (config/input.json), the physics settings (config/physics.json), authored animation clips and
// input scripts. Each must refuse what it cannot read with an error, never crash or hang.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/input/InputConfig.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/physics/PhysicsConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        spdlog::set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::LoadError error;
    (void)engine::ParseInputConfig(text, "input.json", error);
    (void)engine::PhysicsConfig::Parse(text, "physics.json", error);
    std::vector<engine::LoadError> errors;
    (void)engine::AnimationClip::Parse(text, "clip.json", errors);
    engine::ScriptedDevice script;
    std::string message;
    if (script.Load(text, message, "script.txt")) {
        // What loaded plays without harm.
        std::vector<engine::InputEvent> events;
        for (int frame = 0; frame < 8; ++frame) {
            script.Poll(events);
            events.clear();
        }
    }
    return 0;
}
