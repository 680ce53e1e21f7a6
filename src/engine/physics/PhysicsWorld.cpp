// The physics world's life and step: the Bullet world, creating and destroying colliders and
// bodies, putting them in and out of the simulation, the step, reading poses back and
// collecting the contacts that began.
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/physics/BulletInternal.h"
#include "engine/physics/PhysicsBackend.h"

namespace engine {

namespace {

// Gives one key for a pair in either order: (7, 3) and (3, 7) both become 3 * 2^32 + 7 =
// 12884901895. Detach splits the key the same way to find the pairs of one collider.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

// The Bullet world holds plain pointers to the other four parts, so they must exist before it and
// outlive it.
PhysicsBackend::PhysicsBackend()
    : configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher(std::make_unique<btCollisionDispatcher>(configuration.get())),
      broadphase(std::make_unique<btDbvtBroadphase>()),
      solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world(std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), configuration.get())) {}

PhysicsBackend::~PhysicsBackend() = default;

// Trees grown one insertion at a time (a map loading its scenery) answer queries slowly until
// rebalanced; steps rebalance incrementally, queries before any step would not.
void PhysicsBackend::OptimizeBroadphaseIfNeeded() {
    // The count goes up with each Attach, so the 33rd insertion since the last rebuild makes the
    // next query pay for one. Smaller batches are left as they are.
    if (insertsSinceOptimize > 32) {
        static_cast<btDbvtBroadphase*>(broadphase.get())->optimize();
        insertsSinceOptimize = 0;
    }
}

PhysicsWorld::PhysicsWorld(const PhysicsConfig& config)
    : _config(config), _backend(std::make_unique<PhysicsBackend>()) {
    _backend->world->setGravity(ToBt(config.gravity));
}

// Controllers refer to colliders, so they go first, and both go while the Bullet world is still
// there.
PhysicsWorld::~PhysicsWorld() {
    _backend->controllers.clear();
    _backend->colliders.clear();
}

std::size_t PhysicsWorld::colliderCount() const {
    return _backend->colliders.size();
}

// Puts the collider's current Bullet object into the simulation. Doing nothing for one that is
// disabled or already in lets callers use it without checking.
void PhysicsWorld::Attach(Collider& c) {
    auto& impl = *c._impl;
    if (impl.inWorld || !c._enabled) {
        return;
    }
    // Layer 31 becomes a negative int here, but the bits are unchanged and Bullet only tests them
    // with a bitwise and. Bullet wants both objects to accept each other, which the symmetric
    // matrix answers the same way from either side.
    const int group = static_cast<int>(LayerBit(c._layer));
    const int mask = static_cast<int>(_config.matrix.mask(c._layer));
    // A rigid body must go in through addRigidBody, or the world would not move it. The cast gives
    // null for a plain collision object. For a rigid body _body has to be set already, as AddBody
    // makes sure.
    if (auto* rb = btRigidBody::upcast(impl.object)) {
        _backend->world->addRigidBody(rb, group, mask);
        c._body->Rebuild();  // adding resets gravity to the world's
    } else {
        _backend->world->addCollisionObject(impl.object, group, mask);
    }
    impl.inWorld = true;
    ++_backend->insertsSinceOptimize;
    if (!impl.isController) {
        ++_backend->layerChanges[static_cast<std::size_t>(c._layer)];
    }
}

// Must run before the Bullet object is deleted or replaced, since the world and its broadphase
// hold pointers to it.
void PhysicsWorld::Detach(Collider& c) {
    auto& impl = *c._impl;
    if (!impl.inWorld) {
        return;
    }
    if (auto* rb = btRigidBody::upcast(impl.object)) {
        _backend->world->removeRigidBody(rb);
    } else {
        _backend->world->removeCollisionObject(impl.object);
    }
    impl.inWorld = false;
    // Pairs it was part of begin afresh when it comes back.
    for (auto it = _backend->touching.begin(); it != _backend->touching.end();) {
        const auto a = static_cast<std::uint32_t>(*it >> 32);
        const auto b = static_cast<std::uint32_t>(*it & 0xFFFFFFFFu);
        it = (a == c._serial || b == c._serial) ? _backend->touching.erase(it) : std::next(it);
    }
}

