/*
 * Gives networked objects their identity within a world and routes arriving commands and state to
 * them by view id. Views sit in a vector indexed by id, split into a low range for scene objects
 * and a higher one for ids handed out at run time. Place is the step that claims an id; both
 * Register and CreateLocal go through it, and Unregister releases the slot. Owner 0 means that the
 * master client controls the view.
 */
#include "game/net/Network.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "game/net/NetworkView.h"
#include "game/net/OfflineNetwork.h"

namespace game {

namespace {
// Keeps the offline seam a world made for itself; the world frees it after its objects.
struct OwnedOfflineNetwork {
    std::unique_ptr<OfflineNetwork> network;
};
}  // namespace

// Registers the object under both of its interfaces, so the most recently constructed network is
// the one the world hands out.
Network::Network(engine::World& world) : _world(&world) {
    world.Set<Network>(this);
    world.Set<Connection>(this);
}

Network::~Network() {
    // Clears an entry only while it still points here; a network constructed later may have
    // replaced it and must stay registered.
    if (_world->Get<Network>() == this) {
        _world->Set<Network>(nullptr);
    }
    if (_world->Get<Connection>() == this) {
        _world->Set<Connection>(nullptr);
    }
}

Network& Network::Of(engine::World& world) {
    if (Network* n = world.Get<Network>()) {
        return *n;
    }
    // With no network registered, the world falls back to a single offline one, built on first use
    // and kept for later calls.
    auto& owned = world.Ensure<OwnedOfflineNetwork>();
    if (!owned.network) {
        owned.network = std::make_unique<OfflineNetwork>(world);
    } else {
        // The offline network already exists but another one has since taken and cleared the
        // entry, so it is put back rather than built again.
        world.Set<Network>(owned.network.get());
    }
    return *owned.network;
}

const RoomPlayer* Network::FindPlayer(std::int32_t actorNumber) const {
    for (const RoomPlayer& p : players()) {
        if (p.actorNumber == actorNumber) {
            // Points into the list behind players(), so do not keep it across a change of that
            // list.
            return &p;
        }
    }
    return nullptr;
}

const RoomPlayer* Network::FindPlayerByUserId(std::string_view userId) const {
    for (const RoomPlayer& p : players()) {
        if (p.userId == userId) {
            return &p;
        }
    }
    return nullptr;
}

// --- views ----------------------------------------------------------------------------------

NetworkView* Network::Find(std::int32_t viewId) const {
    // The id is the index, and slot 0 stays unused because 0 means "no id". Ids beyond the
    // vector's current size are simply not in use yet.
    if (viewId <= 0 || static_cast<std::size_t>(viewId) >= _views.size()) {
        return nullptr;
    }
    return _views[static_cast<std::size_t>(viewId)].get();
}

bool Network::IsFree(std::int32_t viewId) const {
    // A slot whose view has been destroyed also reads as null, so its id can be taken again.
    return Find(viewId) == nullptr;
}

// Claims an id for a view, or returns false with nothing changed, which lets callers try another
// id or discard the object. The vector grows only as far as the highest id placed so far.
bool Network::Place(NetworkView& view, std::int32_t viewId, std::int32_t owner,
                    std::int32_t creator) {
    if (viewId <= 0 || viewId > kMaxViewId || !IsFree(viewId)) {
        return false;
    }
    const auto slot = static_cast<std::size_t>(viewId);
    if (slot >= _views.size()) {
        _views.resize(slot + 1);
    }
    _views[slot] = engine::Ref<NetworkView>(&view);
    view._viewId = viewId;
    view._owner = owner;
    view._creator = creator;
    OnViewRegistered(view);
    return true;
}

std::int32_t Network::AllocateViewId() {
    constexpr std::int32_t first = kMaxSceneViewId + 1;
    constexpr std::int32_t count = kMaxViewId - kMaxSceneViewId;
    for (std::int32_t i = 0; i < count; ++i) {
        // Searches from the cursor and wraps round, trying each run-time id once. If the range
        // were 11 to 15 and the cursor 14, the order would be 14, 15, 11, 12, 13.
        const std::int32_t id = first + (_nextViewId - first + i) % count;
        if (IsFree(id)) {
            // Moving the cursor past the result keeps a just-released id from being reused at
            // once, and gives successive calls different ids even before the first is placed.
            _nextViewId = id + 1 > kMaxViewId ? first : id + 1;
            return id;
        }
    }
    return 0;
}

// Searches downwards and keeps no cursor, so it returns the same id again until that id is placed.
std::int32_t Network::AllocateViewIdFromTop() const {
    for (std::int32_t id = kMaxViewId; id > kMaxSceneViewId; --id) {
        if (IsFree(id)) {
            return id;
        }
    }
    return 0;
}

void Network::Register(NetworkView& view) {
    // CreateLocal places its view before the world adopts the object, so such a view must keep the
    // id it has.
    if (view._viewId > 0 && Find(view._viewId) == &view) {
        return;  // given its identity when it was created
    }
    const std::int32_t wanted = view._viewId;
    // Scene views keep their preset id and get owner 0, leaving them to whichever client is
    // master.
    if (wanted >= 1 && wanted <= kMaxSceneViewId && Place(view, wanted, 0, 0)) {
        return;
    }
    if (wanted != 0) {
        spdlog::warn("view id {} of \"{}\" is taken or not a scene id (1..{}); it gets a new one",
                     wanted, view.object().name(), kMaxSceneViewId);
    }
    // Views without a usable scene id, including those with no id at all, become the local
    // player's own.
    const std::int32_t id = AllocateLocalViewId();
    const std::int32_t local = localPlayer().actorNumber;
    if (id == 0 || !Place(view, id, local, local)) {
        spdlog::error("no free view id for \"{}\"", view.object().name());
        view._viewId = 0;
    }
}

void Network::Unregister(NetworkView& view) {
    const std::int32_t id = view._viewId;
    // Compares handles so that a view whose id now belongs to another cannot clear that other
    // view's slot.
    if (id > 0 && static_cast<std::size_t>(id) < _views.size() &&
        _views[static_cast<std::size_t>(id)].handle() == view.handle()) {
        _views[static_cast<std::size_t>(id)].Reset();
        OnViewUnregistered(view);
    }
}

std::int32_t Network::ControllerOf(const NetworkView& view) const {
    // Resolved on each call, so unowned views follow a change of master without being updated.
    return view._owner != 0 ? view._owner : masterActor();
}

bool Network::IsMine(const NetworkView& view) const {
    return isOffline() || ControllerOf(view) == localPlayer().actorNumber;
}

NetworkView* Network::CreateLocal(std::string_view path, const engine::Vector3& position,
                                  const engine::Quaternion& rotation, engine::InstanceData data,
                                  std::int32_t viewId, std::int32_t owner, std::int32_t creator) {
    auto* db = _world->Get<engine::AssetDatabase>();
    if (db == nullptr) {
        spdlog::error("Instantiate({}): the world has no asset database", path);
        return nullptr;
    }
    const engine::SceneObject* original = db->LoadTemplate(path);
    if (original == nullptr) {
        spdlog::error("Instantiate({}): no such template", path);
        return nullptr;
    }
    std::unique_ptr<engine::SceneObject> copy =
        engine::ObjectCopier::Copy(*original, _world->objects());
    auto* view = copy->GetComponent<NetworkView>();
    if (view == nullptr) {
        // Every networked object needs an identity; a template without a view gets one.
        spdlog::warn("Instantiate({}): the template has no NetworkView; one is added", path);
        view = copy->AddComponent<NetworkView>();
    }
    // Drops any id copied from the template; the copy may only hold the one Place grants it.
    view->_viewId = 0;
    view->_resourcePath = std::string(path);
    if (!Place(*view, viewId, owner, creator)) {
        spdlog::error("Instantiate({}): view id {} is not free", path, viewId);
        return nullptr;  // the copy is freed here, before any handler ran
    }
    // Data and transform are set before Adopt so that they are in place when the object joins the
    // world.
    copy->SetInstantiationData(std::move(data));
    copy->transform().SetPositionAndRotation(position, rotation);
    _world->Adopt(std::move(copy));
    // Looked up again instead of returning `view`, because the object may not have survived its
    // adoption; the result is then null.
    return Find(viewId);
}

void Network::SetOwner(NetworkView& view, std::int32_t owner) {
    const std::int32_t previous = view._owner;
    // The new owner is stored first, so listeners read it from the view and receive the old one as
    // an argument.
    view._owner = owner;
    const engine::Ref<NetworkView> ref(&view);
    NotifyCallbacks([&](NetworkCallbacks& cb) {
        // A listener may destroy the view, so it is checked again before each call.
        if (NetworkView* v = ref.get()) {
            cb.OnOwnershipTransferred(*v, previous);
        }
    });
}

// --- arrivals -------------------------------------------------------------------------------

void Network::DeliverCommand(std::int32_t viewId, std::string_view name,
                             std::span<const NetValue> args, const CommandInfo& info) {
    NetworkView* view = Find(viewId);
    if (view == nullptr) {
        spdlog::warn("command {} from player {} dropped: no view {}", name, info.sender.actorNumber,
                     viewId);
        return;
    }
    // An empty string means the command ran; otherwise it holds the reason for the log.
    const std::string error = view->Receive(name, args, info);
    if (!error.empty()) {
        spdlog::warn("command {} for view {} from player {} dropped: {}", name, viewId,
                     info.sender.actorNumber, error);
    }
}

bool Network::DeliverState(std::int32_t viewId, StateStream& stream) {
    NetworkView* view = Find(viewId);
    if (view == nullptr) {
        spdlog::warn("state for view {} dropped: no such view", viewId);
        // The stream has not been read at this point, so its values are still in it.
        return false;
    }
    return view->ReadState(stream);
}

// --- listeners ------------------------------------------------------------------------------

void Network::AddCallbacks(engine::Component& listener) {
    // Checked here because the list stores plain Component references, which do not show whether
    // the interface is implemented.
    if (dynamic_cast<NetworkCallbacks*>(&listener) == nullptr) {
        spdlog::error("{} does not implement NetworkCallbacks", listener.type().name);
        return;
    }
    const engine::Ref<engine::Component> ref(&listener);
    // Adding a listener twice has no effect, so it is not notified twice for one event.
    if (std::find(_listeners.begin(), _listeners.end(), ref) == _listeners.end()) {
        _listeners.push_back(ref);
    }
}

void Network::RemoveCallbacks(engine::Component& listener) {
    const engine::Ref<engine::Component> ref(&listener);
    std::erase(_listeners, ref);
    // Listeners destroyed without removing themselves leave dead handles; drop them too.
    std::erase_if(_listeners, [](const engine::Ref<engine::Component>& r) { return !r; });
}

}  // namespace game
