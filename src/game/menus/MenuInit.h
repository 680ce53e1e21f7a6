// The boot scene's start-up: platform flags, text resources, the settings applied and the
// profile the program loaded judged, then either the lobby at once or the profile-creation
// screen (a name, then Next).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"

namespace game {

class MenuInit : public UIElement {
public:
    static inline engine::Active<MenuInit> active;

    bool onlineMode =
        false;  // kept for the scene files; the network seam says whether we are online
    bool simulateMobile = false;
    engine::Ref<engine::Text> infoPlayerName;
    engine::Ref<engine::Text> infoServerRegion;
    engine::Ref<engine::InputField> playerName;
    engine::Ref<engine::Dropdown> serverRegion;
    std::vector<engine::ObjectRef> dontDestroyObjects;
    std::int32_t maxNameLength = 16;
    std::int32_t minNameLength = 3;
    std::int32_t startLevel = 1;
    std::int32_t startCoin = 10000;
    // Template ids of the starter aircraft; the first becomes the selected one.
    std::vector<std::string> aircrafts;
    // Seconds between Next and the lobby.
    float lobbyDelay = 1.5f;

    static void DescribeFields(engine::FieldTable& t);

    // Whether the boot found a usable profile (and went on to the lobby).
    bool profileLoaded() const { return _profileLoaded; }

    void Click_Next();
    void LoadLobby();

    void Awake() override;
    void OnDestroy() override;

private:
    bool _profileLoaded = false;
    bool _leaving = false;
};

}  // namespace game
