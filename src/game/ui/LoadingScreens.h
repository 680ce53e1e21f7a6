// The busy indicator with its caption ("Loading...", "Matchmaking...") and the full-screen
// picture shown while a match scene loads. One live instance of each, reached statically.
#pragma once

#include <cstdint>
#include <string>

#include "game/core/GameMode.h"
#include "game/core/UIElement.h"

namespace game {

class LoadingAnim : public UIElement {
public:
    engine::Ref<engine::Text> text;           // child "text"
    engine::Ref<engine::Image> loadingImage;  // the image of child "icon"

    static LoadingAnim* active() { return _active; }
    static bool isShowing();
    // Shows the caption; starts the spin unless it already runs.
    static void Show(const std::string& text);
    static void Close();
    bool isTurning() const { return _isTurning; }

    void Awake() override;
    void OnDestroy() override;

private:
    // Owner-less, like the timed-action run: hiding deactivates the object.
    static engine::Task Spin(engine::Ref<LoadingAnim> self, std::uint32_t generation);

    static inline engine::Active<LoadingAnim> _active;
    bool _isTurning = false;
    // A spin whose generation is not the current one stops (Close then Show in one frame).
    std::uint32_t _spinGeneration = 0;
};

class LoadingGame : public UIElement {
public:
    engine::Ref<engine::Text> info;  // child "info"

    static LoadingGame* active() { return _active; }
    static bool isShowing();
    // Shows the text about the mode (training, team or solo; empty for other modes).
    static void Show(GameMode mode);
    static void Close();

    void Awake() override;
    void OnDestroy() override;

private:
    static inline engine::Active<LoadingGame> _active;
};

}  // namespace game
