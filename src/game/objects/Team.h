// A side of a match: its number, name and HUD colour, and its members (player characters for
// the ranking, other objects such as buildings for the team match's end). The match's teams
// are settings records; the lifecycle registers shared copies in `teams` when it wakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/math/Math.h"
#include "engine/scene/Scene.h"

namespace engine {
class World;
}

namespace game {

class BaseObject;
class Character;
class PlayerStats;

class Team {
public:
    // The match's teams in registration order. Shared: an object keeps its team alive even
    // when the list is replaced under it.
    static std::vector<std::shared_ptr<Team>>& teams();  // this world's match's

    std::int32_t id = 0;
    std::string name;
    engine::Color color = engine::Color::white();
    engine::Color colorObj = engine::Color::white();
    // Members, by handle: a destroyed member reads as missing and is skipped.
    std::vector<engine::Ref<Character>> players;
    std::vector<engine::Ref<BaseObject>> objects;

    // The settings fields (the member lists are run-time state).
    static void DescribeFields(engine::FieldTable& t);

    // The local player's team; none when there is no local character or it has no team.
    static Team* myTeam();
    // The other side of a two-team match: element 1 when element 0 is myTeam, else element 0.
    // Needs the teams the match settings must provide (asserts otherwise).
    static Team* rivalTeam();
    // The team match's verdict for the local player: its team has more buildings and ground
    // units standing than the rival's. A tie, or no two teams to compare, is no win.
    static bool isMyTeamWinning();

    static void Add(std::shared_ptr<Team> team);
    static void Remove(const Team* team);
    static std::shared_ptr<Team> Find(std::int32_t id);

    // A player-type object (the match's player test) joins `players`, anything else `objects`.
    void AddObject(BaseObject& obj);
    void RemoveObject(const BaseObject& obj);
    int GetAlivePlayerCount() const;
    int GetAliveObjectCount() const;
    // The statistics of the live player characters, best first. The pointers are the
    // characters' own records: read them now, do not keep them.
    std::vector<PlayerStats*> GetPlayersStats() const;
};

}  // namespace game
