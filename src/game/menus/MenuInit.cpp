/*
 * Decides, when the boot scene wakes, whether the player goes straight to the lobby or first has
 * to give a name. Awake sets the platform flags and texts, applies the settings and then compares
 * the stored user with this device. A match fills in missing stats or inventory and loads the
 * lobby; otherwise the hidden screen is shown and its Next button bound. Click_Next turns the
 * typed name into a new user, stats and inventory, saves them, and loads the lobby after a delay.
 */
#include "game/menus/MenuInit.h"

#include <spdlog/spdlog.h>

#include "game/core/App.h"
#include "game/data/Device.h"
#include "game/data/Profile.h"
#include "game/data/TextData.h"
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
    t.Add("maxNameLength", &MenuInit::maxNameLength, engine::FieldRange::NotNegative());
    t.Add("minNameLength", &MenuInit::minNameLength, engine::FieldRange::NotNegative());
    t.Add("startLevel", &MenuInit::startLevel);
    t.Add("startCoin", &MenuInit::startCoin);
    t.Add("aircrafts", &MenuInit::aircrafts);
    t.Add("lobbyDelay", &MenuInit::lobbyDelay, engine::FieldRange::NotNegative());
}

void MenuInit::Awake() {
    Initialize();
    active.Set(this);
    // Hidden until the profile is judged, so the early return below leaves the name screen unseen
    // while the lobby loads.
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
    // The program loaded the save files before the first scene; here they are only judged.
    Profile* profile = Profile::Of(*this);
    if (profile == nullptr) {
        spdlog::warn("MenuInit: the world has no profile; the profile screen shows");
    } else {
        profile->ApplySettings(world());
    }
    const User* user = profile != nullptr ? profile->user.get() : nullptr;
    // A user saved under another device's id is refused just like a missing one, and both fall
    // through to the name screen.
    if (user != nullptr && user->id == Device::uniqueIdentifier()) {
        _profileLoaded = true;
        // The user alone decides that a profile is usable; missing stats or inventory are made and
        // saved here before the lobby loads.
        if (!profile->stats) {
            profile->stats = UserStats::Create();
            profile->SaveStats();
        }
        if (!profile->inventory) {
            profile->inventory = UserInventory::Create(aircrafts);
            profile->SaveInventory();
        }
        LoadLobby();
        return;
    }
    if (user != nullptr) {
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
    // _leaving is set once a profile has been made, so a second click or Enter during lobbyDelay
    // neither creates the player again nor schedules another load.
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
    // With the default limits of 3 and 16, " Al " trims to two characters and comes back empty, so
    // the prompt shows and nothing is saved.
    const std::string name = menu::CleanName(typed, maxNameLength, minNameLength);
    if (name.empty()) {
        if (auto* t = infoPlayerName.get()) {
            t->SetText("Enter player name (Min " + std::to_string(minNameLength) + " characters)");
        }
        return;
    }
    Profile* profile = Profile::Of(*this);
    if (profile == nullptr) {
        spdlog::error("MenuInit: no profile to create the player in");
        return;
    }
    const std::string region = "none";
    profile->user = User::Create(name, region, startCoin, startLevel);
    profile->SaveUser();
    // Stats and inventory are replaced along with the user, so nothing from a refused profile
    // carries over to the new player.
    profile->stats = UserStats::Create();
    profile->SaveStats();
    profile->inventory = UserInventory::Create(aircrafts);
    profile->SaveInventory();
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
