// The HeliRun menu shown when the last heart is lost: continue after a rewarded video, play
// again, or go on to the result screen.
#pragma once

#include <functional>

#include "game/core/UIElement.h"

namespace game {

class MenuDead : public UIElement {
public:
    static inline engine::Active<MenuDead> active;

    // The run goes on (hearts refilled, the player respawned); the HeliRun level manager
    // installs it. The rewarded video before it is the ad service's, when present.
    std::function<void()> onContinue;
    // Shows the video and calls back whatever its result; without one the call is immediate.
    std::function<void(std::function<void()>)> showRewardedVideo;

    void ShowMenu();
    void CloseMenu();
    void Continue_OnClick();
    // The result screen's reload: the same map again.
    void PlayAgain_OnClick();
    void Next_OnClick();

    void Awake() override;
    void OnDestroy() override;

private:
    bool _waitingForVideo = false;  // a second Continue while the video plays does nothing
};

}  // namespace game
