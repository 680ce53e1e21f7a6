// The transform's state stream and its smoothing: what the owner writes, how another client
// extrapolates and closes in on it a fixed share a frame without overshooting, the motion every
// client measures, and the owner's transform left alone.
#include <gtest/gtest.h>

#include <string>

#include "../objects/ObjectsHarness.h"
#include "game/net/TransformView.h"

namespace game {
namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
using testing::Deref;

// The room of the harness with a service clock the test sets.
class ClockedRoom : public testing::RoomNetwork {
public:
    using RoomNetwork::RoomNetwork;
    double now = 0.0;
    double serverTime() const override { return now; }
};

class TransformViewTest : public ::testing::Test {
protected:
    // An object of actor `owner` with a view and the transform view, scale synchronised or not.
    TransformView& Make(std::int32_t owner, bool scale, const Vector3& at = {}) {
        const std::string text =
            R"({"name": "Moving", "components": [{"type": "NetworkView"}, {"type": "TransformView",
             "fields": {"m_SynchronizeScale": )" +
            std::string(scale ? "true" : "false") + "}}]}";
        _templates.push_back(h.db.ParseTemplate(text, "tests/moving.json"));
        EXPECT_TRUE(h.db.errors().empty());
        SceneObject& o = Deref(h.world.Instantiate(*_templates.back(), at, Quaternion::identity()));
        TransformView& v = Deref(o.GetComponent<TransformView>());
        net.SetOwnerOf(v, owner);
        h.Frame();
        return v;
    }
    // What `from` writes, read by `to` as sent at `sentAt` on the service's clock.
    static void Send(TransformView& from, TransformView& to, double sentAt) {
        StateStream out;
        from.OnNetworkState(out);
        StateStream in(out.values());
        in.SetServerTime(sentAt);
        to.OnNetworkState(in);
    }

    testing::ObjectsHarness h;
    ClockedRoom net{h.world};
    std::vector<std::unique_ptr<SceneObject>> _templates;
};

TEST_F(TransformViewTest, TheMotionSeenIsMeasuredAndAStillObjectReportsNone) {
    TransformView& v = Make(1, false);
    h.Frame();
    EXPECT_FLOAT_EQ(v.moveSpeed(), 0.0f);
    EXPECT_EQ(v.moveDirection(), Vector3::zero());
    const float dt = h.loop.fixedDeltaTime();
    for (int i = 0; i < 20; ++i) {
        v.transform().SetPosition(v.transform().position() + Vector3(0, 0, 30.0f * dt));
        h.Frame();
    }
    EXPECT_NEAR(v.moveSpeed(), 30.0f, 0.5f);
    EXPECT_LT(Vector3::Distance(v.moveDirection(), Vector3::forward()), 1e-4f);
}

TEST_F(TransformViewTest, AnotherClientClosesInAFixedShareAFrameWithoutOvershooting) {
    TransformView& owner = Make(1, false, {5, 0, 0});
    TransformView& shown = Make(2, false);
    ASSERT_TRUE(owner.isMine());
    ASSERT_FALSE(shown.isMine());
    owner.m_StoredPosition = {5, 0, 0};  // no movement since the last send
    Send(owner, shown, 0.0);
    EXPECT_FLOAT_EQ(shown.m_Distance, 5.0f);
    // Serialisation rate 10: half a unit a frame, ten frames to arrive, then it stays.
    for (int frame = 1; frame <= 12; ++frame) {
        h.Frame();
        const float x = shown.transform().position().x;
        EXPECT_NEAR(x, std::min(5.0f, 0.5f * static_cast<float>(frame)), 1e-4f) << frame;
    }
    EXPECT_LT(Vector3::Distance(owner.transform().position(), {5, 0, 0}), 1e-6f)
        << "the owner's transform is its own";
}

TEST_F(TransformViewTest, TheReceivedPositionIsCarriedOnOverTheDelay) {
    TransformView& owner = Make(1, false);
    TransformView& shown = Make(2, false);
    owner.transform().SetPosition({2, 0, 0});  // moved 2 since the last send
    net.now = 0.5;
    Send(owner, shown, 0.25);
    EXPECT_LT(Vector3::Distance(shown.m_Direction, {2, 0, 0}), 1e-5f);
    EXPECT_LT(Vector3::Distance(shown.m_NetworkPosition, {2.5f, 0, 0}), 1e-5f) << "2 + 2 x 0.25";
}

TEST_F(TransformViewTest, TheScaleTravelsOnlyWhenBothSidesSynchroniseIt) {
    for (const bool scale : {false, true}) {
        SCOPED_TRACE(scale ? "scale on" : "scale off");
        TransformView& owner = Make(1, scale);
        TransformView& shown = Make(2, scale);
        owner.transform().SetRotation(Quaternion::Euler(0, 90, 0));
        owner.transform().SetLocalScale({300, 1, 300});
        StateStream out;
        owner.OnNetworkState(out);
        EXPECT_EQ(out.values().size(), scale ? 4u : 3u) << "position, movement, rotation[, scale]";
        StateStream in(out.values());
        shown.OnNetworkState(in);
        EXPECT_NEAR(shown.m_Angle, 90.0f, 0.01f);
        EXPECT_FLOAT_EQ(shown.m_NetworkScale.x, scale ? 300.0f : 1.0f);
        for (int frame = 0; frame < 10; ++frame) {
            h.Frame();
        }
        EXPECT_NEAR(shown.transform().localScale().x, scale ? 300.0f : 1.0f, 0.01f);
        EXPECT_NEAR(Quaternion::Angle(shown.transform().rotation(), owner.transform().rotation()),
                    0.0f, 0.05f);
    }
}

}  // namespace
}  // namespace game
