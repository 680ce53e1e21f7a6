/*
 * Keeps the current match's teams and each team's members, and answers who is ahead. AddObject and
 * RemoveObject sort members into `players` or `objects` by the match's player test; the counts and
 * the ranking then read those lists, skipping members that no longer exist. All static lookups go
 * through teams(), so they follow whichever match is current.
 */
#include "game/objects/Team.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/Scene.h"
#include "game/core/Match.h"
#include "game/objects/Character.h"
#include "game/objects/MatchRules.h"

namespace game {

namespace {

// This class's lists in the world's match.
struct TeamLists {
    std::vector<std::shared_ptr<Team>> teams;
};

}  // namespace

std::vector<std::shared_ptr<Team>>& Team::teams() {
    // Returns the match's own list, so a change through this reference is seen by every later
    // lookup.
    return Match::Current().Part<TeamLists>().teams;
}

void Team::DescribeFields(engine::FieldTable& t) {
    t.Add("id", &Team::id);
    t.Add("name", &Team::name);
    t.Add("color", &Team::color);
    t.Add("colorObj", &Team::colorObj);
}

Team* Team::myTeam() {
    const Character* local = Character::active;
    return local != nullptr ? local->team() : nullptr;
}

Team* Team::rivalTeam() {
    assert(!teams().empty() && "the match settings give the teams the HUD asks for");
    if (teams().empty()) {
        return nullptr;
    }
    // With teams A and B, a local player in A gets B and one in B gets A. Without a local team the
    // answer is A.
    if (teams()[0].get() == myTeam()) {
        assert(teams().size() > 1);
        return teams().size() > 1 ? teams()[1].get() : nullptr;
    }
    return teams()[0].get();
}

bool Team::isMyTeamWinning() {
    const Team* own = myTeam();
    // Counting the teams first keeps rivalTeam from asserting when there is no pair to compare.
    if (own == nullptr || teams().size() < 2) {
        return false;
    }
    const Team* rival = rivalTeam();
    return rival != nullptr && rival->GetAliveObjectCount() < own->GetAliveObjectCount();
}

void Team::Add(std::shared_ptr<Team> team) {
    // Null is dropped here because Find dereferences each entry unchecked.
    if (team != nullptr) {
        teams().push_back(std::move(team));
    }
}

void Team::Remove(const Team* team) {
    auto it = std::find_if(teams().begin(), teams().end(),
                           [&](const auto& t) { return t.get() == team; });
    if (it != teams().end()) {
        teams().erase(it);
    }
}

std::shared_ptr<Team> Team::Find(std::int32_t id) {
    for (const auto& t : teams()) {
        if (t->id == id) {
            return t;
        }
    }
    return nullptr;
}

void Team::AddObject(BaseObject& obj) {
    // RemoveObject repeats this test to choose its list, so an object's type and the world's rules
    // must give the same answer both times.
    if (MatchRules::IsPlayerIn(obj.world(), obj.type)) {
        // The player types are character types.
        auto* c = dynamic_cast<Character*>(&obj);
        assert(c != nullptr);
        if (c != nullptr) {
            players.emplace_back(c);
        }
    } else {
        objects.emplace_back(&obj);
    }
}

void Team::RemoveObject(const BaseObject& obj) {
    auto erase = [&](auto& list) {
        // Only the first match is erased, so an object should be added once.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const auto& r) { return r.handle() == obj.handle(); });
        if (it != list.end()) {
            list.erase(it);
        }
    };
    if (MatchRules::IsPlayerIn(obj.world(), obj.type)) {
        erase(players);
    } else {
        erase(objects);
    }
}

int Team::GetAlivePlayerCount() const {
    return static_cast<int>(std::count_if(players.begin(), players.end(), [](const auto& r) {
        const Character* c = r.get();
        return c != nullptr && c->isAlive();
    }));
}

int Team::GetAliveObjectCount() const {
    return static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const auto& r) {
        const BaseObject* o = r.get();
        return o != nullptr && o->isAlive();
    }));
}

std::vector<PlayerStats*> Team::GetPlayersStats() const {
    std::vector<PlayerStats*> out;
    for (const auto& r : players) {
        if (Character* c = r.get()) {
            out.push_back(&c->stats);
        }
    }
    // Sorting moves the pointers, not the characters' records. Full ties come out in no fixed
    // order.
    std::sort(out.begin(), out.end(),
              [](const PlayerStats* a, const PlayerStats* b) { return a->CompareTo(*b) < 0; });
    return out;
}

}  // namespace game
