// A headless match scene for the objects tests: a world with physics and the asset database
// stepped at the fixed physics step, a match controller, characters made from a test template
// with creation data, and fakes of the match rules, the combat feed and the network that the
// floors above would register.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/MediaSystem.h"
#include "engine/assets/Assets.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/widgets/Widgets.h"
#include "game/GameComponents.h"
#include "game/core/Game.h"
#include "game/core/MatchEvents.h"
#include "game/flight/CameraController.h"
#include "game/flight/CameraShake.h"
#include "game/net/Network.h"
#include "game/net/NetworkView.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Character.h"
#include "game/objects/MatchRules.h"
#include "game/objects/SpawnerLookup.h"
#include "game/objects/Team.h"
#include "game/ui/UIMessage.h"

namespace game::testing {

// A pointer the test relies on (aborts the test run when it is null).
template <class T>
T& Deref(T* p) {
    if (p == nullptr) {
        ADD_FAILURE() << "an expected object is missing";
        std::abort();
    }
    return *p;
}
template <class T>
T& Deref(const engine::Ref<T>& ref) {
    return Deref(ref.get());
}

// A character of a test template: a capsule controller on the object, a kinematic hull box
// under "root" with a fuselage renderer, three skins, and the game's effect templates.
inline constexpr const char* kTestCharacter = R"({
  "name": "TestHeli",
  "components": [
    {"type": "NetworkView"},
    {"type": "CharacterController", "fields": {"radius": 1.2, "height": 2.6}},
    {"type": "SoundSource"},
    {"type": "Character", "fields": {
      "type": "Heli", "id": "heli_test", "title": "Test", "height": 2.8,
      "maxHealth": 400, "maxArmor": 100, "explosionSize": 1.6,
      "smokeEffect": {"template": "Effects/fx_smoke_heli"},
      "impactEffect": {"template": "Effects/fx_impact_metal"},
      "explosionEffect": {"template": "Effects/fx_explosion_air"},
      "bodies": [{"ref": "root/fuselage"}, {"ref": "root/tail"}],
      "skins": ["Textures/scout_desert", "Textures/scout_forest", "Textures/scout_navy"],
      "sch": {"maxSpeed": 50, "acceleration": 15, "deceleration": 15}}}
  ],
  "children": [
    {"name": "root", "position": [0, 1.4, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [2.4, 2.8, 9.5]}},
      {"type": "Rigidbody", "fields": {"isKinematic": true, "mass": 2000}}],
     "children": [
      {"name": "fuselage", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Primitives/Box"}}]},
      {"name": "tail", "position": [0, 0, -5], "components": [{"type": "MeshRenderer", "fields": {"mesh": "Primitives/Box"}}]}]}
  ]
})";

// The lifecycle's rules as a test sets them.
class TestRules : public MatchRules {
public:
    std::vector<ObjectType> playerTypes{ObjectType::Heli};
    bool completed = false;
    bool IsPlayer(ObjectType type) const override {
        return std::find(playerTypes.begin(), playerTypes.end(), type) != playerTypes.end();
    }
    engine::Color playerColor() const override { return {0, 1, 0, 1}; }
    engine::Color botPlayerColor() const override { return {1, 0.5f, 0, 1}; }
    bool isGameCompleted() const override { return completed; }
};

// What the match reported for the kill board, the hit marker, the hit flash and the run's score,
// read from its events as the HUD and the run read them.
class RecordingFeed {
public:
    std::vector<std::string> kills;  // "killer>victim"
    std::vector<std::string> zoneDeaths;
    std::vector<float> hitMarkers;
    int flashes = 0;
    std::vector<std::string> destroyed;  // a character by its player id, else its template id

