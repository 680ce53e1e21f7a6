/*
 * Ties scene objects to a PhysicsWorld: enabled components turn their fields into colliders,
 * bodies and controllers, and PhysicsSystem moves poses between the two sides. Each fixed step
 * pushes transforms into the world, steps it, writes dynamic poses back and queues new contacts,
 * which DeliverContacts later hands to listeners. The system and its components share raw
 * pointers, so a component joins the system's list when its physics object is made and leaves it
 * before that object is destroyed. The way back from a physics collider to its component is the
 * packed handle stored as its userHandle.
 */
#include "engine/physics/PhysicsComponents.h"

#include <spdlog/spdlog.h>

#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// Calls hook on every live component of the object that implements Listener. The list is
// copied first: a handler may add or remove components.
template <class Listener, class Event>
void Tell(const SceneObject& object, const Event& event, void (Listener::*hook)(const Event&)) {
    const std::vector<Ref<Component>> listeners(object.components().begin(),
                                                object.components().end());
    for (const auto& ref : listeners) {
        Component* c = ref.get();
        // Checked just before each call, since an earlier handler in this loop may have destroyed
        // or disabled a component that is still in the copied list.
        if (c == nullptr || !c->isActiveAndEnabled()) {
            continue;
        }
        // A cross-cast: Listener is a mix-in unrelated to Component, so components without it are
        // simply passed over.
        if (auto* l = dynamic_cast<Listener*>(c)) {
            (l->*hook)(event);
        }
    }
}

}  // namespace

// --- colliders --------------------------------------------------------------------------------

void ColliderComponent::DescribeFields(FieldTable& t) {
    t.Add("center", &ColliderComponent::center);
    t.Add("friction", &ColliderComponent::friction);
    t.Add("restitution", &ColliderComponent::restitution);
}

// Turns the userHandle that Create stored back into a component. The result is null when the
// handle belongs to something else, such as a CharacterControllerComponent, so callers must test
// it.
ColliderComponent* ColliderComponent::Of(const Collider* collider) {
    if (collider == nullptr) {
        return nullptr;
    }
    return dynamic_cast<ColliderComponent*>(
        Object::Resolve(Handle::FromPacked(collider->userHandle())));
}

// Without a collider the answer is a point-sized box at the object's position, with center left
// out.
Bounds ColliderComponent::bounds() const {
    return _collider != nullptr ? _collider->bounds() : Bounds(transform().position(), {});
}

bool ColliderComponent::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const {
    return _collider != nullptr && _collider->Raycast(ray, maxDistance, hit);
}

// Makes the physics collider from the current fields and the object's pose. It quietly does
// nothing without a PhysicsSystem, with a collider already made, or when Describe returns false; a
// failure in CreateCollider is logged. In each of those cases but the second, _collider stays null
// and a later OnEnable tries again.
void ColliderComponent::Create() {
    _system = world()->Get<PhysicsSystem>();
    if (_system == nullptr || _collider != nullptr) {
        return;
    }
    ColliderDesc d;
    if (!Describe(d)) {
        return;
    }
    // Describe gave only the shape. Pose, scale and layer come from the object here, and
    // SyncTransforms keeps them current afterwards.
    const Transform& t = transform();
    d.center = center;
    d.position = t.position();
    d.rotation = t.rotation();
    d.scale = t.lossyScale();
    d.layer = object().layer();
    d.friction = friction;
    d.restitution = restitution;
    d.userHandle = handle().packed();
    std::string error;
    _collider = _system->_world.CreateCollider(d, &error);
    if (_collider == nullptr) {
        spdlog::error("physics: collider of \"{}\" not made: {}", object().name(), error);
        return;
    }
    // Listed only once the collider exists, so a component is in _colliders exactly while
    // _collider is set; Release undoes both.
    _system->_colliders.push_back(this);
    // A Rigidbody enabled before this collider existed found nothing to attach to, so it gets its
    // body now. With the attempt in its own OnEnable, either order of enabling works.
    if (auto* rb = object().GetComponent<RigidbodyComponent>(); rb && rb->isActiveAndEnabled()) {
        rb->Attach();
    }
}

