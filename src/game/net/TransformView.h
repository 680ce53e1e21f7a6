// Keeps a networked object's position, rotation and (optionally) scale in step across clients.
// The owner writes its transform into the state stream; the others extrapolate the received
// position over the network delay and move the shown transform toward the received values a
// fixed share per frame. On every client it also measures how fast and where the object is
// seen to move.
#pragma once

#include "engine/math/Math.h"
#include "game/net/NetworkView.h"

namespace game {

class TransformView : public NetworkBehaviour {
public:
    // The distance, angle and scale gap to the target when the last state arrived.
    float m_Distance = 0.0f;
    float m_Angle = 0.0f;
    float m_Scale = 0.0f;
    engine::Vector3 m_Direction;  // owner: moved since the last send; others: as received
    engine::Vector3 m_NetworkPosition;
    engine::Vector3 m_StoredPosition;
    engine::Vector3 m_NetworkScale;
    engine::Quaternion m_NetworkRotation = engine::Quaternion::identity();
    bool m_SynchronizePosition = true;
    bool m_SynchronizeRotation = true;
    bool m_SynchronizeScale = false;

    static void DescribeFields(engine::FieldTable& t);

    // Seen in the last frame, on every client.
    float moveSpeed() const { return _moveSpeed; }
    engine::Vector3 moveDirection() const { return _moveDirection; }

    // One frame of the smoothing toward the target at `rate` sends a second (the others).
    void Smooth(int rate);

    void OnNetworkState(StateStream& stream) override;
    void Awake() override;
    void Update() override;

private:
    engine::Vector3 _lastPosition;
    float _moveSpeed = 0.0f;
    engine::Vector3 _moveDirection;
};

}  // namespace game
