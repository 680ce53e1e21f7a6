// The process-wide game state a test may change -- the saved records, the settings' flags, the
// platform flags and the match statics -- set to its start-up values for the test and put
// back afterwards. Hold one in a fixture (or at the top of a test) that touches any of it; the
// leak check (StateLeakCheck.cpp) names the tests that forget.
#pragma once

#include <memory>
#include <string>

#include "game/core/App.h"
#include "game/core/Game.h"
#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"

namespace game::test {

class SavedGameState {
public:
    SavedGameState()
        : _settings(std::move(Settings::active)),
          _user(std::move(User::active)),
          _inventory(std::move(UserInventory::active)),
          _stats(std::move(UserStats::active)),
          _isReseted(Settings::isReseted),
          _isApplied(Settings::isApplied),
          _online(App::isOnline()),
          _mobile(App::isMobilePlatform()),
          _game(Game::active),
          _initialized(Game::initialized()),
          _isOnline(Game::isOnline()),
          _isUIReady(Game::isUIReady()),
          _hasExited(Game::hasExited()),
          _gameMode(Game::gameMode()),
          _heliName(Game::heliName()),
          _heliSkinId(Game::heliSkinId()),
          _selection(Game::selection()) {
        Clear();
    }
    ~SavedGameState() {
        Settings::active = std::move(_settings);
        User::active = std::move(_user);
        UserInventory::active = std::move(_inventory);
        UserStats::active = std::move(_stats);
        Settings::isReseted = _isReseted;
        Settings::isApplied = _isApplied;
        App::Initialize(_online, _mobile);
        Game::active = _game;
        Game::initialized() = _initialized;
        Game::isOnline() = _isOnline;
        Game::isUIReady() = _isUIReady;
        Game::hasExited() = _hasExited;
        Game::gameMode() = _gameMode;
        Game::heliName() = _heliName;
        Game::heliSkinId() = _heliSkinId;
        Game::selection() = _selection;
    }
    SavedGameState(const SavedGameState&) = delete;
    SavedGameState& operator=(const SavedGameState&) = delete;

private:
    static void Clear() {
        Settings::isReseted = false;
        Settings::isApplied = false;
        App::Initialize(false, false);
        Game::active = nullptr;
        Game::initialized() = false;
        Game::isOnline() = false;
        Game::isUIReady() = false;
        Game::hasExited() = false;
        Game::gameMode() = GameMode::None;
        Game::heliName().clear();
        Game::heliSkinId() = 0;
        Game::selection() = MatchSelection();
    }

    std::unique_ptr<Settings> _settings;
    std::unique_ptr<User> _user;
    std::unique_ptr<UserInventory> _inventory;
    std::unique_ptr<UserStats> _stats;
    bool _isReseted;
    bool _isApplied;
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