// Safe to repeat, as a null _collider ends it at once. A set _collider implies a live _system,
// because the system's destructor clears both together.
void ColliderComponent::Release() {
    if (_collider == nullptr) {
        return;
    }
    std::erase(_system->_colliders, this);
    _system->_world.DestroyCollider(_collider);
    _collider = nullptr;
}

// Replaces the collider by a new one read from the fields. An enabled Rigidbody gets a fresh body
// through Create, starting at zero velocity because the new collider has no earlier body to copy
// it from. If Describe now fails, no collider remains.
void ColliderComponent::Rebuild() {
    if (_collider != nullptr) {
        Release();
        Create();
    }
}

// The first enabling makes the collider; later ones only switch the kept one back on, without
// rereading the shape fields. Pose changes made while disabled are caught by the next
// SyncTransforms, which compares against the collider's own pose.
void ColliderComponent::OnEnable() {
    if (_collider == nullptr) {
        Create();
    } else {
        _collider->SetEnabled(true);
    }
}

void ColliderComponent::OnDisable() {
    if (_collider != nullptr) {
        _collider->SetEnabled(false);
    }
}

void ColliderComponent::OnDestroy() {
    Release();
}

void BoxCollider::DescribeFields(FieldTable& t) {
    ColliderComponent::DescribeFields(t);
    t.Add("size", &BoxCollider::size, FieldRange::NotNegative());
}

bool BoxCollider::Describe(ColliderDesc& d) const {
    d.shape = ColliderShape::Box;
    d.size = size;
    return true;
}

void SphereCollider::DescribeFields(FieldTable& t) {
    ColliderComponent::DescribeFields(t);
    t.Add("radius", &SphereCollider::radius, FieldRange::NotNegative());
}

bool SphereCollider::Describe(ColliderDesc& d) const {
    d.shape = ColliderShape::Sphere;
    d.radius = radius;
    return true;
}

void CapsuleCollider::DescribeFields(FieldTable& t) {
    ColliderComponent::DescribeFields(t);
    t.Add("radius", &CapsuleCollider::radius, FieldRange::NotNegative());
    t.Add("height", &CapsuleCollider::height, FieldRange::NotNegative());
    t.Add("direction", &CapsuleCollider::direction);
}

bool CapsuleCollider::Describe(ColliderDesc& d) const {
    d.shape = ColliderShape::Capsule;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return true;
}

void MeshCollider::DescribeFields(FieldTable& t) {
    ColliderComponent::DescribeFields(t);
    // The mesh itself is not a field: it comes from code through SetMesh, so a described object
    // starts without a collider.
    t.Add("convex", &MeshCollider::convex);
}

bool MeshCollider::Describe(ColliderDesc& d) const {
    if (!_mesh) {
        return false;  // no mesh yet: SetMesh makes the collider
    }
    d.shape = ColliderShape::Mesh;
    d.mesh = _mesh;
    d.convex = convex;
    return true;
}

// Three cases: a live collider is rebuilt, an enabled component still without one gets it now, and
// otherwise the mesh waits for OnEnable. Passing null to a live collider removes it, because
// Rebuild releases first and Describe then returns false.
void MeshCollider::SetMesh(std::shared_ptr<const MeshData> mesh) {
    _mesh = std::move(mesh);
    if (collider() != nullptr) {
        Rebuild();
    } else if (isActiveAndEnabled()) {
        OnEnable();
    }
}

void MeshCollider::SetConvex(bool isConvex) {
    convex = isConvex;
    if (collider() != nullptr) {
        collider()->SetConvex(isConvex);
        // Attached again only where a body already exists, so a disabled Rigidbody is not given
        // one. Unlike Rebuild, this keeps the collider, so Attach can carry the velocity over.
        if (auto* rb = GetComponent<RigidbodyComponent>(); rb && rb->body()) {
            rb->Attach();  // the body's inertia follows the new shape
        }
    }
}

void TerrainCollider::DescribeFields(FieldTable& t) {
    ColliderComponent::DescribeFields(t);
    t.Add("heightmap", &TerrainCollider::heightmap);
}