Collider* PhysicsWorld::CreateCollider(const ColliderDesc& desc, std::string* error) {
    std::string why;
    if (!ValidateDesc(desc, why)) {
        spdlog::warn("physics: collider rejected: {}", why);
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    }
    auto impl = std::make_unique<Collider::Impl>();
    impl->desc = desc;
    // BuildShape works on impl, so the description is stored there first.
    impl->shape = BuildShape(*impl, desc.scale);
    impl->object = new btCollisionObject();
    impl->object->setCollisionShape(impl->shape);
    impl->object->setFriction(desc.friction);
    impl->object->setRestitution(desc.restitution);
    impl->object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    // The unique_ptr is moved into the collider on the next line, so this pointer is what still
    // reaches the parts afterwards.
    auto* raw = impl.get();
    std::unique_ptr<Collider> collider(new Collider(*this, std::move(impl), desc));
    collider->_serial = _backend->nextSerial++;
    // Bullet's callbacks get back to the collider through this pointer. The collider is a heap
    // object of its own, so its address stays good when the list grows.
    raw->object->setUserPointer(collider.get());
    raw->shape->setUserPointer(collider.get());
    // The slot it is about to take in the list; DestroyCollider relies on this to remove it
    // without a search.
    raw->index = _backend->colliders.size();
    Collider* result = collider.get();
    _backend->colliders.push_back(std::move(collider));
    if (desc.shape == ColliderShape::Heightfield) {
        _backend->terrains.push_back(result);
    }
    // The pose is set before attaching, so that the object enters the broadphase where it belongs
    // and not at the origin.
    result->SetPose(desc.position, desc.rotation);
    Attach(*result);
    return result;
}

void PhysicsWorld::DestroyCollider(Collider* collider) {
    if (collider == nullptr || &collider->world() != this) {
        return;
    }
    if (collider->_impl->isController) {
        // A controller's capsule goes with its controller.
        for (const auto& c : _backend->controllers) {
            if (&c->collider() == collider) {
                DestroyController(c.get());
                return;
            }
        }
    }
    // Events of the last step may still be read after this, and they hold plain pointers to the
    // collider.
    std::erase_if(_contacts, [collider](const ContactEvent& e) {
        return e.collider == collider || e.other == collider;
    });
    std::erase(_backend->terrains, collider);
    auto& list = _backend->colliders;
    const std::size_t index = collider->_impl->index;
    // The last collider moves into the freed slot and learns its new index. Removing index 1 of
    // five puts the one from index 4 at 1, so the order of the list is not kept. pop_back then
    // destroys the collider, and pointers to it are dead from here on.
    std::swap(list[index], list.back());
    list[index]->_impl->index = index;
    list.pop_back();
}

RigidBody* PhysicsWorld::AddBody(Collider& collider, const BodyDesc& desc, std::string* error) {
    if (!Finite(desc.mass) || desc.mass <= 0.0f || !Finite(desc.drag) || desc.drag < 0.0f ||
        !Finite(desc.angularDrag) || desc.angularDrag < 0.0f) {
        if (error != nullptr) {
            *error = "body mass must be above zero and drags finite and not negative";
        }
        return nullptr;
    }
    if (collider._impl->isController) {
        if (error != nullptr) {
            *error = "a character controller cannot carry a rigid body";
        }
        return nullptr;
    }
    // Adding a body to a collider that has one replaces it. RemoveBody restores the attached
    // state, which is why inWorld is read only after it.
    RemoveBody(collider);
    auto& impl = *collider._impl;
    const bool attached = impl.inWorld;
    Detach(collider);
    // Bullet cannot turn a plain collision object into a rigid body, so a new object takes over.
    // The transform is saved before the old one is deleted, while the shape is kept and shared.
    const btTransform t = impl.object->getWorldTransform();
    delete impl.object;
    impl.motionState = new btDefaultMotionState(t);
    btRigidBody::btRigidBodyConstructionInfo info(desc.mass, impl.motionState, impl.shape);
    info.m_friction = impl.desc.friction;
    info.m_restitution = impl.desc.restitution;
    info.m_linearDamping = desc.drag;
    info.m_angularDamping = desc.angularDrag;
    auto* rb = new btRigidBody(info);
    rb->setUserPointer(&collider);
    impl.object = rb;
    // This has to come before Attach, which calls Rebuild on _body when the object is a rigid
    // body.
    collider._body.reset(new RigidBody(collider, desc));
    collider._body->Rebuild();
    if (attached) {
        Attach(collider);
    }
    return collider._body.get();
}

