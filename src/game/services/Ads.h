// Rewarded and plain video ads, played by the game itself: a short house clip (frames the
// asset generator made, panned in an overlay) instead of an outside ad service. Nothing leaves
// the machine. With no clip, no window (headless) or ads turned off, a video fails at once.
// The callback runs exactly once, on the main thread, when the clip ends, is skipped or fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Render.h"
#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"
#include "game/menus/MenuUtil.h"

namespace game {

enum class AdsZone : std::int32_t { none = 0, video = 1, rewardedVideo = 2 };

// The overlay that plays the house clip; kept across scene loads with the boot objects.
class AdPlayer : public UIElement {
public:
    static inline engine::Active<AdPlayer> active;

    std::vector<engine::Asset<engine::Texture>> frames;  // the clip's pictures, in order
    float duration = 6.0f;                               // seconds of one showing
    float frameTime = 1.5f;                              // seconds per picture
    float skipAfter = 2.0f;  // the plain video can be skipped after this long
    bool adsEnabled = true;

    static void DescribeFields(engine::FieldTable& t);

    bool IsReady(AdsZone zone) const;
    bool isPlaying() const { return static_cast<bool>(_callback); }
    float elapsed() const { return _elapsed; }
    // Starts the clip; false (and nothing called) when it cannot play.
    bool Play(AdsZone zone, std::function<void(ShowResult)> callback);
    void Click_Skip();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Finish(ShowResult result);

    std::function<void(ShowResult)> _callback;
    AdsZone _zone = AdsZone::none;
    float _elapsed = 0.0f;
};

class Ads {
public:
    static constexpr std::string_view gameId = "5170423";

    static bool isInitialized() { return initialized(); }
    // Initialised when a player with a clip exists on a platform that can show it.
    static void Initialize();
    static void ShowVideo(AdsZone zone, std::function<void(ShowResult)> callback);
    // The placement name the zone is known by ("video", "rewardedVideo").
    static std::string_view PlacementOf(AdsZone zone);
    // Back to not initialised (a new run or a test).
    static void Reset() { initialized() = false; }

private:
    // The world's: each world's players initialise their own.
    struct State {
        bool initialized = false;
    };
    static bool& initialized() { return engine::Context::Current().Ensure<State>().initialized; }
};

}  // namespace game

RS_ENUM_NAMES(game::AdsZone, {"none", 0}, {"video", 1}, {"rewardedVideo", 2});
