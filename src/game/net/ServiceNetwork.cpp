/*
 * Translates in both directions between the game's network interface and the room client. Outgoing
 * calls convert their arguments to service values and go to the client; arrivals come in through
 * the listener methods, are decoded whole or dropped, and then act on the world inside a
 * World::Scope. Handlers for player events refresh the cached roster before they notify the
 * callbacks. A scene load stops the client's message queue and sets _holding, and Pump lifts both
 * once the load is done. Registering a view installs a state writer under its id; unregistering
 * removes the writer together with the state it last sent.
 */
#include "game/net/ServiceNetwork.h"

#include <spdlog/spdlog.h>

#include <array>
#include <utility>

#include "engine/scene/Scene.h"
#include "game/net/NetworkView.h"

namespace game {

// --- values -----------------------------------------------------------------------------------

service::Value ToServiceValue(const NetValue& value) {
    // The branch is picked at compile time for each type the variant can hold. Vectors and
    // quaternions are rebuilt field by field because game and service have their own types,
    // scalars and strings pass as they are, and whatever remains is encoded as a record.
    return std::visit(
        [&value](const auto& v) -> service::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, engine::Vector3>) {
                return service::Vector3{v.x, v.y, v.z};
            } else if constexpr (std::is_same_v<T, engine::Quaternion>) {
                return service::Quaternion{v.x, v.y, v.z, v.w};
            } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> ||
                                 std::is_same_v<T, std::int16_t> ||
                                 std::is_same_v<T, std::int32_t> || std::is_same_v<T, float> ||
                                 std::is_same_v<T, std::string>) {
                return v;
            } else {
                service::CustomValue c;
                std::size_t written = 0;
                // The encoder returns the type code and reports the length through `written`. The
                // length is then kept in eight bits, so a record may take at most 255 bytes.
                c.code = EncodeWireRecord(value, c.bytes, written);
                c.size = static_cast<std::uint8_t>(written);
                return c;
            }
        },
        value);
}

std::optional<NetValue> FromServiceValue(const service::Value& value, std::string& error) {
    return std::visit(
        [&error](const auto& v) -> std::optional<NetValue> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // Worded to finish a sentence: FromServiceValues puts "value 2 is " in front,
                // which gives "value 2 is a null value".
                error = "a null value";
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, service::Vector3>) {
                return NetValue(engine::Vector3(v.x, v.y, v.z));
            } else if constexpr (std::is_same_v<T, service::Quaternion>) {
                return NetValue(engine::Quaternion(v.x, v.y, v.z, v.w));
            } else if constexpr (std::is_same_v<T, service::CustomValue>) {
                engine::LoadError e;
                // A record that fails to decode leaves `record` empty, and the same empty optional
                // is returned after its message has been copied out.
                std::optional<NetValue> record = DecodeWireRecord(v.code, v.payload(), &e);
                if (!record) {
                    error = e.message;
                }
                return record;
            } else {
                // Naming the alternative keeps the exact type, so a 16-bit integer arrives as a
                // 16-bit integer. A service type with no NetValue alternative of the same type
                // would not compile here.
                return NetValue(std::in_place_type<T>, v);
            }
        },
        value);
}

service::ValueList ToServiceValues(const NetValues& values) {
    service::ValueList out;
    out.reserve(values.size());
    for (const NetValue& v : values) {
        out.push_back(ToServiceValue(v));
    }
    return out;
}

service::ValueList ToServiceValues(const engine::InstanceData& data) {
    service::ValueList out;
    out.reserve(data.size());
    for (const engine::InstanceValue& v : data) {
        // Each type instance data can hold must be able to construct a service value; a new one
        // that cannot stops the build here.
        std::visit([&out](const auto& x) { out.emplace_back(x); }, v);
    }
    return out;
}

std::optional<NetValues> FromServiceValues(const service::ValueList& values, std::string& error) {
    NetValues out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string why;
        std::optional<NetValue> v = FromServiceValue(values[i], why);
        // One bad element discards the whole list, so a handler is not run with part of its
        // arguments. The index in the message counts from 0.
        if (!v) {
            error = "value " + std::to_string(i) + " is " + why;
            return std::nullopt;
        }
        out.push_back(std::move(*v));
    }
    return out;
}

