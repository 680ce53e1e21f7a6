// The match controller of a map scene: the mode, aircraft and skin of this match, whether it
// runs in a network room, the reset of every match registry, the HUD scene loaded on top of
// the map and, on desktop, the rules for locking the mouse cursor.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/core/GameMode.h"

namespace game {

// What the lobby chose for the next match. The play menu, the hangar and the network lobby
// fill it in as they come to exist.
struct MatchSelection {
    GameMode mode = GameMode::None;
    std::string heliName;
    int heliSkinId = 0;
    bool inRoom = false;  // connected to the service, a room exists and we are in it
};

class Game : public engine::Component {
public:
    // --- process-wide state of the current match ---
    static inline engine::Active<Game> active;
    static inline bool initialized = false;
    static inline bool isOnline = false;
    static inline bool isUIReady = false;
    static inline bool hasExited = false;
    static inline GameMode gameMode = GameMode::None;
    static inline std::string heliName;
    static inline int heliSkinId = 0;
    static bool isOffline() { return !isOnline; }

    // What the lobby chose for the next match; Initialize(false) takes it over.
    static inline MatchSelection selection;

    // --- per-map settings ---
    bool lockCursor = false;
    bool showHelpers = false;
    bool destroyHelpers = false;
    bool applyZoneDamage = false;
    bool respawnActive = false;
    float respawnTimeBot = 0.0f;
    float respawnTimePlayer = 0.0f;
    std::string UIScene;
    float mapSize = 0.0f;
    // Resource path of the map's picture for the big map and the minimap.
    std::string mapImage;

    static void DescribeFields(engine::FieldTable& t);

    // Sets up the statics for a new match: restart is false when entered from the lobby,
    // true when the same map is played again (mode, aircraft, skin and online flag are kept).
    static void Initialize(bool restart);
    // The HUD is loaded and set up: runs the steps that show the widgets the mode needs and
    // hand the map's camera to the match camera.
    static void UIReady();

    // Steps of Initialize and UIReady that belong to the game's higher floors (input, HUD,
    // flight); the game's registration table adds them once at start-up, in the order they
    // must run. Adding a step twice keeps the first.
    using Step = void (*)();
    static void AddInitializeStep(Step step);
    static void AddUIReadyStep(Step step);
    // Whether a screen that needs the mouse is up (the big map, a match menu, the settings
    // panel, a dialog): the cursor rules then free the cursor. The HUD's floor installs it;
    // without one nothing frees the cursor but Escape.
    using CursorFreeTest = bool (*)();
    static void SetCursorFreeTest(CursorFreeTest test) { cursorFreeTest() = test; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ApplyCursorRules();
    static void AddStep(std::vector<Step>& steps, Step step);
    static std::vector<Step>& initializeSteps() {
        static std::vector<Step> steps;
        return steps;
    }
    static CursorFreeTest& cursorFreeTest() {
        static CursorFreeTest test = nullptr;
        return test;
    }
    static std::vector<Step>& uiReadySteps() {
        static std::vector<Step> steps;
        return steps;
    }
};

}  // namespace game
