// The saved player records and the settings' flags, which are still process-wide: set to their
// start-up values for the test and put back afterwards. Hold one in a fixture (or at the top
// of a test) that touches any of them. The match, the lobby's choice and the platform flag
// are the world's: a test's fresh world is their clean state.
#pragma once

#include <memory>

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
          _isApplied(Settings::isApplied) {
        Settings::isReseted = false;
        Settings::isApplied = false;
    }
    ~SavedGameState() {
        Settings::active = std::move(_settings);
        User::active = std::move(_user);
        UserInventory::active = std::move(_inventory);
        UserStats::active = std::move(_stats);
        Settings::isReseted = _isReseted;
        Settings::isApplied = _isApplied;
    }
    SavedGameState(const SavedGameState&) = delete;
    SavedGameState& operator=(const SavedGameState&) = delete;

private:
    std::unique_ptr<Settings> _settings;
    std::unique_ptr<User> _user;
    std::unique_ptr<UserInventory> _inventory;
    std::unique_ptr<UserStats> _stats;
    bool _isReseted;
    bool _isApplied;
};

}  // namespace game::test
