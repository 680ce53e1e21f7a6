// What a bot's shot deals, by target: the bot roster's rates on battle maps, the current
// level's bot damage in HeliRun. The floor that owns them sets one on the world
// (world.Set<BotDamageRates>(...)); without one a bot's shot deals nothing.
#pragma once

namespace game {

class BaseObject;

class BotDamageRates {
public:
    virtual ~BotDamageRates() = default;
    virtual float GetDamageRate(const BaseObject& target) const = 0;
};

}  // namespace game
