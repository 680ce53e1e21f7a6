// The seam with no server: one player in a room of its own. The local player (actor 1, user
// id "u-1") is the master; commands run here at once (to All and to the master: here; to a
// player: here when it is us, dropped otherwise); objects are created here from the world's
// asset database; ownership requests are granted at once; state streams are not sent, since
// nobody is there to read them.
#pragma once

#include <string>
#include <vector>

#include "game/net/Network.h"

namespace game {

class OfflineNetwork final : public Network {
public:
    static constexpr std::int32_t kLocalActor = 1;

    explicit OfflineNetwork(engine::World& world);

    bool isOffline() const override { return true; }
    bool isConnected() const override { return false; }
    bool inRoom() const override { return true; }
    const RoomPlayer& localPlayer() const override { return _players.front(); }
    std::int32_t masterActor() const override { return kLocalActor; }
    std::span<const RoomPlayer> players() const override { return _players; }
    int serializationRate() const override { return 10; }
    double serverTime() const override;
    int roundTripTime() const override { return 0; }
    bool CloseRoom() override;
    bool LeaveRoom() override;
    void LoadLevel(const std::string& scene) override;

    NetworkView* Instantiate(std::string_view path, const engine::Vector3& position,
                             const engine::Quaternion& rotation,
                             engine::InstanceData data = {}) override;
    NetworkView* InstantiateRoomObject(std::string_view path, const engine::Vector3& position,
                                       const engine::Quaternion& rotation,
                                       engine::InstanceData data = {}) override;
    void Destroy(NetworkView& view) override;

    void SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                     NetValues args) override;

    void RequestOwnership(NetworkView& view) override;
    void TransferOwnership(NetworkView& view, std::int32_t actorNumber) override;

private:
    std::vector<RoomPlayer> _players;
};

}  // namespace game