// The reverse of AddBody: the collider goes back to a static object at the same place, with the
// friction and restitution of its description. Without a body it does nothing.
void PhysicsWorld::RemoveBody(Collider& collider) {
    if (!collider._body) {
        return;
    }
    auto& impl = *collider._impl;
    const bool attached = impl.inWorld;
    Detach(collider);
    const btTransform t = impl.object->getWorldTransform();
    delete impl.object;
    // Deleted after the rigid body that pointed to it. Clearing the pointer keeps it from being
    // used or freed again.
    delete impl.motionState;
    impl.motionState = nullptr;
    impl.object = new btCollisionObject();
    impl.object->setCollisionShape(impl.shape);
    impl.object->setFriction(impl.desc.friction);
    impl.object->setRestitution(impl.desc.restitution);
    impl.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    impl.object->setWorldTransform(t);
    impl.object->setUserPointer(&collider);
    collider._body.reset();
    if (attached) {
        Attach(collider);
    }
}

void PhysicsWorld::Step(float dt) {
    if (!Finite(dt) || dt <= 0.0f) {
        // Nothing moved, so last step's events must not be reported twice. The touching set stays,
        // so pairs still in contact do not begin again at the next real step.
        _contacts.clear();
        return;
    }
    // The order counts: continuous bodies are prepared for this dt before the simulation, and
    // poses and contacts are read only from its result.
    PrepareContinuous(dt);
    // No sub-steps: one step of exactly dt, so the caller's fixed step is the simulation's.
    _backend->world->stepSimulation(dt, 0, dt);
    ReadBack();
    CollectContacts();
}

// Dynamic bodies hand their simulated pose back to their owners.
void PhysicsWorld::ReadBack() {
    for (const auto& c : _backend->colliders) {
        RigidBody* body = c->_body.get();
        // Kinematic bodies are moved by their owner, so their pose is not taken from Bullet.
        // Detached ones were not simulated.
        if (body == nullptr || body->isKinematic() || !c->_impl->inWorld) {
            continue;
        }
        const btTransform& t = c->_impl->object->getWorldTransform();
        const Quaternion rotation = FromBt(t.getRotation());
        c->_rotation = rotation;
        // Bullet's origin is the shape's centre, while the owner's position leaves the offset out.
        // With an offset of (0, 1, 0), no rotation and an origin at height 5, the owner is at
        // height 4.
        c->_position = FromBt(t.getOrigin()) - rotation * c->_impl->offset;
    }
}

// Compares the pairs touching now with those of the step before and reports only the new ones, as
// two mirrored events.
void PhysicsWorld::CollectContacts() {
    _contacts.clear();
    std::unordered_set<std::uint64_t> now;
    btDispatcher* dispatcher = _backend->world->getDispatcher();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // A manifold can outlast its contact points while the bounding boxes still overlap.
        // Skipping it drops the pair from the set, so a later touch counts as a new beginning.
        if (m->getNumContacts() == 0) {
            continue;
        }
        Collider* a = ColliderOf(m->getBody0());
        Collider* b = ColliderOf(m->getBody1());
        if (a == nullptr || b == nullptr || a == b) {
            continue;
        }
        const std::uint64_t key = PairKey(a->_serial, b->_serial);
        // The insert must come first: a pair that keeps touching has to be in the new set too, or
        // it would begin again at the next step. It also drops further manifolds of the same pair.
        if (!now.insert(key).second || _backend->touching.contains(key)) {
            continue;
        }
        // The deepest point has the smallest distance, as overlap is negative: -0.02 wins over
        // -0.005.
        int deepest = 0;
        for (int p = 1; p < m->getNumContacts(); ++p) {
            if (m->getContactPoint(p).getDistance() < m->getContactPoint(deepest).getDistance()) {
                deepest = p;
            }
        }
        const btManifoldPoint& pt = m->getContactPoint(deepest);
        const Vector3 normalOnB = FromBt(pt.m_normalWorldOnB);
        // Bullet's normal lies on B and points towards A, which suits the event seen from a. The
        // mirrored event takes the point on A and the opposite normal.
        _contacts.push_back({a, b, FromBt(pt.getPositionWorldOnB()), normalOnB});
        _contacts.push_back({b, a, FromBt(pt.getPositionWorldOnA()), -normalOnB});
    }
    _backend->touching = std::move(now);
}

}  // namespace engine
