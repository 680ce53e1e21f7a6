// Small animations of UI graphics: slide, turn, scale, fade, and delayed calls. Each tween is
// a timed task on the one live UIManager, stepped once per frame with the raw frame time from
// the frame it starts in; it calls back at its end when the callback is set and its graphic
// (for Trigger, its object) still exists. A graphic destroyed meanwhile ends it silently, and
// destroying the UIManager (a scene change) ends them all.
#pragma once

#include <functional>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"

namespace game {

class UIManager : public engine::Component {
public:
    using Callback = std::function<void()>;

    // The newest live manager: a scene that brings its own (the HUD) runs the tweens while it
    // is up, and when it goes the one before it (the persistent overlay's) takes over again.
    static UIManager* active();

    // Slides for `duration` seconds at `speed` units per second (speed ≠ 0, duration > 0).
    static void Move(engine::Graphic* obj, float speed, Directions direction, float duration,
                     Callback callback = {});
    // Slides from start to target at `speed` units per second, then snaps onto target.
    static void Move(engine::Graphic* obj, float speed, engine::Vector2 start,
                     engine::Vector2 target, Callback callback = {});
    // Turns about a local axis at `speed` degrees per second for `duration` seconds.
    static void Turn(engine::Graphic* obj, float speed, Directions direction, float duration,
                     Callback callback = {});
    // Scales toward a uniform scale (speed > 0 and the scale differs from the target).
    static void Scale(engine::Graphic* obj, float speed, float targetScale, Callback callback = {});
    static void Scale(engine::Graphic* obj, float speed, float startScale, float targetScale,
                      Callback callback = {});
    // Fades toward an opacity (speed > 0 and the opacity differs from the target).
    static void Fade(engine::Graphic* obj, float speed, float targetOpacity,
                     Callback callback = {});
    static void Fade(engine::Graphic* obj, float speed, float startOpacity, float targetOpacity,
                     Callback callback = {});
    // Calls back after `duration` seconds of game time.
    static void Trigger(engine::SceneObject* obj, float duration, Callback callback);
    // Calls back after a random whole number of tenths of a second in [minTime, maxTime).
    static void RandomWait(engine::SceneObject* obj, float minTime, float maxTime,
                           Callback callback);

    static engine::Vector2 GetMoveDirection(Directions direction);
    static engine::Vector3 GetTurnDirection(Directions direction);
    // The alpha of the graphic's group fader when it has one, else of its colour.
    static float GetOpacity(const engine::Graphic* obj);
    static void SetOpacity(engine::Graphic* obj, float alpha);
    static float GetScale(const engine::Graphic* obj);
    static void SetScale(engine::Graphic* obj, float scale);

    void Awake() override;
    void OnDestroy() override;

private:
    static bool Exists(const engine::Ref<engine::Graphic>& g);
    static engine::Task SlideFor(engine::Ref<engine::Graphic> g, float speed,
                                 engine::Vector2 direction, float duration, Callback callback);
    static engine::Task SlideTo(engine::Ref<engine::Graphic> g, float speed, engine::Vector2 target,
                                Callback callback);
    static engine::Task TurnFor(engine::Ref<engine::Graphic> g, float speed, engine::Vector3 axis,
                                float duration, Callback callback);
    // Scale and fade share one approach: a value moved at speed until it passes the target.
    static engine::Task Approach(engine::Ref<engine::Graphic> g, float speed, float target,
                                 bool opacity, Callback callback);
    static engine::Task Delay(engine::ObjectRef obj, float duration, Callback callback);

    static void Run(engine::Task task);

    // The world's managers, newest last.
    struct Managers {
        std::vector<engine::Ref<UIManager>> list;
    };
    static std::vector<engine::Ref<UIManager>>& managers() {
        return engine::Context::Current().Ensure<Managers>().list;
    }
};

}  // namespace game
