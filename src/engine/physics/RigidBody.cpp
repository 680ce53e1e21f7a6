// Rigid bodies: mass, kinematic and gravity switches, continuous detection, velocities and
// forces on the btRigidBody behind a collider.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

// Only stores the settings. Nothing reaches the btRigidBody until Rebuild copies them over, so
// Rebuild has to run before the body behaves as described.
RigidBody::RigidBody(Collider& collider, const BodyDesc& desc)
    : _collider(&collider),
      _mass(desc.mass),
      _kinematic(desc.isKinematic),
      _useGravity(desc.useGravity),
      _continuous(desc.continuous) {}

namespace {

// The cast is unchecked: the collider's Bullet object must already be a btRigidBody when this is
// called.
btRigidBody& BtBody(const RigidBody& body) {
    return *static_cast<btRigidBody*>(PhysicsBackend::Of(body.collider()).object);
}

}  // namespace

// Applies the body's settings to its btRigidBody; the collider is out of the world meanwhile.
void RigidBody::Rebuild() {
    auto& impl = PhysicsBackend::Of(*_collider);
    btRigidBody& rb = BtBody(*this);
    if (_kinematic) {
        // Bullet marks a body of zero mass as static, so the flag change has to come after this
        // call to swap static for kinematic.
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                             ~btCollisionObject::CF_STATIC_OBJECT);
        // A kinematic body is kept awake for good, since its motion comes from outside the solver.
        rb.setActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        impl.shape->calculateLocalInertia(_mass, inertia);
        rb.setMassProps(_mass, inertia);
        rb.setCollisionFlags(rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
        // setActivationState would not replace DISABLE_DEACTIVATION, so a body coming back from
        // kinematic needs the forced call before it can sleep again.
        rb.forceActivationState(ACTIVE_TAG);
        rb.setDeactivationTime(0.0f);
    }
    // setMassProps sets the inertia in the body's own axes; the world-space tensor is derived from
    // it and the current rotation.
    rb.updateInertiaTensor();
    if (_detectCollisions) {
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
    } else {
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    if (_continuous && !_kinematic) {
        // The swept sphere is kept smaller than the shape so that it does not catch on things the
        // body merely rests against. A smallest half extent of 0.4 gives a threshold of 0.2 per
        // step and a sphere radius of 0.32. In the other branch, a zero threshold turns the sweep
        // off.
        const float r = SmallestHalfExtent(*impl.shape);
        _ccdThreshold = r * 0.5f;
        rb.setCcdMotionThreshold(_ccdThreshold);
        rb.setCcdSweptSphereRadius(r * 0.8f);
    } else {
        rb.setCcdMotionThreshold(0.0f);
        rb.setCcdSweptSphereRadius(0.0f);
    }
    const btVector3 g =
        _useGravity ? ToBt(_collider->world().config().gravity) : btVector3(0, 0, 0);
    // Bullet's addRigidBody gives a body the world's gravity unless this flag is set, so the zero
    // vector alone would be lost when the body is added again.
    rb.setFlags(_useGravity ? (rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                            : (rb.getFlags() | BT_DISABLE_WORLD_GRAVITY));
    rb.setGravity(g);
}

namespace {

// Runs f on a body with its collider taken out of the world, as Bullet wants for flag changes.
template <class F>
void Reconfigure(RigidBody& body, F&& f) {
    Collider& c = body.collider();
    // Read before any change, so a collider that was already out of the world stays out
    // afterwards.
    const bool attached = PhysicsBackend::Of(c).inWorld;
    if (attached) {
        c.SetEnabled(false);
    }
    f();
    if (attached) {
        c.SetEnabled(true);
    }
}

}  // namespace

void RigidBody::SetKinematic(bool kinematic) {
    if (kinematic != _kinematic) {
        Reconfigure(*this, [&] {
            _kinematic = kinematic;
            Rebuild();
        });
    }
}

void RigidBody::SetUseGravity(bool use) {
    if (use != _useGravity) {
        Reconfigure(*this, [&] {
            _useGravity = use;
            Rebuild();
        });
    }
}

void RigidBody::SetContinuous(bool continuous) {
    _continuous = continuous;
    Rebuild();
}

void RigidBody::SetDetectCollisions(bool detect) {
    if (detect != _detectCollisions) {
        Reconfigure(*this, [&] {
            _detectCollisions = detect;
            Rebuild();
        });
    }
}

// Zero, negative and non-finite masses are ignored. On a kinematic body the value is stored, but
// Rebuild keeps Bullet's mass at zero until the body turns dynamic.
void RigidBody::SetMass(float mass) {
    if (Finite(mass) && mass > 0.0f && mass != _mass) {
        Reconfigure(*this, [&] {
            _mass = mass;
            Rebuild();
        });
    }
}

Vector3 RigidBody::velocity() const {
    return FromBt(BtBody(*this).getLinearVelocity());
}

// Setting a velocity does not wake a sleeping body in Bullet, so activate has to go with it.
void RigidBody::SetVelocity(const Vector3& v) {
    if (Finite(v) && !_kinematic) {
        BtBody(*this).setLinearVelocity(ToBt(v));
        BtBody(*this).activate(true);
    }
}

Vector3 RigidBody::angularVelocity() const {
    return FromBt(BtBody(*this).getAngularVelocity());
}

void RigidBody::SetAngularVelocity(const Vector3& w) {
    if (Finite(w) && !_kinematic) {
        BtBody(*this).setAngularVelocity(ToBt(w));
        BtBody(*this).activate(true);
    }
}

// An impulse changes the velocity at once by force / mass: 10 on a mass of 2 adds 5. Any other
// mode is gathered as a force and integrated over the step. Both act through the centre of mass
// and add no spin.
void RigidBody::AddForce(const Vector3& force, ForceMode mode) {
    if (!Finite(force) || _kinematic) {
        return;
    }
    btRigidBody& rb = BtBody(*this);
    if (mode == ForceMode::Impulse) {
        rb.applyCentralImpulse(ToBt(force));
    } else {
        rb.applyCentralForce(ToBt(force));
    }
    rb.activate(true);
}

void RigidBody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (!Finite(torque) || _kinematic) {
        return;
    }
    btRigidBody& rb = BtBody(*this);
    if (mode == ForceMode::Impulse) {
        rb.applyTorqueImpulse(ToBt(torque));
    } else {
        rb.applyTorque(ToBt(torque));
    }
    rb.activate(true);
}

bool RigidBody::isSleeping() const {
    return !_kinematic && !BtBody(*this).isActive();
}

}  // namespace engine
