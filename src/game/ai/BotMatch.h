// A whole match of bots only, run headless as fast as the machine allows, and its record.
//
// The local player's seat is left empty, so its pad takes a bot like every pad no human took.
// The game's random generator is seeded first, so one seed always plays the same match; the
// match ends by its own rules, the record is written as one JSON object and the run is asked
// to stop. The bot roster reads `botLimit()` to cap the helicopters.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/frame/Frame.h"
#include "game/objects/CombatTally.h"

namespace engine {
class World;
}

namespace game {

struct BotMatchOptions {
    std::string map;
    std::string mode;  // as given: solo, team, training
    std::uint64_t seed = 0;
    int bots = -1;  // helicopters at most; < 0: every free pad and bot point
    // The bot in the local player's seat (the first pad) aims as on this difficulty (empty:
    // as every other bot).
    std::string seatDifficulty;
    std::string reportPath;
    // Seconds of game time after which a match that has not ended is given up.
    float maxSeconds = 3600.0f;
};

class BotMatch : public engine::FrameSystem, public CombatTally {
public:
    // Seeds the game's random draws and joins `world` (world.Get<BotMatch>()); `quit` ends the
    // run once the record is written or the match cannot be played.
    BotMatch(engine::World& world, BotMatchOptions options, std::function<void()> quit);
    ~BotMatch() override;
    BotMatch(const BotMatch&) = delete;
    BotMatch& operator=(const BotMatch&) = delete;

    int botLimit() const { return _options.bots; }
    const BotMatchOptions& options() const { return _options; }
    // The record was written.
    bool ok() const { return _ok; }
    bool finished() const { return _finished; }

    // The record of the match as it stands (the JSON object of the report).
    std::string Report() const;

    void EndFrame() override;
    void OnDamage(const Character* dealer, const Character& victim, float damage) override;

private:
    void Finish(bool ok);
    // Gives the seat's bot its own aim once it is there.
    void SetUpSeat();

    engine::World& _world;
    BotMatchOptions _options;
    std::function<void()> _quit;
    std::chrono::steady_clock::time_point _wallStart;
    // By player id: ordered, so that the record never depends on addresses.
    std::map<std::string, float> _dealt;
    std::map<std::string, float> _taken;
    bool _finished = false;
    bool _ok = false;
    bool _seatSet = false;
    std::string _seatId;  // the seat bot's player id, once known
};

}  // namespace game
