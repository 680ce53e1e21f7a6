// The one table of the game's component types, by the names templates and scenes use. It sits
// above every folder of the game, so no folder has to know the ones above it.
#include "game/GameComponents.h"

#include "engine/scene/Scene.h"
#include "game/ai/AIAircraft.h"
#include "game/ai/AIGround.h"
#include "game/ai/BotManager.h"
#include "game/ai/Navigation.h"
#include "game/aircraft/Aim.h"
#include "game/aircraft/Aircraft.h"
#include "game/aircraft/Rotor.h"
#include "game/core/Game.h"
#include "game/demo/Showcase.h"
#include "game/effects/Decal.h"
#include "game/effects/Effect.h"
#include "game/effects/Impact.h"
#include "game/effects/PhysicsObject.h"
#include "game/effects/SoundManager.h"
#include "game/flight/CameraController.h"
#include "game/flight/CameraRecoil.h"
#include "game/flight/CameraShake.h"
#include "game/hud/HudFeed.h"
#include "game/hud/HudOverlay.h"
#include "game/hud/HudSetup.h"
#include "game/hud/MenuDead.h"
#include "game/hud/MenuEndGame.h"
#include "game/hud/MenuGame.h"
#include "game/hud/UIKillBoard.h"
#include "game/hud/UIMap.h"
#include "game/hud/UIScoreboard.h"
#include "game/hud/UIScreen.h"
#include "game/hud/UIStatus.h"
#include "game/hud/UIWeapons.h"
#include "game/input/InputManager.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/menus/Hangar.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuInit.h"
#include "game/menus/PlayerCard.h"
#include "game/menus/SettingsPanel.h"
#include "game/net/Commands.h"
#include "game/net/NetworkView.h"
#include "game/net/TransformView.h"
#include "game/objects/BaseObject.h"
#include "game/objects/Bullet.h"
#include "game/objects/Character.h"
#include "game/objects/GroundUnits.h"
#include "game/objects/Inventory.h"
#include "game/objects/Item.h"
#include "game/objects/Targets.h"
#include "game/objects/Team.h"
#include "game/objects/Weapon.h"
#include "game/services/Ads.h"
#include "game/services/Board.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/GridControl.h"
#include "game/ui/LoadingController.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMessage.h"
#include "game/world/BotSpawner.h"
#include "game/world/Destroyer.h"
#include "game/world/HelperObject.h"
#include "game/world/ItemSpawner.h"
#include "game/world/LevelManager.h"
#include "game/world/MapArea.h"
#include "game/world/MarkerObject.h"
#include "game/world/NetworkGame.h"
#include "game/world/NetworkPlayer.h"
#include "game/world/NetworkZone.h"
#include "game/world/Platform.h"
#include "game/world/PlayerSpawner.h"
#include "game/world/PolygonControl.h"

