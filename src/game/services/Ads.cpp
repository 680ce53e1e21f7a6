/*
 * Plays a timed picture clip and reports its outcome through a callback. Ads::ShowVideo
 * initialises on demand and hands the callback to the active AdPlayer, whose Update advances the
 * clip until Finish closes it; a skip or the player's destruction also ends in Finish. The stored
 * callback doubles as the playing flag, so it is set only in Play and cleared only in Finish.
 */
#include "game/services/Ads.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/platform/Platform.h"
#include "engine/time/Time.h"

namespace game {

void AdPlayer::DescribeFields(engine::FieldTable& t) {
    t.Add("frames", &AdPlayer::frames);
    // A duration of 0 passes this range, but IsReady then refuses to play. skipAfter has no range;
    // a negative value makes the plain video skippable at once.
    t.Add("duration", &AdPlayer::duration, engine::FieldRange::NotNegative());
    t.Add("frameTime", &AdPlayer::frameTime, engine::FieldRange::NotNegative());
    t.Add("skipAfter", &AdPlayer::skipAfter);
    t.Add("adsEnabled", &AdPlayer::adsEnabled);
}

void AdPlayer::Awake() {
    Initialize();
    active.Set(this);
    menu::Bind(object(), "btn_skip", [this] { Click_Skip(); });
    Hide();
}

void AdPlayer::OnDestroy() {
    // A clip cut short by the end of the program still answers its caller.
    if (_callback) {
        Finish(ShowResult::Failed);
    }
    active.Clear(this);
}

bool AdPlayer::IsReady(AdsZone zone) const {
    // Update relies on these checks: it divides by duration and wraps the picture index by the
    // number of frames, so neither may be zero. Refusing while a clip runs keeps Play from
    // overwriting a callback that is still owed an answer.
    if (!adsEnabled || zone == AdsZone::none || isPlaying() || frames.empty() || duration <= 0) {
        return false;
    }
    if (GetSystem<engine::Window>() == nullptr) {
        return false;  // headless: nobody to watch it
    }
    for (const auto& f : frames) {
        if (!f.shared()) {
            return false;
        }
    }
    return true;
}

bool AdPlayer::Play(AdsZone zone, std::function<void(ShowResult)> callback) {
    if (!IsReady(zone) || !callback) {
        return false;
    }
    spdlog::info("Ads: playing the house clip on \"{}\"", Ads::PlacementOf(zone));
    _callback = std::move(callback);
    _zone = zone;
    _elapsed = 0.0f;
    Show();
    menu::SetActive(object(), "btn_skip", false);
    // Draws the first picture and the remaining time at once. This already counts the current
    // frame's delta, so a delta as long as the clip would finish it before Play returns.
    Update();
    return true;
}

void AdPlayer::Update() {
    if (!_callback) {
        return;
    }
    _elapsed += engine::Clock::deltaTime();
    const auto count = static_cast<float>(frames.size());
    const float at = frameTime > 0 ? _elapsed / frameTime : 0.0f;
    // The pictures repeat when the clip outlasts them. With three pictures of 1.5 s, 4.0 s gives
    // at = 2.67 and index 2, while 5.0 s gives 3.33 and wraps to index 0. A frameTime of 0 holds
    // the first picture without a pan.
    const auto index = static_cast<std::size_t>(std::fmod(std::floor(at), count));
    if (auto* screen = menu::FindComponent<engine::RawImage>(object(), "screen")) {
        if (auto t = frames[index].shared()) {
            screen->SetTexture(t, frames[index].path());
        }
        // A slow pan across each picture.
        const float p = at - std::floor(at);
        // The view covers 0.8 of the picture and shifts by at most 0.1, so it stays inside the
        // texture.
        screen->uvRect = {0.1f * p, 0.05f * p, 0.8f, 0.8f};
    }
    // Rounded up, so 1.8 s left reads "2" and 0 appears only at the end.
    const float left = std::max(0.0f, duration - _elapsed);
    menu::SetText(object(), "time", std::to_string(static_cast<int>(std::ceil(left))));
    if (auto* bar = menu::FindComponent<engine::Image>(object(), "progress")) {
        bar->fillAmount = std::clamp(_elapsed / duration, 0.0f, 1.0f);
    }
    menu::SetActive(object(), "btn_skip", _zone == AdsZone::video && _elapsed >= skipAfter);
    // Kept last because Finish hides the overlay and resets the zone that the skip button's test
    // reads.
    if (_elapsed >= duration) {
        Finish(ShowResult::Finished);
    }
}

void AdPlayer::Click_Skip() {
    // Tests the same conditions as the button's display, so a click at another time, or during a
    // rewarded video, does nothing.
    if (_callback && _zone == AdsZone::video && _elapsed >= skipAfter) {
        Finish(ShowResult::Skipped);
    }
}

void AdPlayer::Finish(ShowResult result) {
    // The state is cleared before the callback runs, so the callback may start another clip. The
    // explicit null is needed because a moved-from std::function has an unspecified value.
    auto callback = std::move(_callback);
    _callback = nullptr;
    _zone = AdsZone::none;
    Hide();
    if (callback) {
        callback(result);
    }
}

std::string_view Ads::PlacementOf(AdsZone zone) {
    switch (zone) {
        case AdsZone::video:
            return "video";
        case AdsZone::rewardedVideo:
            return "rewardedVideo";
        default:
            return "none";
    }
}

void Ads::Initialize() {
    AdPlayer* player = AdPlayer::active;
    // Failing a condition leaves the flag unset, so the next ShowVideo tries again.
    if (initialized() || player == nullptr || !player->adsEnabled ||
        player->GetSystem<engine::Window>() == nullptr || player->frames.empty()) {
        return;
    }
    spdlog::info("Ads::Initialize({})", gameId);
    initialized() = true;
}

void Ads::ShowVideo(AdsZone zone, std::function<void(ShowResult)> callback) {
    if (!initialized()) {
        Initialize();
    }
    AdPlayer* player = AdPlayer::active;
    // IsReady is asked before the callback is moved, so on refusal it is still here to receive
    // Failed.
    if (zone != AdsZone::none && initialized() && player != nullptr && player->IsReady(zone) &&
        callback) {
        player->Play(zone, std::move(callback));
        return;
    }
    if (callback) {
        callback(ShowResult::Failed);
    }
}

}  // namespace game
