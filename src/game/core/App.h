// The platform flag: whether the device counts as a touch device, as the world's start-up
// set it (the program sets it once for its world; a test's fresh world starts on a desktop).
// Whether a match is online is its world's network seam's answer (Connection).
#pragma once

#include "engine/core/Core.h"

namespace game {

class App {
public:
    // Called once at start-up, for the current world. A desktop with mobile simulation behaves
    // as a touch device.
    static void Initialize(bool mobile);

    static bool isMobilePlatform() { return flags().mobile; }
    // A desktop with keyboard and mouse: every keyboard shortcut and cursor rule applies only here.
    static bool isConsolePlatform() { return !flags().mobile; }
    // There is no authoring tool around this program: the game is always in play.
    static bool isEditor() { return false; }
    static bool isPlaying() { return true; }

private:
    struct Flags {
        bool mobile = false;
    };
    static Flags& flags() { return engine::Context::Current().Ensure<Flags>(); }
};

}  // namespace game
