// The player's four saved records as one owner: loaded once by the program, reached through
// the world (world.Get<Profile>(), component.GetSystem<Profile>()), so two worlds in one
// process never share coins. The operations that change what the player has (coins, damage,
// statistics, the high score) save at once and bump `revision()`, which the coin counter and
// the player card follow instead of being told by every caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "game/data/Settings.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace game {

class Profile {
public:
    // Null until loaded or created; the settings are never null after Load.
    std::unique_ptr<User> user;
    std::unique_ptr<UserStats> stats;
    std::unique_ptr<UserInventory> inventory;
    std::unique_ptr<Settings> settings;
    // The settings hold defaults from a reset that the settings panel has not confirmed.
    bool settingsReseted = false;
    // The settings were applied since they were last loaded.
    bool settingsApplied = false;

    // The profile of `world`, or nullptr (a match scene started on its own has none).
    static Profile* Of(const engine::World* world);
    static Profile* Of(const engine::Component& component);
    // The settings of the component's world, or nullptr.
    static const Settings* SettingsOf(const engine::Component& component);

    // The four files, in start-up order: profile, statistics, inventory, settings.
    void Load();
    // Reloads the settings (defaults, saved, when the file is missing or unreadable).
    void LoadSettings();
    void ResetSettings();
    // Applies the settings to `world`: its engine values (when the world has them) and its
    // readers.
    void ApplySettings(engine::World* world);

    // Plain saves of a record as it stands (a record that is null logs its save and writes
    // nothing); false when nothing was written.
    bool SaveUser() const;
    bool SaveStats() const;
    bool SaveInventory() const;
    bool SaveSettings() const;

    // --- changes that save at once and bump the revision -----------------------------------
    // Adds the match reward to coins and level points, each stopping at the int32 limit.
    // Refused (false, nothing changed) without a profile or for a negative reward.
    bool Credit(std::int32_t score);
    // Takes the coins; refused (nothing changed or saved) without a profile, for a negative
    // amount, or when the balance is short.
    bool Spend(std::int32_t coins);
    // The owned aircraft must be repaired before it flies again; false when it is not owned.
    bool MarkDamaged(std::string_view aircraftId);
    // Takes `coins` (0 for a repair paid by video) and marks the aircraft undamaged, as one
    // change; refused like Spend, or when the aircraft is not owned.
    bool Repair(std::string_view aircraftId, std::int32_t coins);
    // Buys an aircraft not owned yet: the price is taken and the aircraft listed last.
    bool Buy(const std::string& aircraftId, std::int32_t price);
    // One finished match of the mode; false without statistics.
    bool AddMatch(GameMode mode, bool isWin, std::int32_t kills, std::int32_t points);
    // The HeliRun best; false without statistics.
    bool SetHighScore(const HighScoreData& best);

    // Advances once for each change above (never for a refused one).
    std::uint64_t revision() const { return _revision; }

private:
    std::uint64_t _revision = 0;
};

}  // namespace game
