/*
 * Checks how Game sets up a match from the lobby's choice, adds its HUD scene, rules the cursor
 * and refuses bad scene fields. The fixture writes small JSON scenes to disk, serves them to a
 * world through an asset database and steps that world with scripted input; several tests
 * overwrite the map file before it is read. The choice, the mode and the online answer are asked
 * through static calls that resolve to the current world, so making a second world changes what
 * they return. The cursor tests call Initialize, LoadMap and UIReady in that order, since the
 * Escape and click rules wait for UIReady.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/assets/Assets.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"
#include "game/GameComponents.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/core/Game.h"
#include "game/flight/CameraController.h"
#include "game/input/InputManager.h"
#include "game/support/OnlineSeam.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using engine::CursorLockMode;
using engine::KeyCode;
using engine::MouseButton;

// A map scene with a Game whose HUD scene holds a plain marker object.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::Reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The directory carries the test's name, so tests do not overwrite each other's scenes,
        // and it is emptied first, so no file of an earlier run is read.
        _root = fs::path(RS_TEST_OUTPUT_DIR) / "assets" / (std::string("GameTest.") + info->name());
        fs::remove_all(_root);
        // These are the names that LoadScene and the UIScene field use; each has its file under
        // scenes.
        Write("config/build.json", R"({"scenes": ["map", "hud"]})");
        Write("scenes/map.json", R"({"objects": [{"name": "Game", "components": [
            {"type": "Game", "fields": {"lockCursor": true, "UIScene": "hud", "mapSize": 1000}}]}]})");
        Write("scenes/hud.json", R"({"objects": [{"name": "HudMarker"}]})");
        RegisterGameComponents();
        engine::RegisterEngineComponents();
        _db = std::make_unique<engine::AssetDatabase>(_root);
        _world = std::make_unique<engine::World>();
        _db->Serve(*_world);
        _loop = std::make_unique<engine::FrameLoop>(*_world);
        _input.SetDevice(&_device);
        _world->Set<engine::Input>(&_input);
        App::Initialize(false);
    }
    // The loop goes before the world it refers to. Game::active is static and would still point
    // into the destroyed world when the next test starts. The database lives on until the fixture
    // itself is destroyed, after the world it serves.
    void TearDown() override {
        _loop.reset();
        _world.reset();
        Game::active = nullptr;
    }
    void Write(const std::string& relative, const std::string& text) {
        fs::create_directories((_root / relative).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the database can read it.
        std::ofstream(_root / relative) << text;
    }
    void Frame() {
        // The scripted events must be read before the step, or the cursor rules would see them a
        // frame late.
        _input.Update(1.0f / 60.0f);
        _loop->Step(1.0f / 60.0f);
    }
    // Steps twice after asking for the map, after which Game has started and its HUD scene stands
    // beside the map.
    void LoadMap() {
        _world->LoadScene("map");
        Frame();
        Frame();
    }

    fs::path _root;
    std::unique_ptr<engine::AssetDatabase> _db;
    std::unique_ptr<engine::World> _world;
    std::unique_ptr<engine::FrameLoop> _loop;
    engine::ScriptedDevice _device;
    engine::Input _input;
};

TEST_F(GameTest, InitializeFromTheLobbyTakesTheSelectionAndARestartKeepsIt) {
    Game::selection() = {GameMode::Team, "Gunship", 3, false};
    Game::Initialize(false);
    EXPECT_EQ(Game::gameMode(), GameMode::Team);
    EXPECT_EQ(Game::heliName(), "Gunship");
    EXPECT_EQ(Game::heliSkinId(), 3);
    EXPECT_TRUE(Game::initialized());

    // Both flags are left as a played match might leave them and the lobby's choice is changed.
    // The restart must clear the flags, yet keep Team, Gunship and skin 3 rather than take the new
    // choice.
    Game::isUIReady() = true;
    Game::hasExited() = true;
    Game::selection() = {GameMode::HeliRun, "Scout", 1, true};
    Game::Initialize(true);
    EXPECT_EQ(Game::gameMode(), GameMode::Team);
    EXPECT_EQ(Game::heliName(), "Gunship");
    EXPECT_EQ(Game::heliSkinId(), 3);
    EXPECT_FALSE(Game::isUIReady());
    EXPECT_FALSE(Game::hasExited());
    EXPECT_TRUE(Game::initialized());

    // The HeliRun choice made before the restart is still waiting in selection(), and a start that
    // is no restart takes it.
    Game::Initialize(false);
    EXPECT_EQ(Game::gameMode(), GameMode::HeliRun);
}

// The lobby's choice belongs to the world, which outlives its scenes and its matches; another
// world has its own.
TEST_F(GameTest, TheChoiceOutlivesSceneLoadsAndMatchesAndIsEachWorldsOwn) {
    Game::selection() = {GameMode::Solo, "Gunship", 2, false};
    LoadMap();
    Game::Initialize(false);
    _world->LoadScene("map");
    Frame();
    Frame();
    EXPECT_EQ(Game::selection().heliName, "Gunship");
    EXPECT_EQ(Game::gameMode(), GameMode::Solo);
    // Constructing a world makes it the current one, so the static calls now answer for it. The
    // Scope further down makes _world current again, and its choice is found unchanged.
    engine::World other;
    EXPECT_EQ(Game::selection().mode, GameMode::None) << "the newest world's choice is its own";
    EXPECT_EQ(Game::gameMode(), GameMode::None);
    const engine::World::Scope scope(*_world);
    EXPECT_EQ(Game::selection().heliSkinId, 2);
}

// Online is one answer, the world's network seam's: not the lobby's choice, not another
// world's seam.
TEST_F(GameTest, AWorldIsOnlineExactlyWhenItsNetworkSeamSaysSo) {
    Game::selection() = {GameMode::Team, "Gunship", 0, true};
    Game::Initialize(false);
    EXPECT_FALSE(Connection::IsOnline()) << "a room chosen, but no seam: offline";
    {
        test::OnlineSeam seam(*_world);
        EXPECT_TRUE(Connection::IsOnline());
        seam.online = false;
        EXPECT_TRUE(Connection::IsOffline());
        seam.online = true;
        // The seam on _world still says online; the answer changes because this new world is now
        // the current one. The Scope below turns back to _world.
        engine::World other;
        EXPECT_TRUE(Connection::IsOffline()) << "the newest world has no seam";
        const engine::World::Scope scope(*_world);
        EXPECT_TRUE(Connection::IsOnline());
    }
    EXPECT_TRUE(Connection::IsOffline()) << "the seam went with its scope";
}

TEST_F(GameTest, InitializeGivesAFreshKeyTable) {
    Game::Initialize(false);
    auto key = InputManager::GetKey(Key::Fire1);
    ASSERT_NE(key, nullptr);
    // A restart keeps the selection but not the keys: the pointer read before must differ from the
    // one read after.
    Game::Initialize(true);
    EXPECT_NE(InputManager::GetKey(Key::Fire1), key);
}

TEST_F(GameTest, LoadsItsHudSceneOnTopOfTheMapAndLocksTheCursor) {
    Game::Initialize(false);
    LoadMap();
    ASSERT_NE(Game::active, nullptr);
    EXPECT_FLOAT_EQ(Game::active->mapSize, 1000.0f);
    ASSERT_NE(_world->FindScene("hud"), nullptr);
    EXPECT_NE(_world->FindScene("map"), nullptr) << "the HUD is additive";
    // The map from SetUp sets lockCursor, and the lock is there although UIReady has not been
    // called.
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Locked);
}

// A map whose UI scene is itself would add itself without end: refused as a load error at the
// field, and the map is there once.
TEST_F(GameTest, AMapThatNamesItselfAsItsUiSceneIsRefused) {
    // Sky comes first so that Game is object 1, which shows that the index in the error pointer is
    // the object's place in the file.
    Write("scenes/map.json", R"({"objects": [{"name": "Sky"}, {"name": "Game", "components": [
        {"type": "Game", "fields": {"UIScene": "map", "mapSize": 1000}}]}]})");
    LoadMap();
    // The extra frames would give a map that adds itself the time to appear again.
    Frame();
    Frame();
    EXPECT_EQ(_world->scenes().size(), 1u + 1u) << "the map and the persistent scene";
    ASSERT_EQ(_db->errors().size(), 1u);
    const engine::LoadError& e = _db->errors()[0];
    EXPECT_NE(e.file.find("map.json"), std::string::npos);
    EXPECT_EQ(e.pointer, "/objects/1/components/0/fields/UIScene");
    EXPECT_NE(e.message.find("another scene"), std::string::npos);
}

// A map size of 0 or below and negative respawn times are refused where the scene gives them.
TEST_F(GameTest, MapSizesAndRespawnTimesOutOfRangeAreLoadErrors) {
    // Each case holds the JSON fields to write, the field the error must point at and a piece of
    // its message. The respawn cases carry a valid mapSize of 900, so that the first error can
    // only be about the respawn time.
    const struct {
        const char* fields;
        const char* field;
        const char* expected;
    } cases[] = {
        {R"("mapSize": 0)", "mapSize", "above 0"},
        {R"("mapSize": -100)", "mapSize", "above 0"},
        {R"("mapSize": 900, "respawnTimeBot": -1)", "respawnTimeBot", "not below 0"},
        {R"("mapSize": 900, "respawnTimePlayer": -0.5)", "respawnTimePlayer", "not below 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        Write("scenes/map.json", std::string(R"({"objects": [{"name": "Game", "components": [
            {"type": "Game", "fields": {)") +
                                     c.fields + "}}]}]}");
        // Errors pile up in the database, so they are cleared for errors()[0] to belong to this
        // case.
        _db->ClearErrors();
        std::vector<std::unique_ptr<engine::SceneObject>> roots;
        // Building the scene directly reports the bad field without a frame being run; the file
        // was just rewritten, and its new text is what must be read.
        EXPECT_FALSE(_db->BuildScene("map", _db->templateObjects(), roots));
        ASSERT_FALSE(_db->errors().empty());
        EXPECT_EQ(_db->errors()[0].pointer,
                  std::string("/objects/0/components/0/fields/") + c.field);
        EXPECT_NE(_db->errors()[0].message.find(c.expected), std::string::npos)
            << _db->errors()[0].ToString();
    }
}

TEST_F(GameTest, MatchLengthsOfZeroOrBelowAreLoadErrors) {
    for (const char* field : {"soloGameTime", "teamGameTime", "trainingGameTime"}) {
        for (const char* value : {"0", "-30"}) {
            SCOPED_TRACE(std::string(field) + " " + value);
            // Each pass writes one field with one value, for example {"soloGameTime": 0}, which
            // makes six scenes in all.
            Write("scenes/map.json",
                  std::string(R"({"objects": [{"name": "NetworkGame", "components": [
                {"type": "NetworkGame", "fields": {")") +
                      field + "\": " + value + "}}]}]}");
            _db->ClearErrors();
            std::vector<std::unique_ptr<engine::SceneObject>> roots;
            EXPECT_FALSE(_db->BuildScene("map", _db->templateObjects(), roots));
            ASSERT_FALSE(_db->errors().empty());
            EXPECT_EQ(_db->errors()[0].pointer,
                      std::string("/objects/0/components/0/fields/") + field);
            EXPECT_NE(_db->errors()[0].message.find("above 0"), std::string::npos)
                << _db->errors()[0].ToString();
        }
    }
}

TEST_F(GameTest, CursorRulesConfineOnEscapeAndLockAgainOnAClick) {
    Game::Initialize(false);
    LoadMap();
    Game::UIReady();
    // With f as the last frame read, the first Frame below reads f + 1 and Escape confines the
    // cursor. The next two read f + 2 and f + 3, where no press happens, and the last reads the
    // click at f + 4.
    const auto f = _device.frame();
    _device.PressKey(f + 1, KeyCode::Escape);
    _device.ReleaseKey(f + 2, KeyCode::Escape);
    _device.PressMouseButton(f + 4, MouseButton::Left);
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Confined);
    Frame();
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Confined) << "left as it is";
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Locked);
}

// Stands for "the big map, a match menu, the settings panel or a dialog is up".
bool screenNeedsMouse = false;
// SetCursorFreeTest is given the address of a plain function, so the answer has to come from a
// global that the test switches.
bool ScreenNeedsMouse() {
    return screenNeedsMouse;
}

TEST_F(GameTest, AMenuOrTheMapFreesTheCursorBeforeTheClickRule) {
    Game::SetCursorFreeTest(&ScreenNeedsMouse);
    Game::Initialize(false);
    LoadMap();
    Game::UIReady();
    ASSERT_EQ(_input.cursorLockState(), CursorLockMode::Locked);
    screenNeedsMouse = true;
    // The press is read by the first Frame and the release by the second. Without the release the
    // later press would not be a new click.
    _device.PressMouseButton(_device.frame() + 1, MouseButton::Left);
    _device.ReleaseMouseButton(_device.frame() + 2, MouseButton::Left);
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Free) << "a click on a menu keeps it free";
    Frame();
    screenNeedsMouse = false;
    _device.PressMouseButton(_device.frame() + 1, MouseButton::Left);
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Locked);
    // The game's own test again, as registered.
    RegisterGameComponents();
}

TEST_F(GameTest, OnATouchDeviceTheCursorIsNeverTouched) {
    // SetUp has already started App as a desktop; this replaces that before the map, which asks
    // for a locked cursor, is loaded.
    App::Initialize(true);
    Game::Initialize(false);
    LoadMap();
    Game::UIReady();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Free);
    // On a desktop these two events would confine the cursor and then lock it.
    _device.PressKey(_device.frame() + 1, KeyCode::Escape);
    _device.PressMouseButton(_device.frame() + 2, MouseButton::Left);
    Frame();
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Free);
}

TEST_F(GameTest, WhenTheHudIsReadyTheRigTakesOverTheMapCamerasSkyAndViewDistance) {
    // The two cameras differ in farClipPlane, 3500 against 500, so the check can tell whose value
    // the rig's camera ends up with. No UIScene is named, and UIReady is called by hand.
    Write("scenes/map.json", R"({"objects": [
        {"name": "Game", "components": [{"type": "Game"}]},
        {"name": "MapCamera", "components": [{"type": "Camera", "fields": {"farClipPlane": 3500}},
                                            {"type": "Skybox"}]},
        {"name": "Rig", "components": [{"type": "CameraController"}], "children": [
            {"name": "Cam", "components": [{"type": "Camera", "fields": {"farClipPlane": 500}}]}]}]})");
    Game::Initialize(false);
    LoadMap();
    CameraController* rig = CameraController::active;
    ASSERT_NE(rig, nullptr);
    engine::Camera* rigCam = rig->cam.get();
    ASSERT_NE(rigCam, nullptr);
    auto* mapCamera = _world->activeScene().FindRoot("MapCamera");
    ASSERT_NE(mapCamera, nullptr);
    const engine::Camera* mapCam = mapCamera->GetComponent<engine::Camera>();
    ASSERT_NE(mapCam, nullptr);
    // Read before UIReady, because the map camera is gone a frame later. The address is kept to
    // show that the rig's camera gets this very sky and not an equal one.
    const engine::Sky* mapSky = mapCam->sky().get();
    ASSERT_NE(mapSky, nullptr);

    Game::UIReady();
    Frame();
    EXPECT_FLOAT_EQ(rigCam->farClipPlane, 3500.0f);
    EXPECT_EQ(rigCam->sky().get(), mapSky);
    EXPECT_EQ(_world->activeScene().FindRoot("MapCamera"), nullptr);
}

TEST_F(GameTest, WithoutTheHudReadyTheCursorRulesWait) {
    Game::Initialize(false);
    LoadMap();
    // LoadMap has locked the cursor, which would hide the result. From Free, a click rule that ran
    // too early would show as Locked.
    _input.SetCursorLockState(CursorLockMode::Free);
    _device.PressMouseButton(_device.frame() + 1, MouseButton::Left);
    Frame();
    EXPECT_EQ(_input.cursorLockState(), CursorLockMode::Free);
}

}  // namespace
}  // namespace game
