/*
 * Sends the owner's transform, and on the other clients turns each received state into a target. A
 * receive stores the target with the gap to it at that moment; Update then calls Smooth, which
 * derives its step size from that stored gap. Values travel in the order position, direction,
 * rotation, scale, and a switched-off part is left out altogether, so the synchronize flags must
 * agree on both ends.
 */
#include "game/net/TransformView.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/net/Network.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

void TransformView::DescribeFields(engine::FieldTable& t) {
    t.Add("m_SynchronizePosition", &TransformView::m_SynchronizePosition);
    t.Add("m_SynchronizeRotation", &TransformView::m_SynchronizeRotation);
    t.Add("m_SynchronizeScale", &TransformView::m_SynchronizeScale);
}

void TransformView::Awake() {
    _lastPosition = transform().position();
    m_StoredPosition = _lastPosition;
    // Until a state arrives this origin is no real destination: m_Distance is still 0, so Smooth
    // takes steps of length 0 toward it.
    m_NetworkPosition = Vector3::zero();
    m_NetworkRotation = Quaternion::identity();
    m_NetworkScale = transform().localScale();
}

void TransformView::Update() {
    // On a receiver this is measured before Smooth runs, so a smoothing step shows up in the next
    // frame's speed and direction.
    const Vector3 p = transform().position();
    const Vector3 moved = p - _lastPosition;
    const float distance = moved.magnitude();
    const float dt = engine::Clock::smoothDeltaTime();
    _moveDirection = distance > 0.0f ? moved / distance : Vector3::zero();
    _moveSpeed = dt > 0.0f ? distance / dt : 0.0f;
    _lastPosition = p;
    if (isMine()) {
        return;
    }
    const Network* net = networkView() != nullptr ? networkView()->network() : nullptr;
    Smooth(net != nullptr ? net->serializationRate() : 0);
}

// The gaps were fixed on receipt, so the steps are equal: a gap of 2 at a rate of 10 moves 0.2 a
// frame and closes in 10 frames.
void TransformView::Smooth(int rate) {
    // Update passes 0 when there is no view or network, which must not reach the division.
    if (rate <= 0) {
        return;
    }
    // A fixed share of the gap per frame, whatever the frame time.
    const float share = 1.0f / static_cast<float>(rate);
    engine::Transform& t = transform();
    if (m_SynchronizePosition) {
        t.SetPosition(Vector3::MoveTowards(t.position(), m_NetworkPosition, m_Distance * share));
    }
    if (m_SynchronizeRotation) {
        t.SetRotation(Quaternion::RotateTowards(t.rotation(), m_NetworkRotation, m_Angle * share));
    }
    if (m_SynchronizeScale) {
        t.SetLocalScale(Vector3::MoveTowards(t.localScale(), m_NetworkScale, m_Scale * share));
    }
}

void TransformView::OnNetworkState(StateStream& stream) {
    engine::Transform& t = transform();
    if (stream.isWriting()) {
        if (m_SynchronizePosition) {
            const Vector3 p = t.position();
            m_Direction = p - m_StoredPosition;
            m_StoredPosition = p;
            stream.Write(p);
            stream.Write(m_Direction);
        }
        if (m_SynchronizeRotation) {
            stream.Write(t.rotation());
        }
        if (m_SynchronizeScale) {
            stream.Write(t.localScale());
        }
        return;
    }
    if (m_SynchronizePosition) {
        Vector3 position;
        Vector3 direction;
        // Both values are read before either is stored, so a failed read leaves the old position
        // target whole.
        if (!stream.Read(position) || !stream.Read(direction)) {
            return;
        }
        const Network* net = networkView() != nullptr ? networkView()->network() : nullptr;
        // Without a network the stream's own time is used, which makes the lag 0.
        const double now = net != nullptr ? net->serverTime() : stream.serverTime();
        const auto lag = static_cast<float>(std::fabs(now - stream.serverTime()));
        m_Direction = direction;
        m_NetworkPosition = position + direction * lag;
        m_Distance = Vector3::Distance(t.position(), m_NetworkPosition);
    }
    if (m_SynchronizeRotation) {
        Quaternion rotation;
        if (!stream.Read(rotation)) {
            return;
        }
        m_NetworkRotation = rotation;
        m_Angle = Quaternion::Angle(t.rotation(), m_NetworkRotation);
    }
    if (m_SynchronizeScale) {
        Vector3 scale;
        if (!stream.Read(scale)) {
            return;
        }
        m_NetworkScale = scale;
        m_Scale = Vector3::Distance(t.localScale(), m_NetworkScale);
    }
}

}  // namespace game
