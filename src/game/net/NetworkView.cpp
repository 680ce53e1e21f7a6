/*
 * Ties a scene object to its world's Network. The view registers when it wakes and unregisters
 * when it is destroyed; in between it passes outgoing commands and ownership calls to the seam,
 * and hands arriving commands and state to the object's components. A NetworkBehaviour reaches all
 * this through the nearest view on its object or a parent. A view id of 0 means no network
 * identity, and an object without a network counts as controlled locally.
 */
#include "game/net/NetworkView.h"

#include <spdlog/spdlog.h>

#include <utility>

#include "engine/scene/Scene.h"
#include "game/net/Network.h"

namespace game {

void NetworkView::DescribeFields(engine::FieldTable& t) {
    t.Add("viewId", &NetworkView::_viewId);
}

Network* NetworkView::network() const {
    engine::World* w = world();
    // Network::Of supplies an offline seam when the world has none, so the result is null only
    // without a world.
    return w != nullptr ? &Network::Of(*w) : nullptr;
}

const RoomPlayer* NetworkView::owner() const {
    Network* n = network();
    // Owner 0 stands for no player, so it is not looked up.
    return n != nullptr && _owner != 0 ? n->FindPlayer(_owner) : nullptr;
}

std::int32_t NetworkView::controllerActor() const {
    Network* n = network();
    // Without a network the raw owner is returned, so a 0 is not resolved to the master.
    return n != nullptr ? n->ControllerOf(*this) : _owner;
}

bool NetworkView::isMine() const {
    Network* n = network();
    return n == nullptr || n->IsMine(*this);
}

void NetworkView::SendValues(std::string_view name, CommandTarget target, NetValues args) {
    Network* n = network();
    if (n == nullptr || _viewId == 0) {
        spdlog::warn("command {} of \"{}\" dropped: the object has no network identity", name,
                     object().name());
        return;
    }
    n->SendCommand(*this, name, target, std::move(args));
}

void NetworkView::RequestOwnership() {
    // Without an identity the request is ignored silently, unlike a command, which logs a warning.
    if (Network* n = network(); n != nullptr && _viewId != 0) {
        n->RequestOwnership(*this);
    }
}

void NetworkView::TransferOwnership(std::int32_t actorNumber) {
    if (Network* n = network(); n != nullptr && _viewId != 0) {
        n->TransferOwnership(*this, actorNumber);
    }
}

// Runs the command on every component whose type has it. One failure does not stop the rest; the
// first error is returned, and an empty string means success.
std::string NetworkView::Receive(std::string_view name, std::span<const NetValue> args,
                                 const CommandInfo& info) {
    // A handler may destroy the object, so the loop checks this handle before each component.
    const engine::Ref<engine::SceneObject> self(&object());
    bool known = false;
    std::string error;
    // A handler may add components; walk a copy of the list by handle.
    std::vector<engine::Ref<engine::Component>> components;
    for (engine::Component* c : object().components()) {
        components.emplace_back(c);
    }
    for (const auto& ref : components) {
        engine::Component* c = ref.get();
        if (c == nullptr || self.get() == nullptr) {
            continue;
        }
        const CommandTable* table = CommandRegistry::Global().Find(c->type());
        const CommandTable::Entry* entry = table != nullptr ? table->Find(name) : nullptr;
        if (entry == nullptr) {
            continue;
        }
        known = true;
        std::string why = entry->invoke(*c, info, args);
        if (!why.empty() && error.empty()) {
            error = c->type().name + "." + std::string(name) + ": " + why;
        }
    }
    // object() is used here only when no handler ran, so it cannot have been destroyed by one.
    if (!known) {
        return "no component of \"" + object().name() + "\" has that command";
    }
    return error;
}

// The behaviours write one after another with no marker between them here, so the reading side
// needs the same behaviours in the same component order.
void NetworkView::WriteState(StateStream& stream) {
    for (engine::Component* c : object().components()) {
        if (auto* b = dynamic_cast<NetworkBehaviour*>(c)) {
            b->OnNetworkState(stream);
        }
    }
}

bool NetworkView::ReadState(StateStream& stream) {
    for (engine::Component* c : object().components()) {
        if (auto* b = dynamic_cast<NetworkBehaviour*>(c)) {
            b->OnNetworkState(stream);
            if (!stream.ok()) {
                spdlog::warn("state of view {} dropped at {}: {}", _viewId, c->type().name,
                             stream.error());
                // Stops at the first failure, since later behaviours would read from the wrong
                // position. Those before it have already read their part.
                return false;
            }
        }
    }
    return true;
}

void NetworkView::Awake() {
    if (engine::World* w = world()) {
        Network::Of(*w).Register(*this);
    }
}

void NetworkView::OnDestroy() {
    if (engine::World* w = world()) {
        // Uses Get, not Of, so that destroying a view does not create an offline seam just to
        // unregister from it.
        if (Network* n = w->Get<Network>()) {
            n->Unregister(*this);
        }
    }
}

// --- NetworkBehaviour -----------------------------------------------------------------------

NetworkView* NetworkBehaviour::networkView() const {
    // The view found is cached by handle; once it is destroyed the handle gives null and the
    // parents are searched again.
    if (NetworkView* v = _view.get()) {
        return v;
    }
    NetworkView* v = object().GetComponentInParent<NetworkView>(true);
    _view = engine::Ref<NetworkView>(v);
    return v;
}

std::int32_t NetworkBehaviour::viewId() const {
    const NetworkView* v = networkView();
    return v != nullptr ? v->viewId() : 0;
}

bool NetworkBehaviour::isMine() const {
    const NetworkView* v = networkView();
    // No view counts as mine, so the behaviour also acts on an object that is not networked.
    return v == nullptr || v->isMine();
}

void NetworkBehaviour::SendValues(std::string_view name, CommandTarget target, NetValues args) {
    if (NetworkView* v = networkView()) {
        v->SendValues(name, target, std::move(args));
        return;
    }
    spdlog::warn("command {} of \"{}\" dropped: the object has no NetworkView", name,
                 object().name());
}

}  // namespace game
