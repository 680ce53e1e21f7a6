#include "game/core/App.h"

namespace game {

namespace {

// Desktop Linux is never a touch-first device; a touch screen still works through the same
// input layer, but shortcuts and cursor rules stay on.
constexpr bool kPlatformIsMobile = false;

}  // namespace

void App::Initialize(bool mobile) {
    flags().mobile = mobile || kPlatformIsMobile;
    // The window layer keeps the screen awake and the game running in the background: it never
    // enables the screen saver and never pauses on focus loss.
}

}  // namespace game