    // Takes in the events since the last look.
    void Catch(const MatchEvents& events) {
        events.Read(_cursor, [this](const MatchEvent& e) {
            switch (e.kind) {
                case MatchEventKind::Kill:
                    kills.push_back(e.text + ">" + e.otherText);
                    break;
                case MatchEventKind::ZoneDeath:
                    zoneDeaths.push_back(e.text);
                    break;
                case MatchEventKind::HitMarker:
                    hitMarkers.push_back(e.value);
                    break;
                case MatchEventKind::BulletDamage:
                    ++flashes;
                    break;
                case MatchEventKind::EnemyDestroyed:
                    destroyed.push_back(e.text);
                    break;
                default:
                    break;
            }
        });
    }

private:
    std::uint64_t _cursor = 0;
};

// Spawn points by id, as the map would give them.
class TestSpawners : public SpawnerLookup {
public:
    std::map<int, engine::SceneObject*> players;
    std::map<int, engine::SceneObject*> bots;
    engine::SceneObject* FindPlayerSpawner(int id) const override {
        auto it = players.find(id);
        return it != players.end() ? it->second : nullptr;
    }
    engine::SceneObject* FindBotSpawner(const engine::SceneObject*, int id) const override {
        auto it = bots.find(id);
        return it != bots.end() ? it->second : nullptr;
    }
};

// A room seen from one client (actor 1, user "u-1", master unless told otherwise): what was
// sent, which room objects were made, and owners as the test sets them.
class RoomNetwork : public Network {
public:
    explicit RoomNetwork(engine::World& world) : Network(world) {}

    std::vector<RoomPlayer> room{{1, "u-1", "Me"}, {2, "p2", "Two"}, {3, "p3", "Three"}};
    std::int32_t master = 1;
    struct Sent {
        std::string name;
        CommandTarget target;
        NetValues args;
    };
    std::vector<Sent> sent;
    std::vector<std::string> roomObjects;

    // A room that plays offline until the test says (the world's one online flag).
    bool offline = false;
    bool isOffline() const override { return offline; }
    bool isConnected() const override { return true; }
    bool inRoom() const override { return true; }
    const RoomPlayer& localPlayer() const override { return room.front(); }
    std::int32_t masterActor() const override { return master; }
    std::span<const RoomPlayer> players() const override { return room; }
    int serializationRate() const override { return 10; }
    double serverTime() const override { return 0.0; }
    int roundTripTime() const override { return 0; }
    bool CloseRoom() override { return true; }
    bool LeaveRoom() override { return false; }
    void LoadLevel(const std::string&) override {}
    NetworkView* Instantiate(std::string_view, const engine::Vector3&, const engine::Quaternion&,
                             engine::InstanceData) override {
        return nullptr;
    }
    NetworkView* InstantiateRoomObject(std::string_view path, const engine::Vector3&,
                                       const engine::Quaternion&, engine::InstanceData) override {
        roomObjects.emplace_back(path);
        return nullptr;
    }
    void Destroy(NetworkView&) override {}
    void SendCommand(NetworkView&, std::string_view name, CommandTarget target,
                     NetValues args) override {
        sent.push_back({std::string(name), target, std::move(args)});
    }
    void RequestOwnership(NetworkView&) override {}
    void TransferOwnership(NetworkView& view, std::int32_t actor) override {
        SetOwner(view, actor);
    }

    // 0: the room's (controlled by the master), as objects placed in a scene are.
    void SetOwnerOf(NetworkBehaviour& c, std::int32_t actor) {
        SetOwner(Deref(c.networkView()), actor);
    }
    // A command arriving from `sender` for the character.
    void Arrive(Character& c, std::string_view name, std::int32_t sender, NetValues args) {
        CommandInfo info;
        info.sender = *FindPlayer(sender);
        info.viewId = c.viewId();
        DeliverCommand(c.viewId(), name, args, info);
    }
};