std::optional<engine::InstanceData> ToInstanceData(const service::ValueList& values,
                                                   std::string& error) {
    engine::InstanceData out;
    out.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool fits = std::visit(
            [&out](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The excluded types are refused even if an InstanceValue could be constructed
                // from them. What passes is stored under its exact type: a float stays a float,
                // while a Vector3 in second place makes the caller fail with "value 1 has a type
                // instantiation data cannot hold".
                if constexpr (std::is_constructible_v<engine::InstanceValue, T> &&
                              !std::is_same_v<T, std::monostate> &&
                              !std::is_same_v<T, service::Vector3> &&
                              !std::is_same_v<T, service::Quaternion> &&
                              !std::is_same_v<T, service::CustomValue>) {
                    out.emplace_back(std::in_place_type<T>, v);
                    return true;
                } else {
                    return false;
                }
            },
            values[i]);
        if (!fits) {
            error = "value " + std::to_string(i) + " has a type instantiation data cannot hold";
            return std::nullopt;
        }
    }
    return out;
}

namespace {

// All leaves the switch and reaches the final return, which also answers for a kind outside the
// enumeration.
service::RpcTarget ToRpcTarget(const CommandTarget& target) {
    switch (target.kind) {
        case CommandTarget::Kind::MasterClient:
            return service::RpcTarget::MasterClient;
        case CommandTarget::Kind::Player:
            return service::RpcTarget::Player;
        case CommandTarget::Kind::All:
            break;
    }
    return service::RpcTarget::All;
}

RoomPlayer ToRoomPlayer(const service::Player& p) {
    return {p.actor, p.userId, p.nickname};
}

}  // namespace

// --- the seam ---------------------------------------------------------------------------------

ServiceNetwork::ServiceNetwork(engine::World& world, service::Client& client)
    : Network(world), _client(&client) {
    // A client that served an earlier world has them already.
    if (!client.customTypes().SizeOf(ZoneNetworkData::kTypeCode)) {
        // Only one record's code was probed above, which relies on the records being registered
        // together. A failure is logged and construction goes on.
        if (!NetworkData::Register(client.customTypes())) {
            spdlog::error("the state records could not be registered with the room client");
        }
    }
    client.AddListener(this);
    // The client may already be in a room at this point, so the roster is copied now instead of
    // waiting for the next room event.
    RefreshPlayers();
    // Objects already placed in the world (a scene loaded before the room) speak through us.
    for (std::int32_t id = 1; id <= kMaxSceneViewId; ++id) {
        if (NetworkView* v = Find(id)) {
            // Gives a view that was registered before this object existed what later ones get on
            // registration: its scene entry with the client and a state writer.
            OnViewRegistered(*v);
        }
    }
}

ServiceNetwork::~ServiceNetwork() {
    // The client is not owned and lives on, so it has to drop its pointer to this listener before
    // the object is gone.
    _client->RemoveListener(this);
}

void ServiceNetwork::Pump() {
    // The queue restarts before Service() below, so messages held back during the load can be
    // dispatched in this same call.
    if (_holding && !world().hasPendingSceneLoad()) {
        _holding = false;
        _client->SetMessageQueueRunning(true);
    }
    const engine::World::Scope scope(world());
    // Called during a hold as well: only dispatch is stopped then, and the connection still needs
    // its polling and pings.
    _client->Service();
}

const RoomPlayer& ServiceNetwork::localPlayer() const {
    return _local;
}

// Rebuilds the copy from the client's list instead of patching it, so it can be called after any
// event and any number of times.
void ServiceNetwork::RefreshPlayers() {
    _players.clear();
    for (const service::Player& p : _client->players()) {
        _players.push_back(ToRoomPlayer(p));
    }
    // Starting from the client's own identity keeps localPlayer() meaningful when the roster has
    // no entry for us; an entry found there replaces it. _local is a copy, not a pointer into
    // _players, because that vector is cleared on each refresh.
    _local = {_client->actorNumber(), _client->userId(), _client->nickname()};
    if (const RoomPlayer* me = FindPlayer(_local.actorNumber)) {
        _local = *me;
    }
}

