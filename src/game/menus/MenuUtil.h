// Small helpers shared by the lobby's panels: looking up named children (hidden ones too),
// binding buttons by name, writing texts, and the hooks through which the menus reach the
// platform services that sit above them (rewarded videos, leaderboards).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"
#include "game/core/GameMode.h"

namespace game {

// What a video ad reported when it closed.
enum class ShowResult : std::int32_t { Failed = 0, Skipped = 1, Finished = 2 };

// The services above the menus plug in here. Each world has its own set, a copy of the one the
// game's table registers at start-up, so a test may change its world's hooks alone; without
// them a video fails at once and the leaderboard reads as not connected.
struct MenuHooks {
    using VideoDone = std::function<void(ShowResult)>;
    // Asks for a rewarded video; `done` runs exactly once, on the main thread.
    void (*showRewardedVideo)(VideoDone done) = nullptr;
    bool (*isBoardConnected)() = nullptr;
    void (*showLeaderboard)(GameMode mode) = nullptr;
    // The lobby has started: initialise the board and sign in when not yet done.
    void (*startBoard)() = nullptr;

    // The set registered once at start-up, before any world asks.
    static MenuHooks& Registered();
    // The hooks of the world `holder` belongs to (the current one for a detached holder).
    static MenuHooks& Of(const engine::Object& holder);
};

namespace menu {

// The first object named `name` in the subtree (depth first), active or not; `path` may name
// a chain "a/b/c" of such look-ups.
engine::SceneObject* Find(engine::SceneObject& root, std::string_view path);
template <class T>
T* FindComponent(engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* o = Find(root, path);
    return o != nullptr ? o->GetComponent<T>() : nullptr;
}
// Adds `action` to the click of the Button on the named child; false when there is none.
bool Bind(engine::SceneObject& root, std::string_view path, std::function<void()> action);
// Sets the Text on the named child (or on the child's "text"/"value" child); false if none.
bool SetText(engine::SceneObject& root, std::string_view path, std::string value);
std::string GetText(engine::SceneObject& root, std::string_view path);
void SetActive(engine::SceneObject& root, std::string_view path, bool active);
bool IsActive(engine::SceneObject& root, std::string_view path);

// Trims Unicode-agnostic ASCII white space (space, tab, line breaks) at both ends.
std::string Trim(std::string_view text);
// The first `count` code points of a UTF-8 string.
std::string FirstCodePoints(std::string_view text, std::size_t count);
std::size_t CodePointCount(std::string_view text);
// A player name cleaned as the name fields do it: trimmed, cut to maxLength code points and
// trimmed again; empty when it is then shorter than minLength.
std::string CleanName(std::string_view text, int maxLength, int minLength);

// part × 100 / whole, clamped to [0, 100]; a whole of 0 or less reads as full when there is
// anything at all, else empty (never NaN).
float Percent(float part, float whole);
// A plain decimal without trailing zeros (75 -> "75", 62.5 -> "62.5").
std::string PlainNumber(float value);
std::string Fixed(float value, int decimals);
std::string ToUpper(std::string_view text);

}  // namespace menu
}  // namespace game

RS_ENUM_NAMES(game::ShowResult, {"Failed", 0}, {"Skipped", 1}, {"Finished", 2});
