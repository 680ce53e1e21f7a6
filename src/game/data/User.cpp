/*
 * Reads, writes and creates the player profile, and turns its stored region code into a
 * ServerRegion. Load and Create both hand the caller a new object; Create does not save it, so the
 * caller must call Save to keep it. Load also protects the statistics and inventory files when the
 * profile exists but cannot be used.
 */
#include "game/data/User.h"

#include <array>

#include "game/data/DataFile.h"
#include "game/data/Device.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"

namespace game {

namespace {

constexpr nrbf::Field<User> kFields[] = {
    nrbf::MakeField<User, &User::fileName>("fileName"),
    nrbf::MakeField<User, &User::fileVersion>("fileVersion"),
    nrbf::MakeField<User, &User::id>("id"),
    nrbf::MakeField<User, &User::name>("name"),
    nrbf::MakeField<User, &User::serverRegion>("serverRegion"),
    nrbf::MakeField<User, &User::firstGame>("firstGame"),
    nrbf::MakeField<User, &User::coin>("coin"),
    nrbf::MakeField<User, &User::level>("level"),
    nrbf::MakeField<User, &User::levelPoints>("levelPoints"),
};

// The position of each code is its ServerRegion value: "usw" is at index 3 and USW is 3. Order and
// length must follow the enum, since GetServerRegion casts the index.
constexpr std::array<std::string_view, 11> kRegionCodes = {"none", "eu",  "us", "usw", "sa", "cae",
                                                           "ru",   "rue", "jp", "kr",  "in"};

}  // namespace

const nrbf::ClassDescription<User> User::description{"User", kFields};

bool User::Save() const {
    const bool saved = DataFile::Save(className, *this);
    Log(className, "save");
    return saved;
}

std::unique_ptr<User> User::Load() {
    std::unique_ptr<User> active = DataFile::Load<User>(className);
    // A profile left unread leads to profile creation, whose Next would replace statistics
    // and an inventory that may be whole: they are not saved over either.
    if (!active && DataFile::IsHeld(className)) {
        for (std::string_view other : {UserStats::className, UserInventory::className}) {
            DataFile::Hold(DataFile::GetPath(other), "the profile beside it could not be read");
        }
    }
    Log(className, "load");
    return active;
}

std::unique_ptr<User> User::Create(std::string playerName, std::string region,
                                   std::int32_t startCoin, std::int32_t startLevel) {
    auto user = std::make_unique<User>();
    user->id = Device::uniqueIdentifier();
    user->name = std::move(playerName);
    user->serverRegion = std::move(region);
    user->firstGame = true;
    user->coin = startCoin;
    user->level = startLevel;
    user->levelPoints = 0;
    Log(className, "create");
    return user;
}

ServerRegion User::GetServerRegion() const {
    if (!serverRegion) {
        return ServerRegion::None;
    }
    // Starts past "none", which ends in the same None as an unknown code. Case matters: "eu" gives
    // EU, while "EU" gives None.
    for (std::size_t i = 1; i < kRegionCodes.size(); ++i) {
        if (*serverRegion == kRegionCodes[i]) {
            return static_cast<ServerRegion>(i);
        }
    }
    return ServerRegion::None;
}

}  // namespace game