// An actor missing from the roster still yields its number, with empty user id and nickname, so a
// command keeps its sender's actor number. The result is a copy and does not depend on later
// refreshes.
RoomPlayer ServiceNetwork::PlayerOf(std::int32_t actor) const {
    if (const RoomPlayer* p = FindPlayer(actor)) {
        return *p;
    }
    return {actor, {}, {}};
}

bool ServiceNetwork::CloseRoom() {
    if (!isMaster()) {
        return false;
    }
    // The second call is made only if the first succeeded, and true means that both did.
    return _client->SetRoomOpen(false) && _client->SetRoomVisible(false);
}

bool ServiceNetwork::LeaveRoom() {
    return _client->LeaveRoom();
}

void ServiceNetwork::LoadLevel(const std::string& scene) {
    // The client holds its dispatch and tells us (OnLoadLevel), which loads the scene.
    _client->LoadLevel(scene);
}

void ServiceNetwork::HoldForLoad(const std::string& level) {
    // The queue stops before the load is requested, so no message can slip in between. _holding
    // tells Pump that a stop made here is waiting to be lifted; without it dispatch would not
    // resume.
    _client->SetMessageQueueRunning(false);
    _holding = true;
    world().LoadScene(level);
}

// --- objects ----------------------------------------------------------------------------------

NetworkView* ServiceNetwork::Instantiate(std::string_view path, const engine::Vector3& position,
                                         const engine::Quaternion& rotation,
                                         engine::InstanceData data) {
    // The last argument separates the two kinds of creation: false here for an object of this
    // player, true in InstantiateRoomObject. Id 0 means that nothing was created.
    const std::int16_t id = _client->Instantiate(
        std::string(path), {position.x, position.y, position.z},
        {rotation.x, rotation.y, rotation.z, rotation.w}, ToServiceValues(data), false);
    if (id == 0) {
        spdlog::error("Instantiate({}): the room refused it", path);
        return nullptr;
    }
    // A non-zero id does not promise a view: this is nullptr when OnInstantiate dropped the
    // creation, for instance because the id was already taken.
    return Find(id);  // made by OnInstantiate before the client returned
}

NetworkView* ServiceNetwork::InstantiateRoomObject(std::string_view path,
                                                   const engine::Vector3& position,
                                                   const engine::Quaternion& rotation,
                                                   engine::InstanceData data) {
    // The master check comes before the client is asked, so this case gets its own message instead
    // of the general refusal below.
    if (!isMaster()) {
        spdlog::error("InstantiateRoomObject({}): only the master creates room objects", path);
        return nullptr;
    }
    const std::int16_t id = _client->Instantiate(
        std::string(path), {position.x, position.y, position.z},
        {rotation.x, rotation.y, rotation.z, rotation.w}, ToServiceValues(data), true);
    if (id == 0) {
        spdlog::error("InstantiateRoomObject({}): the room refused it", path);
        return nullptr;
    }
    return Find(id);
}

void ServiceNetwork::Destroy(NetworkView& view) {
    const std::int32_t id = view.viewId();
    if (_client->object(static_cast<std::int16_t>(id)) == nullptr) {
        // Nobody else knows it: a local object.
        world().Destroy(&view.object());
        return;
    }
    // For an object the client knows, the local copy is not removed here but in OnDestroy, when
    // the client reports it. After a refusal the copy therefore stays in the world.
    if (!_client->Destroy(static_cast<std::int16_t>(id))) {
        spdlog::warn("destroy of view {} refused: this client neither owns it nor is master", id);
    }
}

