/*
 * Runs a HeliRun match from the player's progress and kills. Every frame it reads the match's
 * events into kills and score and feeds the automatic flight input; about once a second it adds
 * the distance flown and may raise the level. A death saves the score and leads to a delayed
 * respawn or the death menu. It also publishes itself to the world as the HudRun from Awake until
 * OnDestroy, so the counters can be read through runState.
 */
#include "game/world/LevelManager.h"

#include <spdlog/spdlog.h>

#include <string>

#include "engine/scene/Scene.h"
#include "game/aircraft/BaseAircraft.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/core/VectorXZ.h"
#include "game/data/Profile.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"
#include "game/objects/Character.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Targets.h"
#include "game/world/BoardPoster.h"
#include "game/world/NetworkGame.h"
#include "game/world/Platform.h"

namespace game {

void LevelData::DescribeFields(engine::FieldTable& t) {
    t.Add("maxLevel", &LevelData::maxLevel, engine::FieldRange::NotNegative());
    t.Add("length", &LevelData::length, engine::FieldRange::NotNegative());
    t.Add("botHealth", &LevelData::botHealth);
    t.Add("botArmor", &LevelData::botArmor);
    t.Add("botDamage", &LevelData::botDamage);
    t.Add("characterSpeed", &LevelData::characterSpeed);
}

void LevelManager::DescribeFields(engine::FieldTable& t) {
    t.Add("maxLevel", &LevelManager::maxLevel, engine::FieldRange::NotNegative());
    t.Add("maxHearts", &LevelManager::maxHearts, engine::FieldRange::NotNegative());
    t.Add("pointsBlock", &LevelManager::pointsBlock);
    t.Add("pointsAntiAircraft", &LevelManager::pointsAntiAircraft);
    t.Add("pointsAircraft", &LevelManager::pointsAircraft);
    t.Add("levels", &LevelManager::levels);
}

// Rows must be in ascending order of maxLevel, as the first match wins. With rows for 2 and 5,
// levels 0 to 2 take the first, 3 to 5 the second, and level 9 falls back to the second as well.
LevelData LevelManager::GetLevelData(int forLevel) const {
    for (const LevelData& row : levels) {
        if (row.maxLevel >= forLevel) {
            return row;
        }
    }
    return levels.empty() ? LevelData{} : levels.back();
}

void LevelManager::Awake() {
    active.Set(this);
    hearts = maxHearts;
    if (levels.empty()) {
        spdlog::warn("{}: the level table is empty; the run keeps level 0 and its speed",
                     object().name());
    }
    levelData = GetLevelData(0);
    const Profile* profile = Profile::Of(*this);
    const UserStats* stats = profile != nullptr ? profile->stats.get() : nullptr;
    // The best score before this run, which SaveStats compares against; 0 when there is no profile
    // or no high score yet.
    oldScore = stats != nullptr && stats->highScore ? stats->highScore->score : 0;
    if (engine::World* w = world()) {
        w->Set<HudRun>(this);
    }
    // Starts at the end of the event list, so whatever was reported before this run woke is not
    // counted.
    _events = MatchEvents::Of(object()).end();
}

void LevelManager::OnDestroy() {
    active.Clear(this);
    // Withdraws only its own registration, so a run that has since taken the slot stays published.
    if (engine::World* w = world(); w != nullptr && w->Get<HudRun>() == this) {
        w->Set<HudRun>(nullptr);
    }
}

HudRunState LevelManager::runState() const {
    HudRunState s;
    s.level = level;
    s.maxLevel = maxLevel;
    s.kills = kills;
    s.score = score;
    s.hearts = hearts;
    s.maxHearts = maxHearts;
    // 250 flown of a length of 1000 gives 25; a row without a length gives 0 instead of dividing
    // by it.
    s.levelPercent = levelData.length > 0.0f ? traveledDistance * 100.0f / levelData.length : 0.0f;
    return s;
}

void LevelManager::ReadEvents() {
    MatchEvents::Of(object()).Read(_events, [this](const MatchEvent& e) {
        if (e.kind != MatchEventKind::EnemyDestroyed) {
            return;
        }
        // While the victim still exists its class decides the score, and the return keeps the same
        // event from being counted a second time below.
        if (const auto* victim = dynamic_cast<const BaseObject*>(e.subject.get())) {
            OnEnemyDestroyed(*victim);
            return;
        }
        // Gone already (destroyed at the end of the frame it died in): scored by its type.
        kills += e.flag ? 1 : 0;
        switch (static_cast<ObjectType>(e.number)) {
            case ObjectType::Heli:
                score += e.flag ? pointsAircraft : 0;
                break;
            case ObjectType::AntiAircraft:
                score += pointsAntiAircraft;
                break;
            case ObjectType::Block:
                score += pointsBlock;
                break;
            default:
                break;
        }
    });
}

void LevelManager::Update() {
    // Comes before the early returns, so kills are counted even while the UI is not ready or after
    // the game is completed.
    ReadEvents();
    if (!Game::isUIReady()) {
        return;
    }
    const NetworkGame* match = NetworkGame::active;
    if (match != nullptr && match->isGameCompleted) {
        // Centres both sticks, replacing the forward input set in earlier frames.
        Move(0.0f, 0.0f);
        return;
    }
    if (_timer.IsFull(1.0f)) {
        if (const Character* me = Character::active) {
            Tick(me->transform().position(), me->isAlive());
        }
    }
    Move(0.0f, 1.0f);
}

void LevelManager::Tick(const engine::Vector3& position, bool alive) {
    // A dead player's tick clears the flag, so the first living tick after it only stores the
    // position and distance resumes with the next one.
    if (!alive || !_hasLastPosition) {
        _lastPosition = position;
        _hasLastPosition = alive;
    } else {
        // Measured on the ground plane, so climbing and descending add nothing.
        traveledDistance += VectorXZ::Distance(position, _lastPosition);
        _lastPosition = position;
    }
    // Set again on each tick, so a new level's speed takes hold by the next one. A row with speed
    // 0 leaves the helicopter's own top speed alone.
    if (Character* me = Character::active; me != nullptr && levelData.characterSpeed > 0.0f) {
        me->sch.maxSpeed = levelData.characterSpeed;
    }
    // An empty table has no length to finish: the run stays on its level.
    if (levels.empty() || traveledDistance <= levelData.length) {
        return;
    }
    // Distance beyond the length is dropped and a tick raises at most one level: with a length of
    // 1000, going from 990 to 1020 starts the next level at 0.
    traveledDistance = 0.0f;
    level += 1;
    levelData = GetLevelData(level);
    spdlog::info("HeliRun level {}", level);
    MatchEvents::Of(object()).Add({.kind = MatchEventKind::Message,
                                   .text = "Level " + std::to_string(level),
                                   .color = engine::Color::black()});
}

bool LevelManager::RouteInView() const {
    const PlatformCreator* creator = PlatformCreator::active;
    const Platform* piece = creator != nullptr ? creator->activePlatform.get() : nullptr;
    const engine::SceneObject* exit = piece != nullptr ? piece->p2.get() : nullptr;
    return exit != nullptr &&
           CameraController::InViewArea(exit->transform().position(), kRouteViewDistance);
}

void LevelManager::Move(float horizontal, float vertical) {
    if (auto speed = InputManager::GetKey(Key::Speed)) {
        // Flies at full speed only while the exit of the active platform is in view; with no
        // platform or exit it slows to a quarter.
        speed->SetAxis(RouteInView() ? kFullSpeed : kSlowSpeed);
    }
    if (auto h = InputManager::GetKey(Key::Horizontal)) {
        h->SetAxis(horizontal);
    }
    if (auto v = InputManager::GetKey(Key::Vertical)) {
        v->SetAxis(vertical);
    }
}

// Kills and points are judged separately, so one object can give both. For points the first
// matching class wins, and anything else scores nothing.
void LevelManager::OnEnemyDestroyed(const BaseObject& enemy) {
    if (dynamic_cast<const Character*>(&enemy) != nullptr) {
        kills += 1;
    }
    if (dynamic_cast<const BaseAircraft*>(&enemy) != nullptr) {
        score += pointsAircraft;
    } else if (dynamic_cast<const AntiAircraft*>(&enemy) != nullptr) {
        score += pointsAntiAircraft;
    } else if (dynamic_cast<const Block*>(&enemy) != nullptr) {
        score += pointsBlock;
    }
}

void LevelManager::SaveStats() {
    Profile* profile = Profile::Of(*this);
    // A score equal to the old best still goes to the profile. When the profile refuses it,
    // nothing reaches the leaderboard.
    if (profile == nullptr || score < oldScore ||
        !profile->SetHighScore(HighScoreData{level, kills, score})) {
        return;
    }
    if (engine::World* w = world()) {
        if (BoardPoster* board = w->Get<BoardPoster>()) {
            board->PostScore(GameMode::HeliRun, score);
        }
    }
}

void LevelManager::OnPlayerDead() {
    // A kill in the same frame as the death counts toward the score saved now.
    ReadEvents();
    hearts -= 1;
    // Saved at each death, not just the last, so a run abandoned later keeps what it had reached
    // by then.
    SaveStats();
    spdlog::info("HeliRun heart lost: {} left (level {} kills {} score {})", hearts, level, kills,
                 score);
    // With 3 hearts the first two deaths lead to a respawn and the third to the menu.
    if (hearts > 0) {
        Invoke("Respawn", kRespawnDelay, [this] { RespawnPlayer(); });
        return;
    }
    spdlog::info("HeliRun over: level {} kills {} score {} distance {:.0f}", level, kills, score,
                 traveledDistance);
    // The HUD shows its death menu; its Continue comes back as OnGameContinue.
    Invoke("ShowDeadMenu", kDeadMenuDelay, [this] {
        MatchEvents::Of(object()).Add(
            {.kind = MatchEventKind::RunOver, .subject = engine::Ref<engine::Component>(this)});
    });
}

void LevelManager::OnGameContinue() {
    // Level, distance, kills and score are left as they are, so the run carries on from where it
    // ended.
    hearts = maxHearts;
    RespawnPlayer();
}

void LevelManager::RespawnPlayer() {
    // The helicopter may already be alive again when a delayed call arrives, and must not be
    // respawned twice.
    if (Character* me = Character::active; me != nullptr && !me->isAlive()) {
        me->Respawn();
    }
    _hasLastPosition = false;
}

}  // namespace game
