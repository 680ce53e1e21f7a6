#include "game/menus/MenuInit.h"

#include <spdlog/spdlog.h>

#include "game/core/App.h"
#include "game/data/Device.h"
#include "game/data/Settings.h"
#include "game/data/TextData.h"
#include "game/data/User.h"
#include "game/data/UserInventory.h"
#include "game/data/UserStats.h"
#include "game/menus/MenuUtil.h"
#include "game/ui/LoadingScreens.h"

namespace game {

void MenuInit::DescribeFields(engine::FieldTable& t) {
    t.Add("onlineMode", &MenuInit::onlineMode);
    t.Add("simulateMobile", &MenuInit::simulateMobile);
    t.Add("infoPlayerName", &MenuInit::infoPlayerName);
    t.Add("infoServerRegion", &MenuInit::infoServerRegion);
    t.Add("playerName", &MenuInit::playerName);
    t.Add("serverRegion", &MenuInit::serverRegion);
    t.Add("dontDestroyObjects", &MenuInit::dontDestroyObjects);
    t.Add("maxNameLength", &MenuInit::maxNameLength);
    t.Add("minNameLength", &MenuInit::minNameLength);
    t.Add("startLevel", &MenuInit::startLevel);
    t.Add("startCoin", &MenuInit::startCoin);
    t.Add("aircrafts", &MenuInit::aircrafts);
    t.Add("lobbyDelay", &MenuInit::lobbyDelay);
}

void MenuInit::Awake() {
    Initialize();
    active.Set(this);
    object().SetActive(false);
    if (engine::World* w = world()) {
        for (const engine::ObjectRef& keep : dontDestroyObjects) {
            if (engine::SceneObject* o = keep.get()) {
                w->KeepAcrossLoads(o);
            }
        }
    }
    // A device already taken for a touch one (the command line's --touch) stays one.
    App::Initialize(simulateMobile || App::isMobilePlatform());
    TextData::Initialize();
    // The wire types join when the network seam exists; nothing to register before that.
    User::Load();
    UserStats::Load();
    UserInventory::Load();
    Settings::Load();
    Settings::Apply(GetSystem<engine::EngineSettings>());
    if (User::active && User::active->id == Device::uniqueIdentifier()) {
        _profileLoaded = true;
        if (!UserStats::active) {
            UserStats::Create();
            UserStats::Save();
        }
        if (!UserInventory::active) {
            UserInventory::Create(aircrafts);
            UserInventory::Save();
        }
        LoadLobby();
        return;
    }
    if (User::active) {
        spdlog::info("user: the profile was made on another device; a new one is needed");
    }
    object().SetActive(true);
    if (auto* t = infoPlayerName.get()) {
        t->SetText("");
    }
    if (auto* t = infoServerRegion.get()) {
        t->SetText("");
    }
    menu::Bind(object(), "btn_next", [this] { Click_Next(); });
    if (auto* field = playerName.get()) {
        field->characterLimit = 0;  // the limit is applied on Next, after trimming
        if (App::isConsolePlatform()) {
            field->ActivateInputField();
        }
    }
}

void MenuInit::OnDestroy() {
    active.Clear(this);
}

void MenuInit::Click_Next() {
    if (_leaving) {
        return;
    }
    if (auto* t = infoPlayerName.get()) {
        t->SetText("");
    }
    if (auto* t = infoServerRegion.get()) {
        t->SetText("");
    }
    const engine::InputField* field = playerName.get();
    const std::string typed = field != nullptr ? field->text : std::string();
    const std::string name = menu::CleanName(typed, maxNameLength, minNameLength);
    if (name.empty()) {
        if (auto* t = infoPlayerName.get()) {
            t->SetText("Enter player name (Min " + std::to_string(minNameLength) + " characters)");
        }
        return;
    }
    const std::string region = "none";
    User::Create(name, region, startCoin, startLevel);
    User::Save();
    UserStats::Create();
    UserStats::Save();
    UserInventory::Create(aircrafts);
    UserInventory::Save();
    _leaving = true;
    LoadingAnim::Show("Loading...");
    Invoke("LoadLobby", lobbyDelay, [this] { LoadLobby(); });
}

void MenuInit::LoadLobby() {
    if (engine::World* w = world()) {
        w->LoadScene(1);
    }
}

}  // namespace game
