/*
 * Builds a route of pieces ahead of the player and removes those left behind. PlatformCreator
 * joins copies of template pieces to lastPlatform, entry to exit, when the player comes within
 * viewDistance of it, and drops a copy that is blocked. Each Platform then looks after itself:
 * Step records the player's piece in activePlatform, closes the wall once the player has passed
 * the exit, and destroys the piece when the player is far away. _chainIndex gives the order along
 * the route. Awake must have found a copy's markers before Connect uses them.
 */
#include "game/world/Platform.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/core/Game.h"
#include "game/core/GameMode.h"
#include "game/core/VectorXZ.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/Item.h"
#include "game/world/BotSpawner.h"
#include "game/world/LevelManager.h"
#include "game/world/MapArea.h"
#include "game/world/NetworkGame.h"
#include "game/world/PlayerSpawner.h"
#include "game/world/PolygonControl.h"

namespace game {

using engine::Vector3;

namespace {

template <class T>
void Prune(std::vector<engine::Ref<T>>& list) {
    std::erase_if(list, [](const engine::Ref<T>& r) { return r.get() == nullptr; });
}

}  // namespace

// --- Platform -----------------------------------------------------------------------------------

void Platform::DescribeFields(engine::FieldTable& t) {
    t.Add("level", &Platform::level);
}

// The markers' local positions are compared, so this works on a template that was never placed. A
// missing marker gives 0, like an entry and exit at one point.
float Platform::Length(const engine::SceneObject& piece) {
    const engine::SceneObject* a = piece.ChildNamed("p1");
    const engine::SceneObject* b = piece.ChildNamed("p2");
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    return VectorXZ::Distance(a->transform().localPosition(), b->transform().localPosition());
}

bool Platform::isWallActive() const {
    const engine::ColliderComponent* c = _wallCollider.get();
    return c != nullptr ? c->enabled() : false;
}

void Platform::SetWallActive(bool value) {
    if (engine::ColliderComponent* c = _wallCollider.get()) {
        c->SetEnabled(value);
    }
    if (engine::MeshRenderer* r = _wallRenderer.get()) {
        r->SetEnabled(value);
    }
}

void Platform::Awake() {
    p1 = object().ChildNamed("p1");
    p2 = object().ChildNamed("p2");
    wall = object().ChildNamed("wall");
    _onPlatform = false;
    _objectsCreated = false;
    if (engine::SceneObject* w = wall.get()) {
        _wallCollider = w->GetComponentInChildren<engine::ColliderComponent>(true);
        _wallRenderer = w->GetComponentInChildren<engine::MeshRenderer>(true);
    }
    if (auto* point = object().GetComponentInChildren<PlayerSpawner>(true)) {
        _spawner = &point->object();
    }
    // What the piece places belongs to it, so that it goes with the piece.
    for (ItemSpawner* s : object().GetComponentsInChildren<ItemSpawner>(true)) {
        s->platform = &object();
    }
    for (BotSpawner* s : object().GetComponentsInChildren<BotSpawner>(true)) {
        s->platform = &object();
    }
}

void Platform::Start() {
    SetWallActive(false);
    // CreatePlatforms may destroy a blocked copy right after making it; Destroy cancels this call,
    // so such a copy places no items or bots.
    Invoke("CreateObjects", kCreateObjectsDelay, [this] { CreateObjects(); });
    if (auto* outline = object().GetComponentInChildren<PolygonControl>(true)) {
        _zone = outline->CreateZone();
        if (engine::World* w = world()) {
            w->Destroy(&outline->object());
        }
    } else {
        spdlog::warn("{}: platform piece has no outline; the player is never over it",
                     object().name());
    }
}

void Platform::CreateObjects() {
    if (_destroyed) {
        return;
    }
    // Set before the spawning so that Destroy knows to look for what the piece placed. Items need
    // no roster; bots do, and are left out when the world has none.
    _objectsCreated = true;
    for (ItemSpawner* s : object().GetComponentsInChildren<ItemSpawner>(true)) {
        s->Spawn();
    }
    engine::World* w = world();
    MatchPartners* roster = w != nullptr ? w->Get<MatchPartners>() : nullptr;
    if (roster == nullptr) {
        return;
    }
    for (BotSpawner* s : object().GetComponentsInChildren<BotSpawner>(true)) {
        roster->SpawnBot(*s);
    }
}

void Platform::Destroy() {
    if (_destroyed) {
        return;
    }
    // Marked first, so that a second call returns at once, CreateObjects places nothing and BackUp
    // passes the piece over, whether or not the object is already gone.
    _destroyed = true;
    SetEnabled(false);
    CancelInvoke();
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    const engine::SceneObject* self = &object();
    if (_objectsCreated) {
        for (const auto& r : Item::items()) {
            Item* item = r.get();
            if (item != nullptr && item->platform.get() == self && !item->isHeld()) {
                w->Destroy(&item->object());
            }
        }
        for (const auto& r : BaseObject::objects()) {
            BaseObject* obj = r.get();
            // Children go with the piece's own object below; objects that belong to the piece but
            // stand outside its hierarchy have to be destroyed one by one.
            if (obj != nullptr && obj->platform() == self &&
                !obj->object().transform().IsChildOf(self->transform())) {
                w->Destroy(&obj->object());
            }
        }
    }
    w->Destroy(&object());
}

// A visited piece is open at first, walled once the player is past the exit, and destroyed when
// the player is far. The player's piece is recorded before the comparisons below, so a walled
// piece the player has just come back to is not destroyed in that same step.
void Platform::Step(const Vector3& pos) {
    PlatformCreator* creator = PlatformCreator::active;
    if (_zone && _zone->InZone(pos)) {
        _onPlatform = true;
        if (Character* me = Character::active) {
            me->SetSpawner(_spawner.get());
        }
        if (creator != nullptr) {
            creator->activePlatform = this;
        }
    }
    const Platform* active = creator != nullptr ? creator->activePlatform.get() : nullptr;
    const float limit = creator != nullptr ? creator->destroyDistance : 0.0f;
    const bool far = Vector3::Distance(pos, transform().position()) > limit;
    if (isWallActive()) {
        // Distance is measured to the piece's position, so the player can be far from it and still
        // be over a long piece; the active check keeps that piece.
        if (active != this && far) {
            Destroy();
        }
    } else if (!_onPlatform) {
        // A piece the player cut past without ever being over it has no wall to close; once
        // the route has gone on beyond it and the player is far, it goes all the same.
        if (active != nullptr && active->_chainIndex > _chainIndex && far) {
            Destroy();
        }
    } else {
        if (const engine::SceneObject* exit = p2.get()) {
            const engine::Transform& e = exit->transform();
            // Less than 90 degrees from the exit's forward means beyond the plane through the
            // exit. With an exit at z 100 facing +z, a player straight ahead at z 105 gives 0 and
            // closes the wall; one at z 95 gives 180 and does not.
            if (VectorXZ::Angle(e.forward(), pos - e.position()) < 90.0f) {
                SetWallActive(true);
            }
        }
    }
}

void Platform::Update() {
    if (!Game::isUIReady()) {
        return;
    }
    if (const Character* me = Character::active) {
        Step(me->transform().position());
    }
}

void Platform::Connect(const Platform& platform) {
    const engine::SceneObject* exit = platform.p2.get();
    const engine::SceneObject* entry = p1.get();
    if (exit == nullptr) {
        return;
    }
    const engine::Transform& e = exit->transform();
    // The piece is turned and put on the exit first, since the entry's world position depends on
    // both. The shift then carries the entry onto the exit: with the exit at 100 and the entry 20
    // behind the piece's position, the entry lands at 80, so the piece moves to 120 and the entry
    // to 100.
    transform().SetPositionAndRotation(e.position(), engine::Quaternion::LookRotation(e.forward()));
    if (entry != nullptr) {
        transform().SetPosition(transform().position() +
                                (transform().position() - entry->transform().position()));
    }
}

// --- PlatformCreator ----------------------------------------------------------------------------

void PlatformCreator::DescribeFields(engine::FieldTable& t) {
    t.Add("createCount", &PlatformCreator::createCount, engine::FieldRange::NotNegative());
    t.Add("viewDistance", &PlatformCreator::viewDistance, engine::FieldRange::NotNegative());
    t.Add("destroyDistance", &PlatformCreator::destroyDistance, engine::FieldRange::NotNegative());
    t.Add("lastPlatform", &PlatformCreator::lastPlatform);
    t.Add("spawnObjects", &PlatformCreator::spawnObjects);
}

void PlatformCreator::Awake() {
    active.Set(this);
    // Until a piece reports the player, the starting piece counts as active, which gives Step an
    // index to compare with and keeps BackUp from removing it.
    activePlatform = lastPlatform;
}

void PlatformCreator::OnDestroy() {
    active.Clear(this);
}

// Only the first object of an entry is tested for length and level; CreatePlatforms just checks
// that the others are pieces. At level 3 the list holds entries whose first piece has level 3 or
// lower.
std::vector<SpawnInfo> PlatformCreator::GetPlatforms(int level) {
    std::vector<SpawnInfo> list;
    for (const SpawnInfo& entry : spawnObjects) {
        const engine::SceneObject* first = entry.objects.empty() ? nullptr : entry.objects[0].get();
        const Platform* piece = first != nullptr ? first->GetComponent<Platform>() : nullptr;
        const bool fit = piece != nullptr && Platform::Length(*first) >= Platform::kMinLength;
        if (!fit) {
            const void* key = first;
            // The first object's address is remembered so that an unfit entry is warned about
            // once, not on every pass.
            if (std::find(_refused.begin(), _refused.end(), key) == _refused.end()) {
                _refused.push_back(first);
                spdlog::warn(
                    "{}: entry {} is no platform piece with an entry and exit apart; "
                    "never chosen",
                    object().name(), first != nullptr ? first->name() : "(empty)");
            }
            continue;
        }
        if (piece->level <= level) {
            list.push_back(entry);
        }
    }
    return list;
}

bool PlatformCreator::LineCasting(const Platform& platform) const {
    const engine::SceneObject* exit = platform.p2.get();
    auto* physics = GetSystem<engine::PhysicsSystem>();
    if (exit == nullptr || physics == nullptr) {
        return false;
    }
    const MapArea* area = MapArea::active;
    // The line starts above the exit at half the map area's maxHeigth and follows the exit's
    // forward. With maxHeigth 80 and viewDistance 300 it starts 40 up and ends 300 further on.
    const float lift = area != nullptr ? area->maxHeigth * 0.5f : 0.0f;
    const engine::Transform& e = exit->transform();
    const Vector3 from = e.position() + Vector3::up() * lift;
    const Vector3 to = from + e.forward() * viewDistance;
    engine::RaycastHit hit;
    return physics->Linecast(from, to, static_cast<engine::LayerMask>(CollisionMask::Eye), hit);
}

bool PlatformCreator::RunsIntoGround(const Platform& platform) const {
    const engine::World* w = world();
    if (w == nullptr) {
        return false;
    }
    const std::vector<engine::TerrainCollider*> grounds =
        w->FindObjectsOfType<engine::TerrainCollider>();
    if (grounds.empty()) {
        return false;
    }
    // Along each deck box: its middle and both edges, a helicopter's height over its top.
    for (engine::Transform* child : platform.transform().children()) {
        const engine::SceneObject& part = child->object();
        const auto* deck = part.GetComponent<engine::BoxCollider>();
        if (deck == nullptr || part.name().rfind("deck", 0) != 0) {
            continue;
        }
        const Vector3 half = deck->size * 0.5f;
        // The lines are worked out in the deck's own space and then turned into world points, so a
        // tilted deck is followed. A box of size (20, 2, 100) centred on 0 is checked at x -10, 0
        // and 10, from z -50 to 50, at height 1 plus kFlightClearance.
        const float y = deck->center.y + half.y + kFlightClearance;
        for (const float side : {-1.0f, 0.0f, 1.0f}) {
            const float x = deck->center.x + side * half.x;
            const Vector3 from = child->TransformPoint({x, y, deck->center.z - half.z});
            const Vector3 to = child->TransformPoint({x, y, deck->center.z + half.z});
            const float length = Vector3::Distance(from, to);
            if (length <= 0.0f) {
                continue;
            }
            const engine::Ray ray(from, to - from);
            for (const engine::TerrainCollider* ground : grounds) {
                engine::RaycastHit hit;
                if (ground->Raycast(ray, length, hit)) {
                    return true;
                }
            }
        }
    }
    return false;
}

int PlatformCreator::CreatePlatforms() {
    engine::World* w = world();
    if (w == nullptr) {
        return 0;
    }
    const LevelManager* run = LevelManager::active;
    const int level = run != nullptr ? run->level : 0;
    const std::vector<SpawnInfo> offered = GetPlatforms(level);
    int laid = 0;
    int blocked = 0;
    for (int attempt = 0; attempt < createCount; ++attempt) {
        const SpawnInfo* entry = SpawnInfo::SelectRandom(offered);
        if (entry == nullptr) {
            if (_warnedEmptyLevel != level) {
                _warnedEmptyLevel = level;
                spdlog::warn("{}: no platform piece is offered at level {}; the route waits",
                             object().name(), level);
            }
            break;
        }
        for (const engine::ObjectRef& ref : entry->objects) {
            const engine::SceneObject* tpl = ref.get();
            // Read again for each object, as the one before may have become the end of the route.
            // When a piece is blocked, the next object of the entry is joined to the same end
            // instead.
            const Platform* last = lastPlatform.get();
            if (tpl == nullptr || last == nullptr) {
                continue;
            }
            engine::SceneObject* copy = w->Instantiate(*tpl);
            Platform* piece = copy != nullptr ? copy->GetComponent<Platform>() : nullptr;
            if (piece == nullptr) {
                if (copy != nullptr) {
                    w->Destroy(copy);
                }
                continue;
            }
            piece->Connect(*last);
            if (LineCasting(*piece) || RunsIntoGround(*piece)) {
                spdlog::info("{}{}", kDestroyedLog, copy->name());
                piece->Destroy();
                ++blocked;
                continue;
            }
            // Numbered only once accepted: after a last piece with index 7 this one gets 8. BackUp
            // finds a piece's predecessor by this step of one.
            piece->_chainIndex = last->_chainIndex + 1;
            lastPlatform = piece;
            ++laid;
        }
    }
    // Spawn points of removed pieces read as missing; the lists need not keep them.
    Prune(ItemSpawner::spawners());
    Prune(BotSpawner::spawners());
    Prune(PlayerSpawner::spawners());
    // Counts passes in a row that laid nothing and had pieces blocked; a piece laid, or none to
    // try, starts the count again. If BackUp refuses, the count stays up and the next blocked pass
    // asks again.
    _blockedSteps = laid == 0 && blocked > 0 ? _blockedSteps + 1 : 0;
    if (_blockedSteps >= kBackUpAfter && BackUp()) {
        _blockedSteps = 0;
    }
    return laid;
}

// Gives up the last piece so that another can be tried from the exit before it. It refuses if the
// player is or has been on that piece, or if its predecessor is gone, since the route would then
// have no end to build from.
bool PlatformCreator::BackUp() {
    Platform* last = lastPlatform.get();
    engine::World* w = world();
    if (last == nullptr || w == nullptr || last == activePlatform.get() || last->onPlatform()) {
        return false;
    }
    Platform* before = nullptr;
    for (Platform* p : w->FindObjectsOfType<Platform>()) {
        if (!p->_destroyed && p->_chainIndex == last->_chainIndex - 1) {
            before = p;
            break;
        }
    }
    if (before == nullptr) {
        return false;
    }
    spdlog::info("{}{} (dead end)", kBackUpLog, last->object().name());
    last->Destroy();
    lastPlatform = before;
    return true;
}

int PlatformCreator::livePieceCount() const {
    const engine::World* w = world();
    return w != nullptr ? static_cast<int>(w->FindObjectsOfType<Platform>().size()) : 0;
}

void PlatformCreator::Update() {
    if (!Game::isUIReady()) {
        return;
    }
    const Character* me = Character::active;
    const Platform* last = lastPlatform.get();
    if (me == nullptr || last == nullptr) {
        return;
    }
    if (engine::Clock::time() < _nextTry) {
        return;
    }
    // A pass that lays something sets no delay, so later frames go on extending until the last
    // piece is viewDistance away. A pass that lays nothing waits kRetryDelay, or blocked copies
    // could be made and destroyed every frame.
    if (Vector3::Distance(me->transform().position(), last->transform().position()) <
        viewDistance) {
        if (CreatePlatforms() == 0) {
            _nextTry = engine::Clock::time() + kRetryDelay;
        }
    }
}

}  // namespace game