bool TerrainCollider::Describe(ColliderDesc& d) const {
    // Describe is public and may be asked before the object is in a world. A heightmap that does
    // not load gives false, and Create then leaves the component without a collider.
    auto map = world() != nullptr ? LoadHeightmap(*world(), heightmap) : nullptr;
    if (!map) {
        return false;
    }
    d.shape = ColliderShape::Heightfield;
    d.heightmap = map;
    return true;
}

// --- rigid bodies -----------------------------------------------------------------------------

void RigidbodyComponent::DescribeFields(FieldTable& t) {
    t.Add("mass", &RigidbodyComponent::mass);
    t.Add("drag", &RigidbodyComponent::drag);
    t.Add("angularDrag", &RigidbodyComponent::angularDrag);
    t.Add("useGravity", &RigidbodyComponent::useGravity);
    t.Add("isKinematic", &RigidbodyComponent::isKinematic);
    t.Add("continuous", &RigidbodyComponent::continuous);
}

BodyDesc RigidbodyComponent::desc() const {
    return {.mass = mass,
            .isKinematic = isKinematic,
            .useGravity = useGravity,
            .continuous = continuous,
            .drag = drag,
            .angularDrag = angularDrag};
}

// Looked up through the collider on every call instead of being cached, so a rebuilt collider or
// replaced body cannot leave a stale pointer here.
RigidBody* RigidbodyComponent::body() const {
    auto* c = object().GetComponent<ColliderComponent>();
    return c != nullptr && c->collider() != nullptr ? c->collider()->body() : nullptr;
}

// Makes or remakes the body of the object's collider from the current fields. Called from
// OnEnable, from a collider's Create and from MeshCollider::SetConvex; without a collider it does
// nothing and relies on Create to call again.
void RigidbodyComponent::Attach() {
    auto* c = object().GetComponent<ColliderComponent>();
    if (c == nullptr || c->collider() == nullptr) {
        return;
    }
    // Read before AddBody, after which body() would answer with the new body. Only linear velocity
    // is carried over by hand.
    const Vector3 v = body() != nullptr ? body()->velocity() : Vector3{};
    std::string error;
    RigidBody* b = c->_system->world().AddBody(*c->collider(), desc(), &error);
    if (b == nullptr) {
        spdlog::error("physics: body of \"{}\" not made: {}", object().name(), error);
        return;
    }
    // This flag is not part of BodyDesc, so each new body must be told it separately.
    b->SetDetectCollisions(_detectCollisions);
    b->SetVelocity(v);
}

void RigidbodyComponent::OnEnable() {
    Attach();
}

void RigidbodyComponent::OnDisable() {
    auto* c = object().GetComponent<ColliderComponent>();
    // Either may be missing: the collider may never have been made, or the system may have gone
    // first and cleared both pointers.
    if (c != nullptr && c->collider() != nullptr && c->_system != nullptr) {
        c->_system->world().RemoveBody(*c->collider());
    }
}

// The field is written first and the body, if present, second. A call made before the body exists
// therefore still counts, since Attach reads the fields through desc(); the setters for gravity
// and continuous detection work the same way.
void RigidbodyComponent::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (RigidBody* b = body()) {
        b->SetKinematic(kinematic);
    }
}

void RigidbodyComponent::SetUseGravity(bool use) {
    useGravity = use;
    if (RigidBody* b = body()) {
        b->SetUseGravity(use);
    }
}

void RigidbodyComponent::SetContinuous(bool on) {
    continuous = on;
    if (RigidBody* b = body()) {
        b->SetContinuous(on);
    }
}

bool RigidbodyComponent::detectCollisions() const {
    return _detectCollisions;
}

void RigidbodyComponent::SetDetectCollisions(bool detect) {
    _detectCollisions = detect;
    if (RigidBody* b = body()) {
        b->SetDetectCollisions(detect);
    }
}

Vector3 RigidbodyComponent::velocity() const {
    RigidBody* b = body();
    return b != nullptr ? b->velocity() : Vector3{};
}

// There is no field behind velocity: without a body the value is dropped, not remembered for a
// later one. Angular velocity, forces and torques behave alike.
void RigidbodyComponent::SetVelocity(const Vector3& v) {
    if (RigidBody* b = body()) {
        b->SetVelocity(v);
    }
}

