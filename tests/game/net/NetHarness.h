// A world with an asset database on a scratch folder of templates, captured log lines, and a
// small networked test unit that records what it saw and which commands reached it.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "game/net/Commands.h"
#include "game/net/Network.h"
#include "game/net/NetworkView.h"
#include "game/net/OfflineNetwork.h"

namespace game::testing {

// Gives the commands an enum argument to carry. The names are registered at the end of the file.
enum class Shot : std::int32_t { None = 0, Bullet = 1, Rocket = 2 };

// Remembers what its object looked like when it woke, and every command that ran.
class NetTestUnit : public NetworkBehaviour {
public:
    // One shape serves both commands. CmdPing fills in just the name and sender and leaves the
    // rest at their defaults.
    struct Call {
        std::string name;
        std::int32_t sender = 0;
        std::string text;
        float amount = 0.0f;
        Shot shot = Shot::None;
    };

    // Stays -1 when Awake finds no network view, as on an object made from Test/Plain, so a test
    // can tell "no view" from a real id.
    std::int32_t awakeViewId = -1;
    std::int32_t awakeOwner = -1;
    engine::InstanceData awakeData;
    engine::Vector3 awakePosition;
    std::vector<Call> calls;
    CharacterNetworkData state;
    engine::Vector3 aim;

    // Senders pass these names as strings, so they must match exactly. The parameters after
    // CommandInfo set what a sender must supply: CmdHit takes a string, a float and a Shot,
    // CmdPing nothing.
    static void DescribeCommands(CommandTable& t) {
        t.Add("CmdHit", &NetTestUnit::CmdHit);
        t.Add("CmdPing", &NetTestUnit::CmdPing);
    }
    void CmdHit(const CommandInfo& info, std::string who, float amount, Shot shot) {
        calls.push_back({"CmdHit", info.sender.actorNumber, std::move(who), amount, shot});
    }
    void CmdPing(const CommandInfo& info) {
        calls.push_back({"CmdPing", info.sender.actorNumber, {}, 0.0f, Shot::None});
    }

    // Takes a snapshot instead of asking later, so a test can prove what was already set at this
    // moment. Data and position are read even without a view.
    void Awake() override {
        if (const NetworkView* v = networkView()) {
            awakeViewId = v->viewId();
            awakeOwner = v->ownerActor();
        }
        awakeData = object().instantiationData();
        awakePosition = transform().position();
    }
    // One method serves both directions, so the reads must follow the order of the writes: first
    // the record, then the aim.
    void OnNetworkState(StateStream& stream) override {
        if (stream.isWriting()) {
            stream.Write(state);
            stream.Write(aim);
        } else {
            // Reads go into locals and are stored only when both succeed. A stream that ends after
            // the record leaves state and aim as they were.
            CharacterNetworkData d;
            engine::Vector3 a;
            if (stream.Read(d) && stream.Read(a)) {
                state = d;
                aim = a;
            }
        }
    }
};

// Follows the room's events.
class NetTestListener : public engine::Component, public NetworkCallbacks {
public:
    std::vector<std::pair<std::int32_t, std::int32_t>> transfers;  // view id, previous owner
    void OnOwnershipTransferred(NetworkView& view, std::int32_t previousOwner) override {
        transfers.emplace_back(view.viewId(), previousOwner);
    }
};

// Routes the default logger into a string ("level message" per line) while alive.
class LogLines {
public:
    LogLines() : _previous(spdlog::default_logger()) {
        // The sink keeps a reference to _stream, so this object must outlive its use as the
        // default logger. The destructor body restores the previous logger before the members are
        // destroyed. The sink is the single-threaded kind, so log from one thread only.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(_stream);
        // A warning "lost" becomes the line "warning lost", so tests can match on level and text
        // together.
        sink->set_pattern("%l %v");
        auto logger = std::make_shared<spdlog::logger>("net-test", sink);
        // Lets the lowest levels through too, since spdlog loggers start at info.
        logger->set_level(spdlog::level::trace);
        spdlog::set_default_logger(logger);
    }
    ~LogLines() { spdlog::set_default_logger(_previous); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::string text() const { return _stream.str(); }
    bool Contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    std::ostringstream _stream;
    std::shared_ptr<spdlog::logger> _previous;
};

// Each test gets a fresh folder, database and world. Derived fixtures call this SetUp first and
// this TearDown last.
class NetWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // Templates name their components by string, so both types are registered before any
        // template is loaded.
        engine::ComponentRegistry::Global().Add<NetworkView>("NetworkView");
        RegisterNetworked<NetTestUnit>(engine::ComponentRegistry::Global(), "NetTestUnit");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, for example
        // net/LoopbackNetworkTest.DestroyingRemovesEveryCopy, so tests do not share files.
        root = std::filesystem::path(RS_TEST_OUTPUT_DIR) / "net" /
               (std::string(info->test_suite_name()) + "." + info->name());
        // Clears what an earlier run left, so an old template cannot be picked up.
        std::filesystem::remove_all(root);
        Write("templates/Test/Unit.json",
              R"({"name": "Unit", "components": [{"type": "NetworkView"},
                  {"type": "NetTestUnit"}]})");
        Write("templates/Test/Plain.json",
              R"({"name": "Plain", "components": [{"type": "NetTestUnit"}]})");
        db = std::make_unique<engine::AssetDatabase>(root);
        world = std::make_unique<engine::World>();
        db->Serve(*world);
    }
    void TearDown() override {
        // The world goes before the database that serves it.
        world.reset();
        db.reset();
    }

    void Write(const std::string& relative, const std::string& text) const {
        const auto p = root / relative;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything loads it.
        std::ofstream(p) << text;
    }
    Network& net() { return Network::Of(*world); }
    // Passes null through, so a test can look up a view and its unit and assert once on the
    // result.
    static NetTestUnit* Unit(NetworkView* view) {
        return view != nullptr ? view->GetComponent<NetTestUnit>() : nullptr;
    }
    // A networked object made in code, as a scene places one.
    NetworkView* Placed(const std::string& name, std::int32_t sceneViewId) {
        // Placed("Door", 5) writes templates/Test/Door.json with viewId 5 and loads it as
        // Test/Door. Reusing a name overwrites the earlier file.
        std::string file = "templates/Test/" + name + ".json";
        Write(file, R"({"name": ")" + name +
                        R"(", "components": [{"type": "NetworkView", "fields": {"viewId": )" +
                        std::to_string(sceneViewId) + R"(}}, {"type": "NetTestUnit"}]})");
        engine::SceneObject* t = db->LoadTemplate("Test/" + name);
        if (t == nullptr) {
            return nullptr;
        }
        return world->Instantiate(*t)->GetComponent<NetworkView>();
    }

    std::filesystem::path root;
    std::unique_ptr<engine::AssetDatabase> db;
    std::unique_ptr<engine::World> world;
};

}  // namespace game::testing

// The pairs repeat the enum's values by hand, so a new Shot needs an entry here as well.
RS_ENUM_NAMES(game::testing::Shot, {"None", 0}, {"Bullet", 1}, {"Rocket", 2});