void ServiceNetwork::OnInstantiate(const service::NetworkObjectInfo& object) {
    std::string error;
    // Both the data and the id are checked before CreateLocal, so a dropped creation leaves the
    // world untouched.
    std::optional<engine::InstanceData> data = ToInstanceData(object.data, error);
    if (!data) {
        spdlog::warn("creation of {} (view {}) from player {} dropped: {}", object.prefab,
                     object.viewId, object.creator, error);
        return;
    }
    // The first holder of an id keeps it; replacing it would pull an object out from under those
    // who use it.
    if (NetworkView* existing = Find(object.viewId)) {
        spdlog::warn("creation of {} (view {}) from player {} dropped: the id is taken by \"{}\"",
                     object.prefab, object.viewId, object.creator, existing->object().name());
        return;
    }
    const engine::World::Scope scope(world());
    CreateLocal(object.prefab,
                engine::Vector3(object.position.x, object.position.y, object.position.z),
                engine::Quaternion(object.rotation.x, object.rotation.y, object.rotation.z,
                                   object.rotation.w),
                std::move(*data), object.viewId, object.owner, object.creator);
}

void ServiceNetwork::OnDestroy(std::int16_t viewId) {
    // An id without a view is ignored, which is the normal case after a creation that was dropped
    // above.
    if (NetworkView* view = Find(viewId)) {
        world().Destroy(&view->object());
    }
}

void ServiceNetwork::OnViewRegistered(NetworkView& view) {
    // View ids end at 32767, the largest std::int16_t, so the narrowing loses nothing.
    const auto id = static_cast<std::int16_t>(view.viewId());
    // Only ids of scene-placed objects are announced. Created objects, whose ids the server hands
    // out from 1024 up, go straight on to the state writer.
    if (id >= 1 && id <= kMaxSceneViewId) {
        _client->RegisterSceneObject(id);
    }
    const engine::Ref<NetworkView> ref(&view);
    // The writer can be run long after this call, so it holds a Ref and resolves it each time
    // instead of keeping the reference passed in. Returning with `out` untouched means there is
    // nothing to send, as for a destroyed or inactive object.
    _client->SetStateWriter(id, [this, ref, id](service::ValueList& out) {
        NetworkView* v = ref.get();
        if (v == nullptr || !v->object().activeInHierarchy()) {
            return;
        }
        StateStream stream;
        v->WriteState(stream);
        service::ValueList values = ToServiceValues(stream.values());
        // Most objects (a crate on the ground, a standing building) say the same thing for
        // minutes: an unchanged state goes out only once in a while, so that one lost on the
        // unreliable channel is made good without a whole room's items filling every send.
        const auto now = std::chrono::steady_clock::now();
        LastState& last = _lastStates[id];
        // With the same values, a run 100 ms after the last send is skipped, while one at 1000 ms
        // is no longer below the interval and goes out. Changed values go out at once. On the
        // first run the map entry is new and its values are empty, so any non-empty state counts
        // as changed.
        if (values == last.values && now - last.sent < kUnchangedStateInterval) {
            return;
        }
        // Copied here and moved into `out` below: the order matters, since the moved-from list
        // could no longer serve for the next comparison. The time restarts on each send, including
        // a repeat of an unchanged state.
        last.values = values;
        last.sent = now;
        out = std::move(values);
    });
}

void ServiceNetwork::OnViewUnregistered(NetworkView& view) {
    const auto id = static_cast<std::int16_t>(view.viewId());
    if (id >= 1 && id <= kMaxSceneViewId) {
        _client->UnregisterSceneObject(id);
    }
    _client->ClearStateWriter(id);
    // Ids can be used again. A leftover entry would make a new view with equal values look
    // unchanged and could hold back its first state for up to a second.
    _lastStates.erase(id);
}

std::int32_t ServiceNetwork::AllocateLocalViewId() {
    // The server hands out ids from 1024 up; local objects count down from the top.
    return AllocateViewIdFromTop();
}

// --- commands and states ----------------------------------------------------------------------

