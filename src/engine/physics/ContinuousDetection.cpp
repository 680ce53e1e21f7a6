// Continuous detection: leaving Bullet's swept test on only for the fast bodies that may meet
// something this step.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

namespace {

struct AnyInBox : btBroadphaseAabbCallback {
    AnyInBox(const btCollisionObject* s, LayerMask m) : self(s), mask(m) {}
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object != self && Accepts(object, mask) &&
            ColliderOf(object)->shape() != ColliderShape::Heightfield) {
            found = true;
            return false;
        }
        return true;
    }
    const btCollisionObject* self;
    LayerMask mask;
    bool found = false;
};

}  // namespace

// Bullet's continuous detection sweeps a body against every triangle of a terrain under its
// whole path; most fast bodies meet nothing in a step. A cheap conservative look ahead (the
// terrain below the path, and any collider whose bounds meet the swept box) leaves the sweep
// on only for the bodies that may hit something this step.
void PhysicsWorld::PrepareContinuous(float dt) {
    for (const auto& c : _backend->colliders) {
        RigidBody* body = c->_body.get();
        if (body == nullptr || !body->_continuous || body->_kinematic || !c->_impl->inWorld) {
            continue;
        }
        auto& rb = static_cast<btRigidBody&>(*c->_impl->object);
        const float threshold = body->_ccdThreshold;
        const btVector3 motion = rb.getLinearVelocity() * dt + rb.getGravity() * dt * dt;
        if (motion.length() <= threshold) {
            continue;  // too slow for the sweep anyway
        }
        btVector3 mn;
        btVector3 mx;
        c->_impl->shape->getAabb(rb.getWorldTransform(), mn, mx);
        btVector3 sweptMin = mn;
        btVector3 sweptMax = mx;
        sweptMin.setMin(mn + motion);
        sweptMax.setMax(mx + motion);
        const LayerMask mask = _config.matrix.mask(c->_layer);
        bool ahead = false;
        const float below = (mx.y() - mn.y()) * 0.5f;
        const Vector3 center = FromBt((mn + mx) * 0.5f) - Vector3(0, below, 0);
        for (Collider* terrain : _backend->terrains) {
            float fraction = 0.0f;
            Vector3 normal;
            if (terrain->enabled() && (LayerBit(terrain->layer()) & mask) != 0 &&
                CastTerrain(*terrain, center, center + FromBt(motion) * 1.5f, fraction, normal)) {
                ahead = true;
                break;
            }
        }
        if (!ahead) {
            AnyInBox box(&rb, mask);
            _backend->broadphase->aabbTest(sweptMin, sweptMax, box);
            ahead = box.found;
        }
        rb.setCcdMotionThreshold(ahead ? threshold : 0.0f);
    }
}

}  // namespace engine
