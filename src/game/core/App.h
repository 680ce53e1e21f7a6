// Process-wide platform flags: an online build, and whether the device counts as a touch device.
#pragma once

namespace game {

class App {
public:
    // Called once at start-up. A desktop with mobile simulation behaves as a touch device.
    static void Initialize(bool online, bool mobile);

    static bool isOnline() { return _online; }
    static bool isMobilePlatform() { return _mobile; }
    // A desktop with keyboard and mouse: every keyboard shortcut and cursor rule applies only here.
    static bool isConsolePlatform() { return !_mobile; }
    // There is no authoring tool around this program: the game is always in play.
    static bool isEditor() { return false; }
    static bool isPlaying() { return true; }

private:
    static inline bool _online = false;
    static inline bool _mobile = false;
};

}  // namespace game