Vector3 RigidbodyComponent::angularVelocity() const {
    RigidBody* b = body();
    return b != nullptr ? b->angularVelocity() : Vector3{};
}

void RigidbodyComponent::SetAngularVelocity(const Vector3& w) {
    if (RigidBody* b = body()) {
        b->SetAngularVelocity(w);
    }
}

void RigidbodyComponent::AddForce(const Vector3& force, ForceMode mode) {
    if (RigidBody* b = body()) {
        b->AddForce(force, mode);
    }
}

void RigidbodyComponent::AddTorque(const Vector3& torque, ForceMode mode) {
    if (RigidBody* b = body()) {
        b->AddTorque(torque, mode);
    }
}

// --- character controller ---------------------------------------------------------------------

void CharacterControllerComponent::DescribeFields(FieldTable& t) {
    t.Add("center", &CharacterControllerComponent::center);
    t.Add("radius", &CharacterControllerComponent::radius, FieldRange::NotNegative());
    t.Add("height", &CharacterControllerComponent::height, FieldRange::NotNegative());
    t.Add("skinWidth", &CharacterControllerComponent::skinWidth);
    t.Add("slopeLimit", &CharacterControllerComponent::slopeLimit);
}

// Size, skin and slope fields are read only when the controller is first made. Later enablings
// reuse it and place it where the object now stands, since SyncTransforms skips disabled
// controllers.
void CharacterControllerComponent::OnEnable() {
    if (_controller != nullptr) {
        _controller->SetEnabled(true);
        SyncFromTransform();
        return;
    }
    _system = world()->Get<PhysicsSystem>();
    if (_system == nullptr) {
        return;
    }
    ControllerDesc d;
    d.position = transform().position();
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.skinWidth = skinWidth;
    d.slopeLimit = slopeLimit;
    d.layer = object().layer();
    d.userHandle = handle().packed();
    std::string error;
    _controller = _system->_world.CreateController(d, &error);
    if (_controller == nullptr) {
        spdlog::error("physics: controller of \"{}\" not made: {}", object().name(), error);
        return;
    }
    // Records the starting place as already applied, so the next sync does not place the
    // controller again.
    _placed = d.position;
    _system->_controllers.push_back(this);
}

void CharacterControllerComponent::OnDisable() {
    if (_controller != nullptr) {
        _controller->SetEnabled(false);
    }
}

void CharacterControllerComponent::OnDestroy() {
    if (_controller != nullptr) {
        std::erase(_system->_controllers, this);
        _system->_world.DestroyController(_controller);
        _controller = nullptr;
    }
}

// Compares the object with _placed, the last position both sides agreed on, so only a change from
// outside counts. If Move ended at x = 3 and a script then sets x = 10, the controller is placed
// at 10; an untouched object costs just the comparison. The caller must have checked that
// _controller is set.
void CharacterControllerComponent::SyncFromTransform() {
    const Vector3 p = transform().position();
    if (p != _placed) {
        _controller->SetPosition(p);
        _placed = p;
    }
    if (_controller->collider().layer() != object().layer()) {
        _controller->collider().SetLayer(object().layer());
    }
}

std::uint8_t CharacterControllerComponent::Move(const Vector3& motion) {
    if (_controller == nullptr || !isActiveAndEnabled()) {
        return kCollidedNone;
    }
    // A script may have moved the object since the last step; the motion has to start from there.
    SyncFromTransform();
    const std::uint8_t flags = _controller->Move(motion, Clock::deltaTime());
    // The controller may stop short of the requested motion, so its actual position goes to both
    // _placed and the transform. Leaving _placed behind would make the next sync take our own move
    // for an outside one.
    _placed = _controller->position();
    transform().SetPosition(_placed);
    if (_controller->hits().empty()) {
        return flags;
    }
    // Copied first: a listener may move or disable us.
    std::vector<ControllerColliderHit> hits;
    for (const ControllerHit& h : _controller->hits()) {
        // Null for another controller's capsule: the event then has an empty collider but still
        // names the object hit.
        ColliderComponent* c = ColliderComponent::Of(h.collider);
        ObjectRef target;
        if (c != nullptr) {
            target = c->object().ref();
        } else if (h.collider != nullptr) {
            // Another controller's capsule.
            auto* other = dynamic_cast<Component*>(
                Object::Resolve(Handle::FromPacked(h.collider->userHandle())));
            target = other != nullptr ? other->object().ref() : ObjectRef{};
        }
        hits.push_back(
            {Ref<ColliderComponent>(c), target, h.point, h.normal, h.moveDirection, h.moveLength});
    }
    for (const auto& hit : hits) {
        Tell(object(), hit, &ControllerHitListener::OnControllerColliderHit);
    }
    // Taken before the listeners ran, so the result describes this move even if one of them called
    // Move again.
    return flags;
}