void ServiceNetwork::SendCommand(NetworkView& view, std::string_view name, CommandTarget target,
                                 NetValues args) {
    const auto id = static_cast<std::int16_t>(view.viewId());
    // No handler is called from here directly; the command runs when the client hands it to OnRpc.
    // Rpc reports only success or failure, so the reason in the warning is worked out from
    // inRoom().
    if (!_client->Rpc(id, std::string(name), ToRpcTarget(target), ToServiceValues(args),
                      target.actorNumber)) {
        spdlog::warn("command {} for view {} not sent: {}", name, id,
                     _client->inRoom() ? "the room does not know the view" : "not in a room");
    }
}

void ServiceNetwork::OnRpc(std::int16_t viewId, const std::string& name,
                           const service::ValueList& args, const service::MessageInfo& info) {
    std::string error;
    std::optional<NetValues> values = FromServiceValues(args, error);
    // The arguments are decoded in full before the sender is looked up or any handler runs, so a
    // bad value drops the command with no side effects.
    if (!values) {
        spdlog::warn("command {} for view {} from player {} dropped: {}", name, viewId, info.sender,
                     error);
        return;
    }
    CommandInfo ci;
    ci.sender = PlayerOf(info.sender);
    ci.viewId = viewId;
    // The service counts in milliseconds and the game in seconds: 12500 becomes 12.5.
    ci.serverTime = static_cast<double>(info.serverTime) / 1000.0;
    const engine::World::Scope scope(world());
    DeliverCommand(viewId, name, *values, ci);
}

void ServiceNetwork::OnState(std::int16_t viewId, const service::ValueList& values,
                             const service::MessageInfo& info) {
    std::string error;
    std::optional<NetValues> decoded = FromServiceValues(values, error);
    if (!decoded) {
        spdlog::warn("state for view {} from player {} dropped: {}", viewId, info.sender, error);
        return;
    }
    StateStream stream(std::move(*decoded));
    // The time has to be on the stream before DeliverState, because the behaviours read the stream
    // inside that call.
    stream.SetServerTime(static_cast<double>(info.serverTime) / 1000.0);
    const engine::World::Scope scope(world());
    DeliverState(viewId, stream);
}

// --- ownership --------------------------------------------------------------------------------

void ServiceNetwork::RequestOwnership(NetworkView& view) {
    const auto id = static_cast<std::int16_t>(view.viewId());
    // Three things must hold for the local answer: the client knows the object, the room owns it,
    // and this client is the master. Anything else, such as the master asking for another player's
    // object, goes through the client.
    if (const service::NetworkObjectInfo* obj = _client->object(id);
        obj != nullptr && obj->owner == 0 && _client->isMaster()) {
        // The server passes a request on to the object's controller, which for a room object is
        // the master: the master's own request (its pick-up of a room item) is answered here.
        service::Player self{_client->actorNumber(), _client->userId(), _client->nickname()};
        // `self` is already filled from the client's identity, so the request has a valid
        // requester even when the list holds no entry for us.
        for (const service::Player& p : _client->players()) {
            if (p.actor == self.actor) {
                self = p;
            }
        }
        // Goes through the same handler as a request from another player, so the registered
        // callbacks decide in both cases. Nothing has changed owner when this returns unless a
        // callback saw to it.
        OnOwnershipRequest(id, self);
        return;
    }
    if (!_client->RequestOwnership(id)) {
        spdlog::warn("ownership of view {} not requested: the room does not know it",
                     view.viewId());
    }
}

void ServiceNetwork::TransferOwnership(NetworkView& view, std::int32_t actorNumber) {
    // The view's owner field is not touched here; it changes in OnOwnershipTransferred, so a
    // caller should not expect ownerActor() to be new because this call was made.
    if (!_client->TransferOwnership(static_cast<std::int16_t>(view.viewId()), actorNumber)) {
        // Every client's copy of a new helicopter offers it to its player; only the master's
        // offer counts, so the others' are routine.
        spdlog::debug(
            "ownership of view {} not transferred to player {}: this client does not "
            "control it",
            view.viewId(), actorNumber);
    }
}

