// The match controller of a map scene: the mode, aircraft and skin of this world's match (its
// Match, which a new match replaces whole), the HUD scene loaded on top of the map and, on
// desktop, the rules for locking the mouse cursor. Whether the match is online is the world's
// network seam's answer (Connection).
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "game/core/GameMode.h"
#include "game/core/Match.h"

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
    // --- the state of this world's match (see Match.h) ---
    static inline engine::Active<Game> active;
    static bool& initialized() { return Match::Current().initialized; }
    static bool& isUIReady() { return Match::Current().isUIReady; }
    static bool& hasExited() { return Match::Current().hasExited; }
    static GameMode& gameMode() { return Match::Current().gameMode; }
    static std::string& heliName() { return Match::Current().heliName; }
    static int& heliSkinId() { return Match::Current().heliSkinId; }

    // What the lobby chose for the next match; Initialize(false) takes it over. The world
    // keeps it across scene loads and matches.
    static MatchSelection& selection() {
        return engine::Context::Current().Ensure<MatchSelection>();
    }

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

    // Sets up a new match in the current world (a fresh Match): restart is false when entered from
    // the lobby, true when the same map is played again (mode, aircraft, skin and online flag are
    // kept).
    static void Initialize(bool restart);
    // The HUD is loaded and set up: runs the steps that show the widgets the mode needs and
    // hand the map's camera to the match camera.
    static void UIReady();

    // Steps of Initialize and UIReady that belong to the game's higher floors (input, HUD,
    // flight); the game's registration table adds them once at start-up, in the order they
    // must run (a constant table, the same for every world). Adding a step twice keeps the
    // first.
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