class ObjectsHarness {
public:
    ObjectsHarness() {
        engine::RegisterEngineComponents();
        engine::RegisterWidgetComponents();
        engine::RegisterPhysicsComponents();
        engine::RegisterMediaLoaders(db);
        engine::RegisterWidgetAssets(db);
        RegisterGameComponents();
        engine::Clock::Reset();
        engine::Random::Seed(13);
        Game::selection() = {};
        Game::Initialize(false);
        db.Serve(world);
        world.Set<MatchRules>(&rules);
        world.Set<SpawnerLookup>(&spawners);
        loop.AddSystem(physics);
        world.CreateObject("Game")->AddComponent<Game>();
        characterTemplate = db.ParseTemplate(kTestCharacter, "tests/TestHeli.json");
        EXPECT_TRUE(db.errors().empty());
        // Time well past the first shake interval.
        Run(3.0f);
    }
    ~ObjectsHarness() {
        loop.RemoveSystem(physics);
        world.Clear();
        if (characterTemplate) {
            engine::SceneObject::DeleteDetached(characterTemplate.release());
        }
    }
    ObjectsHarness(const ObjectsHarness&) = delete;
    ObjectsHarness& operator=(const ObjectsHarness&) = delete;

    void Frame() {
        loop.Step(loop.fixedDeltaTime());
        feed.Catch(MatchEvents::In(world.context()));
    }
    // What the match reported so far.
    RecordingFeed& Feed() {
        feed.Catch(MatchEvents::In(world.context()));
        return feed;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    void Run(float seconds) { Frames(static_cast<int>(seconds / loop.fixedDeltaTime() + 0.5f)); }

    std::shared_ptr<Team> AddTeam(int id, engine::Color color = engine::Color::red()) {
        auto t = std::make_shared<Team>();
        t->id = id;
        t->name = "Team " + std::to_string(id);
        t->color = color;
        Team::Add(t);
        return t;
    }

    // A character from the test template with its creation data, started.
    Character* Spawn(bool isPlayer, const std::string& id, const std::string& name, int team = 0,
                     engine::Vector3 position = {}, int skin = 0, int spawner = 0) {
        engine::SceneObject* o =
            world.Instantiate(*characterTemplate, position, engine::Quaternion::identity(), nullptr,
                              Character::CreateData(isPlayer, id, name, skin, spawner, team));
        Frame();  // its start step
        return o != nullptr ? o->GetComponent<Character>() : nullptr;
    }

    // The match camera at `position` looking at `target`, with its shake.
    CameraController& MakeCamera(engine::Vector3 position, engine::Vector3 target) {
        engine::SceneObject& rigObject = Deref(world.CreateObject("Rig"));
        rigObject.SetActive(false);
        engine::SceneObject& eye = Deref(world.CreateObject("Camera", &rigObject.transform()));
        eye.AddComponent<engine::Camera>()->farClipPlane = 2000.0f;
        eye.AddComponent<CameraShake>();
        auto* rig = rigObject.AddComponent<CameraController>();
        rigObject.transform().SetPosition(position);
        rigObject.transform().SetForward(target - position);
        rigObject.SetActive(true);
        return *rig;
    }

    // A line for the messages, made from the HUD's template.
    UIMessage* MessageLine() {
        engine::SceneObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<engine::RectTransform>();
        canvas->AddComponent<engine::Canvas>();
        engine::SceneObject* o = world.CreateObject("Message", &canvas->transform());
        o->AddComponent<engine::RectTransform>();
        auto* m = o->AddComponent<UIMessage>();
        m->messageTemplate = "UI/Message";
        return m;
    }
    // The text of the message on screen, "" when none.
    static std::string ShownMessage() {
        UIMessage* line = UIMessage::active;
        if (line != nullptr) {
            line->ReadEvents();  // what the match reported since its last frame
        }
        engine::SceneObject* m = line != nullptr ? line->lastMessage.get() : nullptr;
        engine::SceneObject* text = m != nullptr ? m->FindChild("text") : nullptr;
        auto* t = text != nullptr ? text->GetComponent<engine::Text>() : nullptr;
        return t != nullptr ? t->text : std::string();
    }

    engine::AssetDatabase db;
    engine::World world;
    engine::FrameLoop loop{world};
    engine::PhysicsSystem physics{world};
    TestRules rules;
    RecordingFeed feed;
    TestSpawners spawners;
    std::unique_ptr<engine::SceneObject> characterTemplate;
};

}  // namespace game::testing