void ServiceNetwork::OnOwnershipRequest(std::int16_t viewId, const service::Player& requester) {
    NetworkView* view = Find(viewId);
    if (view == nullptr) {
        return;
    }
    const RoomPlayer who = ToRoomPlayer(requester);
    const engine::Ref<NetworkView> ref(view);
    const engine::World::Scope scope(world());
    NotifyCallbacks([&](NetworkCallbacks& cb) {
        // An earlier callback may have destroyed the object. The Ref is resolved again for each
        // one, and the rest are skipped once the view is gone.
        if (NetworkView* v = ref.get()) {
            cb.OnOwnershipRequest(*v, who);
        }
    });
}

void ServiceNetwork::OnOwnershipTransferred(std::int16_t viewId, std::int32_t /*oldOwner*/,
                                            std::int32_t newOwner) {
    if (NetworkView* view = Find(viewId)) {
        const engine::World::Scope scope(world());
        // This is where a transfer reported by the client reaches the view, whichever player
        // started it.
        SetOwner(*view, newOwner);
    }
}

// --- the room ---------------------------------------------------------------------------------

void ServiceNetwork::OnJoinedRoom() {
    RefreshPlayers();
    // A joiner follows the level the master last loaded.
    const std::string& level = _client->room().level;
    // An empty name means there is no level to follow yet, and the master is left out because it
    // is the one who chooses the level.
    if (!level.empty() && !isMaster()) {
        HoldForLoad(level);
    }
}

void ServiceNetwork::OnLeftRoom() {
    RefreshPlayers();
}

void ServiceNetwork::OnLoadLevel(const std::string& level) {
    HoldForLoad(level);
}

void ServiceNetwork::OnPlayerEnteredRoom(const service::Player& player) {
    // Refreshed before the callbacks, so one that asks for players() gets the client's current
    // list.
    RefreshPlayers();
    const RoomPlayer who = ToRoomPlayer(player);
    const engine::World::Scope scope(world());
    NotifyCallbacks([&](NetworkCallbacks& cb) { cb.OnPlayerEnteredRoom(who); });
}

void ServiceNetwork::OnPlayerLeftRoom(const service::Player& player) {
    RefreshPlayers();
    const engine::World::Scope scope(world());
    // The leaver's objects pass to the room, as the server and the client library do.
    for (std::int32_t id = 1; id <= kMaxViewId; ++id) {
        // Views are not indexed by owner, so the whole id range is walked. Each id is looked up at
        // its turn, and one without a view is passed over. If actor 3 leaves, views owned by 3 go
        // to 0 and all others keep their owner.
        NetworkView* view = Find(id);
        if (view != nullptr && view->ownerActor() == player.actor) {
            SetOwner(*view, 0);
        }
    }
    const RoomPlayer who = ToRoomPlayer(player);
    // Runs after the loop, so listeners already find the leaver's objects owned by the room.
    NotifyCallbacks([&](NetworkCallbacks& cb) { cb.OnPlayerLeftRoom(who); });
}

void ServiceNetwork::OnMasterClientSwitched(const service::Player& newMaster) {
    // Only the roster is copied; masterActor() asks the client each time, so there is no cached
    // master to update.
    RefreshPlayers();
    const RoomPlayer who = ToRoomPlayer(newMaster);
    const engine::World::Scope scope(world());
    NotifyCallbacks([&](NetworkCallbacks& cb) { cb.OnMasterClientSwitched(who); });
}

void ServiceNetwork::OnPlayerNicknameChanged(const service::Player& /*player*/) {
    // The copied nicknames are all that needs updating; callbacks are not notified.
    RefreshPlayers();
}

void ServiceNetwork::OnDisconnected(service::DisconnectCause cause) {
    RefreshPlayers();
    // Callbacks receive the cause as text and need not know the service's type. The string is a
    // local that lives through the whole notification.
    const std::string name(service::DisconnectCauseName(cause));
    const engine::World::Scope scope(world());
    NotifyCallbacks([&](NetworkCallbacks& cb) { cb.OnDisconnected(name); });
}

}  // namespace game
