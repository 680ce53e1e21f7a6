// The process-wide game state a test may change -- the platform flags and the match statics --
// set to its start-up values for the test and put
// back afterwards. Hold one in a fixture (or at the top of a test) that touches any of it; the
// leak check (StateLeakCheck.cpp) names the tests that forget.
#pragma once

#include <string>

#include "game/core/App.h"
#include "game/core/Game.h"

namespace game::test {

class SavedGameState {
public:
    SavedGameState()
        : _online(App::isOnline()),
          _mobile(App::isMobilePlatform()),
          _game(Game::active),
          _initialized(Game::initialized),
          _isOnline(Game::isOnline),
          _isUIReady(Game::isUIReady),
          _hasExited(Game::hasExited),
          _gameMode(Game::gameMode),
          _heliName(Game::heliName),
          _heliSkinId(Game::heliSkinId),
          _selection(Game::selection) {
        Clear();
    }
    ~SavedGameState() {
        App::Initialize(_online, _mobile);
        Game::active = _game;
        Game::initialized = _initialized;
        Game::isOnline = _isOnline;
        Game::isUIReady = _isUIReady;
        Game::hasExited = _hasExited;
        Game::gameMode = _gameMode;
        Game::heliName = _heliName;
        Game::heliSkinId = _heliSkinId;
        Game::selection = _selection;
    }
    SavedGameState(const SavedGameState&) = delete;
    SavedGameState& operator=(const SavedGameState&) = delete;

private:
    static void Clear() {
        App::Initialize(false, false);
        Game::active = nullptr;
        Game::initialized = false;
        Game::isOnline = false;
        Game::isUIReady = false;
        Game::hasExited = false;
        Game::gameMode = GameMode::None;
        Game::heliName.clear();
        Game::heliSkinId = 0;
        Game::selection = MatchSelection();
    }

    bool _online;
    bool _mobile;
    Game* _game;
    bool _initialized;
    bool _isOnline;
    bool _isUIReady;
    bool _hasExited;
    GameMode _gameMode;
    std::string _heliName;
    int _heliSkinId;
    MatchSelection _selection;
};

}  // namespace game::test
