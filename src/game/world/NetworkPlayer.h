// The per-client command object of an online match (template "Network/NetworkPlayer"): each
// client creates one of its own when its match starts, and a copy lives on every client. The
// match's remote commands travel through it: the client's request for its helicopter, sent to
// the master, and the master's countdown, clock, start and end, sent to everyone.
//
// Every command checks its sender as the service stamped it: a helicopter is made only for the
// object's own owner, and the lifecycle commands are taken only from the room's master. Anyone
// else's are dropped and logged.
#pragma once

#include <string>

#include "engine/scene/Scene.h"
#include "engine/tasks/Tasks.h"
#include "game/net/NetworkView.h"

namespace game {

class NetworkPlayer : public NetworkBehaviour {
public:
    // This client's own command object; copies of other clients' never become it.
    static inline engine::Active<NetworkPlayer> active;
    // Seconds between requests for the helicopter until it is there.
    static constexpr float kRetrySeconds = 5.0f;

    static void DescribeCommands(CommandTable& t);

    // Asks the master for this client's helicopter, again every kRetrySeconds until it exists.
    void CreateMyHeli();
    // Sends a lifecycle command to every client, this one included.
    void SendToAll(std::string_view command, NetValues args);
    // Requests sent so far (tests).
    int requestsSent() const { return _requests; }

    void CmdCreateHeli(const CommandInfo& info, std::string heliName, std::int32_t heliSkinId);
    void CmdStartTime(const CommandInfo& info, bool isCountdown, std::int32_t remainingTime);
    void CmdGameTime(const CommandInfo& info, std::int32_t remainingTime);
    void CmdStartGame(const CommandInfo& info);
    void CmdEndGame(const CommandInfo& info);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Task RetryCreateMyHeli();
    // The sender is the room's master; logs and refuses anyone else.
    bool FromMaster(const CommandInfo& info, std::string_view command) const;

    int _requests = 0;
};

}  // namespace game