namespace game {

void RegisterGameComponents() {
    // Steps of a match start and of the HUD becoming ready, from the floors above the match
    // controller, in the order they run.
    // The fresh match's lists start empty; the key table starts with its keys.
    Game::AddInitializeStep(&InputManager::Initialize);
    Game::AddUIReadyStep(&ShowModeWidgets);
    Game::AddUIReadyStep(&UIScoreboard::SetupForMode);
    Game::AddUIReadyStep(&CameraController::TakeOverMapCamera);

    // The menus reach the platform services above them through these hooks.
    MenuHooks& menuHooks = MenuHooks::Registered();
    menuHooks.showRewardedVideo = [](MenuHooks::VideoDone done) {
        Ads::ShowVideo(AdsZone::rewardedVideo, std::move(done));
    };
    menuHooks.isBoardConnected = &Board::isConnected;
    menuHooks.showLeaderboard = &Board::ShowLeaderboard;
    menuHooks.startBoard = [] {
        if (!Board::isInitialized()) {
            Board::Initialize();
        }
        if (!Board::isConnected()) {
            Board::SignIn();
        }
    };

    auto& r = engine::ComponentRegistry::Global();
    // core
    r.Add<Game>("Game");
    // input
    r.Add<InputManager>("InputManager");
    r.Add<HudOverlay>("HudOverlay");
    r.Add<VirtualButton>("VirtualButton");
    r.Add<Joystick>("Joystick");
    r.Add<Throttle>("Throttle");
    r.Add<TouchTesting>("TouchTesting");
    r.Add<TouchOnly>("TouchOnly");
    // ui
    r.Add<UIManager>("UIManager");
    r.Add<BarController>("BarController");
    r.Add<UIHealth>("UIHealth");
    r.Add<UIArmor>("UIArmor");
    r.Add<LoadingController>("LoadingController");
    r.Add<UILoading>("UILoading");
    r.Add<UIRepair>("UIRepair");
    r.Add<DialogBox>("DialogBox");
    r.Add<LoadingAnim>("LoadingAnim");
    r.Add<LoadingGame>("LoadingGame");
    r.Add<UIMessage>("UIMessage");
    r.Add<UITakeUp>("UITakeUp");
    r.Add<GridControl>("GridControl");
    r.Add<RowControl>("RowControl");
    r.Add<Speedometer>("Speedometer");
    r.Add<HeightIndicator>("HeightIndicator");
    r.Add<Ping>("Ping");
    r.Add<Fps>("Fps");
    r.Add<UIMedic>("UIMedic");
    // effects
    r.Add<PhysicsObject>("PhysicsObject");
    r.Add<Impact>("Impact");
    r.Add<Effect>("Effect");
    r.Add<Decal>("Decal");
    r.Add<SoundManager>("SoundManager");
    r.Add<SoundObject>("SoundObject");
    // hud
    r.Add<UIScreen>("UIScreen");
    // hud: the match HUD's widgets and its bridge to the match (the cursor rules ask it
    // whether a screen that needs the mouse is up)
    r.Add<MenuGame>("MenuGame");
    r.Add<MenuEndGame>("MenuEndGame");
    r.Add<MenuDead>("MenuDead");
    r.Add<UIMapBig>("UIMapBig");
    r.Add<UIMapMini>("UIMapMini");
    r.Add<UICompass>("UICompass");
    r.Add<UIObjects>("UIObjects");
    r.Add<UIKillBoard>("UIKillBoard");
    r.Add<UIKillMessage>("UIKillMessage");
    r.Add<UIZone>("UIZone");
    r.Add<UIGameTime>("UIGameTime");
    r.Add<UIStartTime>("UIStartTime");
    r.Add<UIJoined>("UIJoined");
    r.Add<UIAlive>("UIAlive");
    r.Add<UIDamage>("UIDamage");
    r.Add<UIHit>("UIHit");
    r.Add<UIWeapons>("UIWeapons");
    r.Add<UIScoreboard>("UIScoreboard");
    r.Add<HudFeed>("HudFeed");
    Game::SetCursorFreeTest(&HudFeed::isCursorNeeded);
    // flight
    r.Add<CameraController>("CameraController");
    r.Add<CameraShake>("CameraShake");
    r.Add<CameraRecoil>("CameraRecoil");
    // net
    r.Add<NetworkView>("NetworkView");
    r.Add<TransformView>("TransformView");
    // objects
    r.Add<BaseObject>("BaseObject");
    r.Add<Character>("Character");
    CommandRegistry::Global().Add<Character>();
    // objects: targets and ground units
    RegisterNetworked<Build>(r, "Build");
    RegisterNetworked<Block>(r, "Block");
    RegisterNetworked<AntiAircraft>(r, "AntiAircraft");
    RegisterNetworked<Vehicle>(r, "Vehicle");
    // objects: weapons, pivots and projectiles
    r.Add<WeaponBase>("WeaponBase");
    r.Add<WeaponHeli>("WeaponHeli");
    r.Add<WeaponAntiAircraft>("WeaponAntiAircraft");
    r.Add<PivotObject>("PivotObject");
    r.Add<Bullet>("Bullet");
    r.Add<Bullet2>("Bullet2");
    // objects: items and the inventory
    RegisterNetworked<Item>(r, "Item");
    RegisterNetworked<Crate>(r, "Crate");
    RegisterNetworked<Armor>(r, "Armor");
    RegisterNetworked<Medic>(r, "Medic");
    RegisterNetworked<Ammo>(r, "Ammo");
    RegisterNetworked<Weapon>(r, "Weapon");
    RegisterNetworked<Inventory>(r, "Inventory");
    // aircraft: the helicopters, their rotors and bot motor, the crosshair and aim assist
    r.Add<BaseAircraft>("BaseAircraft");
    CommandRegistry::Global().Add<BaseAircraft>();
    r.Add<Aircraft>("Aircraft");
    CommandRegistry::Global().Add<Aircraft>();
    r.Add<Rotor>("Rotor");
    r.Add<AircraftMotor>("AircraftMotor");
    r.Add<Aim>("Aim");
    r.Add<AimAssist>("AimAssist");
    // The aircraft keeps to the map square from above and sideways.
    AircraftHooks::Registered().clampToMap = [](engine::Transform& t) {
        if (const MapArea* area = MapArea::active) {
            area->ClampPosition(t, -1000.0f);
        }
    };
    // world: the map area, spawn points, loot points, mode filters, waypoints
    r.Add<MapArea>("MapArea");
    r.Add<MarkerObject>("MarkerObject");
    r.Add<HelperObject>("HelperObject");
    r.Add<PlayerSpawner>("PlayerSpawner");
    r.Add<BotSpawner>("BotSpawner");
    r.Add<ItemSpawner>("ItemSpawner");
    r.Add<Destroyer>("Destroyer");
    // world: the match controller (offline match lifecycle and scoring)
    r.Add<NetworkGame>("NetworkGame");
    RegisterNetworked<NetworkPlayer>(r, "NetworkPlayer");
    r.Add<NetworkZone>("NetworkZone");
    AircraftHooks::Registered().outOfZone = [](const engine::Vector3& at, float& damageRate) {
        const NetworkZone* zone = NetworkZone::active;
        if (zone == nullptr || !zone->isStarted() || !zone->OutOfZone(at)) {
            return false;
        }
        damageRate = zone->activeZone().damageRate;
        return true;
    };
    // world: the run (its level manager owns the player's respawns), the route and outlines
    r.Add<LevelManager>("LevelManager");
    r.Add<Platform>("Platform");
    r.Add<PlatformCreator>("PlatformCreator");
    r.Add<PolygonControl>("PolygonControl");
    r.Add<PointControl>("PointControl");
    AircraftHooks::Registered().onPlayerDead = [] {
        if (LevelManager* run = LevelManager::active) {
            run->OnPlayerDead();
        }
    };
    // ai: the bot roster, the ground units' behaviours and the vehicles' navigation
    r.Add<BotManager>("BotManager");
    r.Add<AIAircraft>("AIAircraft");
    r.Add<AIAntiAircraft>("AIAntiAircraft");
    r.Add<AIVehicle>("AIVehicle");
    r.Add<Navigation>("Navigation");
    // menus
    r.Add<MenuInit>("MenuInit");
    r.Add<PnlTop>("PnlTop");
    r.Add<MenuPlay>("MenuPlay");
    r.Add<NetworkLobby>("NetworkLobby");
    r.Add<PnlServer>("PnlServer");
    r.Add<PnlAircrafts>("PnlAircrafts");
    r.Add<SlotAircraft>("SlotAircraft");
    r.Add<PnlAircraft>("PnlAircraft");
    r.Add<MenuShop>("MenuShop");
    r.Add<MenuRepair>("MenuRepair");
    r.Add<PnlUser>("PnlUser");
    r.Add<PnlRank>("PnlRank");
    r.Add<PnlStats>("PnlStats");
    r.Add<PnlHighScore>("PnlHighScore");
    r.Add<MenuStats>("MenuStats");
    r.Add<SettingsPanel>("SettingsPanel");
    r.Add<MenuKeys>("MenuKeys");
    // services
    r.Add<AdPlayer>("AdPlayer");
    // demo scenes
    r.Add<ExplosionLoop>("ExplosionLoop");
    r.Add<GunLoop>("GunLoop");
}

}  // namespace game