Vector3 CharacterControllerComponent::velocity() const {
    return _controller != nullptr ? _controller->velocity() : Vector3{};
}

bool CharacterControllerComponent::isGrounded() const {
    return _controller != nullptr && _controller->isGrounded();
}

std::uint8_t CharacterControllerComponent::collisionFlags() const {
    return _controller != nullptr ? _controller->collisionFlags()
                                  : static_cast<std::uint8_t>(kCollidedNone);
}

// --- the system -------------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& scene, const PhysicsConfig& config)
    : _scene(scene), _world(config) {
    // Components look the system up when enabled. One enabled earlier found none and stays without
    // physics until it is enabled again.
    _scene.Set<PhysicsSystem>(this);
}

PhysicsSystem::~PhysicsSystem() {
    // Components outliving the system forget it.
    for (ColliderComponent* c : _colliders) {
        // The world destroys its colliders along with this system. With null pointers, a later
        // OnDisable or OnDestroy of the component does nothing instead of reaching into freed
        // objects.
        c->_collider = nullptr;
        c->_system = nullptr;
    }
    for (CharacterControllerComponent* c : _controllers) {
        c->_controller = nullptr;
        c->_system = nullptr;
    }
    // Another system may have registered for the scene since; its entry must stay.
    if (_scene.Get<PhysicsSystem>() == this) {
        _scene.Set<PhysicsSystem>(nullptr);
    }
}

PhysicsConfig PhysicsSystem::LoadProjectConfig() {
    LoadError error;
    auto config = PhysicsConfig::Load(
        std::filesystem::path(RS_ASSETS_DIR) / "config" / "physics.json", error);
    if (!config) {
        spdlog::error("physics: {}", error.ToString());
        return {};
    }
    return *config;
}

// Once the scene has a database, that alone decides: a failed load gives the defaults and does not
// fall back to the project's file.
PhysicsConfig PhysicsSystem::ConfigOf(World& scene) {
    if (AssetDatabase* db = scene.Get<AssetDatabase>()) {
        if (auto config = db->Load<PhysicsConfig>(kConfigPath)) {
            return *config;
        }
        return {};
    }
    return LoadProjectConfig();
}

void RegisterPhysicsAssetLoaders(AssetDatabase& db) {
    // A null result means failure, which ConfigOf turns into default settings. The path
    // "config/physics" has no extension; ".json" is supplied to the file search here.
    db.RegisterLoader<PhysicsConfig>([](AssetDatabase& d, const std::string& path) {
        const std::filesystem::path file = d.FindFile(path, {"."}, {".json"});
        if (file.empty()) {
            d.Report({path, "", "expected the physics settings (a .json file) here"});
            return std::shared_ptr<PhysicsConfig>();
        }
        std::string text;
        if (!d.ReadFile(file, text)) {
            return std::shared_ptr<PhysicsConfig>();
        }
        LoadError error;
        auto config = PhysicsConfig::Parse(text, file.string(), error);
        if (!config) {
            d.Report(std::move(error));
            return std::shared_ptr<PhysicsConfig>();
        }
        return std::make_shared<PhysicsConfig>(std::move(*config));
    });
}

