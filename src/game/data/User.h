// The player profile: identity, region, coins and experience level (file "user").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/data/DataClass.h"
#include "game/data/StoredEnums.h"
#include "nrbf/Binding.h"

namespace game {

class User : public DataClass {
public:
    static constexpr std::string_view className = "user";
    static constexpr std::int32_t classVersion = 1;
    static const nrbf::ClassDescription<User> description;

    std::optional<std::string> id;            // the device identifier when the profile was created
    std::optional<std::string> name;          // also the nickname in online rooms
    std::optional<std::string> serverRegion;  // lower-case ServerRegion name
    bool firstGame = false;
    std::int32_t coin = 0;
    std::int32_t level = 0;
    std::int32_t levelPoints = 0;

    User() : DataClass(className, classVersion) {}

    // False when the file could not be written (logged by the file layer).
    bool Save() const;
    // The saved profile, or null when it is missing or unreadable.
    static std::unique_ptr<User> Load();
    static std::unique_ptr<User> Create(std::string playerName, std::string region,
                                        std::int32_t startCoin, std::int32_t startLevel);

    // The region whose code equals serverRegion exactly; None for anything else.
    ServerRegion GetServerRegion() const;

    bool operator==(const User&) const = default;
};

}  // namespace game
