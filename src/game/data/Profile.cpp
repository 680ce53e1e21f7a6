/*
 * Holds the player's records and makes each change to them in the same order: check everything,
 * alter the record in memory, save it, raise the revision. A refused change returns before
 * touching anything. The result of the save is not passed on, so true means the change was made in
 * memory, not that it reached the disk. Changes are refused while a record they need is null.
 */
#include "game/data/Profile.h"

#include "engine/scene/Scene.h"
#include "game/core/Utils.h"

namespace game {

Profile* Profile::Of(const engine::World* world) {
    return world != nullptr ? world->Get<Profile>() : nullptr;
}

Profile* Profile::Of(const engine::Component& component) {
    return component.GetSystem<Profile>();
}

const Settings* Profile::SettingsOf(const engine::Component& component) {
    const Profile* profile = Of(component);
    return profile != nullptr ? profile->settings.get() : nullptr;
}

void Profile::Load() {
    user = User::Load();
    stats = UserStats::Load();
    inventory = UserInventory::Load();
    LoadSettings();
}

void Profile::LoadSettings() {
    settingsApplied = false;
    settings = Settings::Load(settingsReseted);
}

void Profile::ResetSettings() {
    if (settings) {
        settings->Reset();
        settingsReseted = true;
    }
}

void Profile::ApplySettings(engine::World* world) {
    engine::EngineSettings* engine =
        world != nullptr ? world->Get<engine::EngineSettings>() : nullptr;
    if (settings) {
        settings->Apply(engine, world);
    } else {
        // No record: only the readers re-read (they find nothing and keep their values).
        Settings().Apply(nullptr, world);
    }
    settingsApplied = true;
}

namespace {

template <class R>
bool SaveRecord(const std::unique_ptr<R>& record) {
    if (record) {
        return record->Save();
    }
    DataClass::Log(R::className, "save");
    return false;
}

}  // namespace

bool Profile::SaveUser() const {
    return SaveRecord(user);
}

bool Profile::SaveStats() const {
    return SaveRecord(stats);
}

bool Profile::SaveInventory() const {
    return SaveRecord(inventory);
}

bool Profile::SaveSettings() const {
    return SaveRecord(settings);
}

bool Profile::Credit(std::int32_t score) {
    // A reward never takes coins away: a negative one would be a spend that nothing checked.
    if (!user || score < 0) {
        return false;
    }
    // Each total saturates on its own: coins at 2147483600 plus 100 stop at 2147483647, while the
    // level points still take the full 100 if they have room.
    user->coin = Utils::SaturatingAdd(user->coin, score);
    user->levelPoints = Utils::SaturatingAdd(user->levelPoints, score);
    user->Save();
    ++_revision;
    return true;
}

bool Profile::Spend(std::int32_t coins) {
    // A negative amount would raise the balance when subtracted. With 120 coins, spending 120
    // leaves 0 and spending 121 is refused.
    if (!user || coins < 0 || user->coin < coins) {
        return false;
    }
    user->coin -= coins;
    user->Save();
    ++_revision;
    return true;
}

bool Profile::MarkDamaged(std::string_view aircraftId) {
    AircraftData* owned = inventory ? inventory->GetData(aircraftId) : nullptr;
    if (owned == nullptr) {
        return false;
    }
    owned->damaged = true;
    inventory->Save();
    ++_revision;
    return true;
}

bool Profile::Repair(std::string_view aircraftId, std::int32_t coins) {
    AircraftData* owned = inventory ? inventory->GetData(aircraftId) : nullptr;
    // The user record matters only when there is something to pay: 0 coins pass without one, while
    // 50 coins against a balance of 30 are refused before the aircraft changes.
    if (owned == nullptr || coins < 0 || (coins > 0 && (!user || user->coin < coins))) {
        return false;
    }
    if (coins > 0) {
        user->coin -= coins;
        user->Save();
    }
    owned->damaged = false;
    inventory->Save();
    ++_revision;
    return true;
}

bool Profile::Buy(const std::string& aircraftId, std::int32_t price) {
    // A price of 0 is accepted but still needs a user record. An aircraft already listed is
    // refused, so it is neither paid for twice nor listed twice.
    if (!inventory || inventory->GetData(aircraftId) != nullptr || !user || price < 0 ||
        user->coin < price) {
        return false;
    }
    user->coin -= price;
    user->Save();
    inventory->AddAircraft(aircraftId);
    inventory->Save();
    ++_revision;
    return true;
}

bool Profile::AddMatch(GameMode mode, bool isWin, std::int32_t kills, std::int32_t points) {
    if (!stats) {
        return false;
    }
    stats->AddMatch(mode, isWin, kills, points);
    stats->Save();
    ++_revision;
    return true;
}

bool Profile::SetHighScore(const HighScoreData& best) {
    if (!stats) {
        return false;
    }
    // Stored without comparison with the old value; the caller decides that it is better.
    stats->highScore = best;
    stats->Save();
    ++_revision;
    return true;
}

}  // namespace game
