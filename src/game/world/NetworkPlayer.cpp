/*
 * Asks the room's master for this client's helicopter and hands the master's match commands to the
 * running NetworkGame. Start sets off a retrying task that sends CmdCreateHeli; on the master that
 * handler checks the request, picks a spawn point and instantiates the room object, and the task
 * ends once Character::active is set here. The other four commands pass FromMaster first and then
 * change NetworkGame::active, or do nothing when there is no match object. Awake has to set active
 * before Start reads it.
 */
#include "game/world/NetworkPlayer.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/scene/Scene.h"
#include "game/core/Game.h"
#include "game/net/Network.h"
#include "game/objects/Character.h"
#include "game/world/NetworkGame.h"
#include "game/world/PlayerSpawner.h"

namespace game {

// The strings are the names commands travel under, so each must stay equal to the one its sender
// uses, such as "CmdCreateHeli" in RetryCreateMyHeli.
void NetworkPlayer::DescribeCommands(CommandTable& t) {
    t.Add("CmdCreateHeli", &NetworkPlayer::CmdCreateHeli);
    t.Add("CmdStartTime", &NetworkPlayer::CmdStartTime);
    t.Add("CmdGameTime", &NetworkPlayer::CmdGameTime);
    t.Add("CmdStartGame", &NetworkPlayer::CmdStartGame);
    t.Add("CmdEndGame", &NetworkPlayer::CmdEndGame);
}

void NetworkPlayer::Awake() {
    // The first object owned by this client takes the slot; a second one leaves it alone, and its
    // Start then asks for nothing.
    if (active == nullptr && isMine()) {
        active.Set(this);
    }
}

void NetworkPlayer::Start() {
    if (active == this) {
        CreateMyHeli();
    }
}

void NetworkPlayer::OnDestroy() {
    active.Clear(this);
}

void NetworkPlayer::CreateMyHeli() {
    if (Character::active != nullptr) {
        return;
    }
    StartTask(RetryCreateMyHeli(), "CreateMyHeli");
}

// The first request goes out at once and the check repeats after each wait, so a request that was
// lost or refused is sent again. A helicopter that appears after 7 s ends the loop at the 10 s
// wake-up, with two requests counted.
engine::Task NetworkPlayer::RetryCreateMyHeli() {
    while (Character::active == nullptr) {
        ++_requests;
        Send("CmdCreateHeli", CommandTarget::MasterClient(), Game::heliName(),
             std::int32_t{Game::heliSkinId()});
        co_await engine::Seconds(kRetrySeconds);
    }
}

void NetworkPlayer::SendToAll(std::string_view command, NetValues args) {
    SendValues(command, CommandTarget::All(), std::move(args));
}

bool NetworkPlayer::FromMaster(const CommandInfo& info, std::string_view command) const {
    const engine::World* w = const_cast<NetworkPlayer*>(this)->world();
    // Without a world there is no master to compare the sender with, so the command is refused.
    if (w == nullptr) {
        return false;
    }
    const std::int32_t master = Network::Of(*const_cast<engine::World*>(w)).masterActor();
    if (info.sender.actorNumber != master) {
        spdlog::warn("{} from player {} ({}) dropped: only the master ({}) runs the match", command,
                     info.sender.actorNumber, info.sender.userId, master);
        return false;
    }
    return true;
}

void NetworkPlayer::CmdCreateHeli(const CommandInfo& info, std::string heliName,
                                  std::int32_t heliSkinId) {
    engine::World* w = world();
    const NetworkView* view = networkView();
    if (w == nullptr || view == nullptr) {
        return;
    }
    Network& net = Network::Of(*w);
    if (!net.isMaster()) {
        return;  // only the master makes helicopters
    }
    if (info.sender.actorNumber != view->ownerActor()) {
        spdlog::warn("CmdCreateHeli from player {} ({}) dropped: view {} belongs to player {}",
                     info.sender.actorNumber, info.sender.userId, view->viewId(),
                     view->ownerActor());
        return;
    }
    // The user id and nickname come from the room's record of the owner, not from the request,
    // which supplies just the aircraft and the skin.
    const RoomPlayer* owner = net.FindPlayer(view->ownerActor());
    if (owner == nullptr) {
        return;
    }
    if (Character::FindByPlayerId(owner->userId) != nullptr) {
        return;  // a repeated request: the helicopter is there
    }
    // The name becomes part of a template path, so a slash or ".." is refused because it could
    // lead out of the "Characters/" folder; a plain name such as "scout" gives "Characters/scout".
    if (heliName.empty() || heliName.find('/') != std::string::npos ||
        heliName.find("..") != std::string::npos) {
        spdlog::warn("CmdCreateHeli from player {} ({}) dropped: \"{}\" names no aircraft",
                     info.sender.actorNumber, info.sender.userId, heliName);
        return;
    }
    PlayerSpawner* spawner = PlayerSpawner::ScanAndFind(1.0f);
    // With no spawner found the helicopter is still made, at the origin with no rotation, spawner
    // id 0 and team 0.
    const int spawnerId = spawner != nullptr ? spawner->id : 0;
    const int teamId = spawner != nullptr ? spawner->groupId : 0;
    const engine::Vector3 at =
        spawner != nullptr ? spawner->transform().position() : engine::Vector3::zero();
    const engine::Quaternion rotation =
        spawner != nullptr ? spawner->transform().rotation() : engine::Quaternion::identity();
    engine::InstanceData data =
        Character::CreateData(true, owner->userId, owner->nickName, heliSkinId, spawnerId, teamId);
    NetworkView* made =
        net.InstantiateRoomObject("Characters/" + heliName, at, rotation, std::move(data));
    if (made == nullptr) {
        spdlog::warn("CmdCreateHeli from player {}: no helicopter {}", info.sender.actorNumber,
                     heliName);
        return;
    }
    // At once, so that a second request in this frame finds it.
    if (auto* c = made->GetComponent<Character>()) {
        c->playerId = owner->userId;
    }
}

void NetworkPlayer::CmdStartTime(const CommandInfo& info, bool isCountdown,
                                 std::int32_t remainingTime) {
    if (!FromMaster(info, "CmdStartTime")) {
        return;
    }
    // With no match object on this client the values are dropped, not kept for a later one.
    if (NetworkGame* game = NetworkGame::active) {
        game->isCountdown = isCountdown;
        game->remainingTime = remainingTime;
    }
}

void NetworkPlayer::CmdGameTime(const CommandInfo& info, std::int32_t remainingTime) {
    if (!FromMaster(info, "CmdGameTime")) {
        return;
    }
    if (NetworkGame* game = NetworkGame::active) {
        game->remainingGameTime = remainingTime;
    }
}

void NetworkPlayer::CmdStartGame(const CommandInfo& info) {
    if (!FromMaster(info, "CmdStartGame")) {
        return;
    }
    if (NetworkGame* game = NetworkGame::active) {
        game->OnStartGame();
    }
}

void NetworkPlayer::CmdEndGame(const CommandInfo& info) {
    if (!FromMaster(info, "CmdEndGame")) {
        return;
    }
    if (NetworkGame* game = NetworkGame::active) {
        game->OnEndGame();
    }
}

}  // namespace game