void PhysicsSystem::SyncTransforms() {
    for (ColliderComponent* c : _colliders) {
        Collider* col = c->_collider;
        if (col == nullptr || !col->enabled()) {
            continue;
        }
        // Done before the test for dynamic bodies, because they follow layer changes too.
        if (col->layer() != c->object().layer()) {
            col->SetLayer(c->object().layer());
        }
        RigidBody* body = col->body();
        // The simulation owns a dynamic body's pose, and FixedStep writes it to the transform.
        // Pushing the transform back would undo that direction, so position, rotation and scale
        // edits on such objects are not applied here.
        if (body != nullptr && !body->isKinematic()) {
            continue;
        }
        const Transform& t = c->transform();
        const Vector3 p = t.position();
        const Quaternion r = t.rotation();
        const Vector3 s = t.lossyScale();
        if (s != col->scale()) {
            col->SetScale(s);
        }
        // Unmoved colliders are left alone: the backend counts placements per layer to tell
        // controllers whether something could have run into them, and needless ones would defeat
        // that.
        if (p != col->position() || r != col->rotation()) {
            col->SetPose(p, r);
        }
    }
    for (CharacterControllerComponent* c : _controllers) {
        if (c->_controller != nullptr && c->_controller->enabled()) {
            c->SyncFromTransform();
        }
    }
}

// The order matters: stepping before SyncTransforms would collide against old poses, and contacts
// are read right after the step that produced them.
void PhysicsSystem::FixedStep(float dt) {
    SyncTransforms();
    _world.Step(dt);
    for (ColliderComponent* c : _colliders) {
        Collider* col = c->_collider;
        RigidBody* body = col != nullptr ? col->body() : nullptr;
        // Kinematic bodies are left out, as their transforms are the source of the pose and not
        // its result.
        if (body != nullptr && !body->isKinematic() && col->enabled()) {
            c->transform().SetPositionAndRotation(col->position(), col->rotation());
        }
    }
    for (const ContactEvent& e : _world.contacts()) {
        ColliderComponent* self = ColliderComponent::Of(e.collider);
        // A collider without a component, such as a controller's capsule, has no listener side
        // here. As the other party it still gives an event, with empty references.
        if (self == nullptr) {
            continue;
        }
        ColliderComponent* other = ColliderComponent::Of(e.other);
        ObjectRef otherObject = other != nullptr ? other->object().ref() : ObjectRef{};
        // Queued as Refs in place of the raw collider pointers, which may be gone by delivery.
        // Events add up here over several steps until DeliverContacts takes them.
        _pending.push_back({Ref<ColliderComponent>(self), Ref<ColliderComponent>(other),
                            otherObject, e.point, e.normal});
    }
}

void PhysicsSystem::DeliverContacts() {
    // Taken out first; a handler may destroy what later events name, which then resolves to
    // nothing and is skipped.
    std::vector<Collision> batch;
    // The swap leaves _pending empty, so contacts queued while handlers run wait for the next call
    // and cannot disturb the vector being walked.
    batch.swap(_pending);
    for (const Collision& c : batch) {
        if (ColliderComponent* self = c.collider.get()) {
            Tell(self->object(), c, &CollisionListener::OnCollisionEnter);
        }
    }
}

// Colliders with no component behind them are dropped, so the list can be shorter than what the
// world found. An object with two overlapping colliders appears once for each.
std::vector<ColliderComponent*> PhysicsSystem::OverlapCapsule(const Vector3& p0, const Vector3& p1,
                                                              float radius, LayerMask mask) {
    std::vector<Collider*> found;
    _world.OverlapCapsule(p0, p1, radius, mask, found);
    std::vector<ColliderComponent*> out;
    for (Collider* c : found) {
        if (ColliderComponent* comp = ColliderComponent::Of(c)) {
            out.push_back(comp);
        }
    }
    return out;
}

void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<BoxCollider>("BoxCollider");
    r.Add<SphereCollider>("SphereCollider");
    r.Add<CapsuleCollider>("CapsuleCollider");
    r.Add<MeshCollider>("MeshCollider");
    r.Add<TerrainCollider>("TerrainCollider");
    // The strings are the names assets use and need not match the class names, as here and in the
    // next line; changing one breaks assets that use it.
    r.Add<RigidbodyComponent>("Rigidbody");
    r.Add<CharacterControllerComponent>("CharacterController");
}

}  // namespace engine
