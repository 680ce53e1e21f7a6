// The player's own bindings of the logical keys: the keys, mouse and pad buttons of a named
// input that the player chose instead of input.json's, kept in "controls.json" in the data
// folder beside the settings. A damaged file is reported with its path and problem and the
// defaults stay; nothing in it is lost until the player rebinds again.
//
//   { "version": 1, "bindings": { "Fire1": { "positive": ["MouseLeft", "PadRightTrigger"] },
//                                 "Speed": { "positive": ["W"], "negative": ["S"] } } }
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"

namespace game {

struct ControlBinding {
    std::string input;
    std::vector<engine::InputBinding> positive;
    std::vector<engine::InputBinding> negative;
};

class Controls {
public:
    static constexpr std::string_view kFile = "controls.json";

    // The bindings of a controls file; false with the problem in error (out untouched).
    static bool Parse(std::string_view text, std::vector<ControlBinding>& out, std::string& error);
    static std::string Write(const std::vector<ControlBinding>& bindings);
    // The configuration with the bindings laid over it: only inputs it has, and only those
    // driven by buttons (a mouse axis keeps its own).
    static engine::InputConfig Apply(engine::InputConfig config,
                                     const std::vector<ControlBinding>& bindings);

    // The data folder's file onto the input's configuration; true when there was none or it
    // applied, false (logged, defaults kept) for a damaged one.
    static bool Load(engine::Input& input);
    // Makes `binding` the action's binding on that side in place of the one of its family
    // (keyboard and mouse, or pad) it had, and saves every rebound action. False when the
    // action is not a button-driven input or the file cannot be written.
    static bool Rebind(engine::Input& input, std::string_view action,
                       const engine::InputBinding& binding, bool negative = false);
};

}  // namespace game
