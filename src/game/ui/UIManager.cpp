/*
 * Animates graphics with coroutines that run on the newest live manager. The public calls turn
 * away arguments that leave nothing to animate, then build a task and pass it to Run. Each task
 * holds a reference, not a pointer, and tests it again after every wait, since the graphic may go
 * away between frames. Tweens know nothing of one another, so two that change the same property of
 * one graphic both write to it.
 */
#include "game/ui/UIManager.h"

#include <cmath>

#include "engine/time/Time.h"
#include "game/core/Utils.h"

namespace game {

using engine::Graphic;
using engine::NextFrame;
using engine::Ref;
using engine::Task;
using engine::Vector2;
using engine::Vector3;

namespace {

// Snaps a slide onto its target once it is this close (UI units).
constexpr float kArriveDistance = 10.0f;

float Dt() {
    return engine::Clock::deltaTime();
}

}  // namespace

// Drops dead references on each call before taking the last entry, so the result is a live manager
// or null.
UIManager* UIManager::active() {
    std::vector<Ref<UIManager>>& list = managers();
    std::erase_if(list, [](const Ref<UIManager>& m) { return m.get() == nullptr; });
    return list.empty() ? nullptr : list.back().get();
}

// Removes its own entry before appending, so a manager is listed once and ends up newest.
void UIManager::Awake() {
    std::erase_if(managers(), [this](const Ref<UIManager>& m) {
        return m.get() == nullptr || m.get() == this;
    });
    managers().emplace_back(this);
}

void UIManager::OnDestroy() {
    std::erase_if(managers(), [this](const Ref<UIManager>& m) {
        return m.get() == nullptr || m.get() == this;
    });
}

// With no live manager the task is dropped.
void UIManager::Run(Task task) {
    if (UIManager* m = active()) {
        m->StartTask(std::move(task));
    }
}

// A graphic already marked for destruction counts as gone even while its reference still resolves.
bool UIManager::Exists(const Ref<Graphic>& g) {
    const Graphic* p = g.get();
    return p != nullptr && !p->isDestroying();
}

// Forward and Back have no meaning in the plane and give zero: such a Move waits out its duration
// in place and still calls back.
Vector2 UIManager::GetMoveDirection(Directions direction) {
    switch (direction) {
        case Directions::Left:
            return {-1.0f, 0.0f};
        case Directions::Right:
            return {1.0f, 0.0f};
        case Directions::Up:
            return {0.0f, 1.0f};
        case Directions::Down:
            return {0.0f, -1.0f};
        default:
            return Vector2::zero();
    }
}

// Left and Right turn about z, Up and Down about x, Forward and Back about y. Opposites differ
// only in sign, so equal turns undo each other.
Vector3 UIManager::GetTurnDirection(Directions direction) {
    switch (direction) {
        case Directions::Left:
            return {0.0f, 0.0f, 1.0f};
        case Directions::Right:
            return {0.0f, 0.0f, -1.0f};
        case Directions::Up:
            return {1.0f, 0.0f, 0.0f};
        case Directions::Down:
            return {-1.0f, 0.0f, 0.0f};
        case Directions::Forward:
            return {0.0f, 1.0f, 0.0f};
        case Directions::Back:
            return {0.0f, -1.0f, 0.0f};
        default:
            return Vector3::zero();
    }
}

// A group fader wins over the graphic's own colour. SetOpacity makes the same choice, so a fade
// writes the value it started from.
float UIManager::GetOpacity(const Graphic* obj) {
    if (obj == nullptr) {
        return 0.0f;
    }
    if (const auto* group = obj->GetComponent<engine::CanvasGroup>()) {
        return group->alpha;
    }
    return obj->color.a;
}

void UIManager::SetOpacity(Graphic* obj, float alpha) {
    if (obj == nullptr) {
        return;
    }
    if (auto* group = obj->GetComponent<engine::CanvasGroup>()) {
        group->alpha = alpha;
    } else {
        obj->color.a = alpha;
    }
}

// Reads x alone as the scale. A graphic scaled unevenly is judged by its x and becomes uniform at
// the first SetScale.
float UIManager::GetScale(const Graphic* obj) {
    return obj != nullptr ? obj->transform().localScale().x : 0.0f;
}

void UIManager::SetScale(Graphic* obj, float scale) {
    if (obj != nullptr) {
        obj->transform().SetLocalScale({scale, scale, scale});
    }
}

// A refused call does not run the callback. A negative speed is accepted and slides the opposite
// way.
void UIManager::Move(Graphic* obj, float speed, Directions direction, float duration,
                     Callback callback) {
    if (obj == nullptr || speed == 0.0f || duration <= 0.0f) {
        return;
    }
    Run(SlideFor(obj, speed, GetMoveDirection(direction), duration, std::move(callback)));
}

void UIManager::Move(Graphic* obj, float speed, Vector2 start, Vector2 target, Callback callback) {
    // The manager is checked before the position is set; otherwise a graphic could be put at its
    // start with nothing to move it on.
    if (obj == nullptr || speed == 0.0f || active() == nullptr) {
        return;
    }
    if (auto* rect = obj->rectTransform()) {
        rect->SetAnchoredPosition(start);
    }
    Run(SlideTo(obj, speed, target, std::move(callback)));
}

void UIManager::Turn(Graphic* obj, float speed, Directions direction, float duration,
                     Callback callback) {
    if (obj == nullptr || speed == 0.0f || duration <= 0.0f) {
        return;
    }
    Run(TurnFor(obj, speed, GetTurnDirection(direction), duration, std::move(callback)));
}

void UIManager::Scale(Graphic* obj, float speed, float targetScale, Callback callback) {
    // A graphic already at the target returns here without a callback, so do not hang a needed
    // next step on a tween that may have nothing to do.
    if (obj == nullptr || speed <= 0.0f || GetScale(obj) == targetScale) {
        return;
    }
    Run(Approach(obj, speed, targetScale, false, std::move(callback)));
}

void UIManager::Scale(Graphic* obj, float speed, float startScale, float targetScale,
                      Callback callback) {
    // The start value goes in first because the call below compares the current scale with the
    // target. Equal start and target therefore set the scale and end there, without a callback.
    SetScale(obj, startScale);
    Scale(obj, speed, targetScale, std::move(callback));
}

// Speed is opacity per second and must be positive; the direction comes from the target, not from
// the sign.
void UIManager::Fade(Graphic* obj, float speed, float targetOpacity, Callback callback) {
    if (obj == nullptr || speed <= 0.0f || GetOpacity(obj) == targetOpacity) {
        return;
    }
    Run(Approach(obj, speed, targetOpacity, true, std::move(callback)));
}

void UIManager::Fade(Graphic* obj, float speed, float startOpacity, float targetOpacity,
                     Callback callback) {
    SetOpacity(obj, startOpacity);
    Fade(obj, speed, targetOpacity, std::move(callback));
}

void UIManager::Trigger(engine::SceneObject* obj, float duration, Callback callback) {
    if (obj == nullptr) {
        return;
    }
    Run(Delay(obj->ref(), duration, std::move(callback)));
}

void UIManager::RandomWait(engine::SceneObject* obj, float minTime, float maxTime,
                           Callback callback) {
    // Both limits are rounded to tenths before the draw: 0.5 and 1.2 become 5 and 12, and a draw
    // of 7 waits 0.7 seconds.
    const int tenths = Utils::RandomRange(static_cast<int>(std::nearbyint(minTime * 10.0f)),
                                          static_cast<int>(std::nearbyint(maxTime * 10.0f)));
    Trigger(obj, static_cast<float>(tenths) / 10.0f, std::move(callback));
}

// Moves by whole frames, so the last step may pass the duration: 100 units per second for 1 second
// in frames of 0.3 makes four steps, 120 units in all.
Task UIManager::SlideFor(Ref<Graphic> g, float speed, Vector2 direction, float duration,
                         Callback callback) {
    float elapsed = 0.0f;
    while (Exists(g) && elapsed < duration) {
        const float dt = Dt();
        elapsed += dt;
        if (auto* rect = g->rectTransform()) {
            rect->SetAnchoredPosition(rect->anchoredPosition + direction * speed * dt);
        }
        co_await NextFrame();
    }
    if (callback && Exists(g)) {
        callback();
    }
}

Task UIManager::SlideTo(Ref<Graphic> g, float speed, Vector2 target, Callback callback) {
    // Starts above the threshold so that a graphic without a rect enters the loop and leaves
    // there, with no callback.
    float d = kArriveDistance + 1.0f;
    if (Exists(g)) {
        if (auto* rect = g->rectTransform()) {
            d = Vector2::Distance(rect->anchoredPosition, target);
        }
    }
    while (Exists(g) && d > kArriveDistance) {
        auto* rect = g->rectTransform();
        if (rect == nullptr) {
            co_return;
        }
        const Vector2 p = rect->anchoredPosition;
        // Measured before the step, so arrival is noticed one frame later. From 25 units away with
        // steps of 10, d reads 25, 15 and 5; the third step is still taken, and the snap below
        // corrects it.
        d = Vector2::Distance(p, target);
        rect->SetAnchoredPosition(p + (target - p).normalized() * speed * Dt());
        co_await NextFrame();
    }
    if (!Exists(g)) {
        co_return;
    }
    if (auto* rect = g->rectTransform()) {
        rect->SetAnchoredPosition(target);
    }
    if (callback) {
        callback();
    }
}

Task UIManager::TurnFor(Ref<Graphic> g, float speed, Vector3 axis, float duration,
                        Callback callback) {
    float elapsed = 0.0f;
    while (Exists(g) && elapsed < duration) {
        const float dt = Dt();
        elapsed += dt;
        // The axis has length one or zero, so the product is this frame's degrees: 90 per second
        // over 0.02 seconds is 1.8.
        g->transform().Rotate(axis * (speed * dt), engine::Space::Self);
        co_await NextFrame();
    }
    if (callback && Exists(g)) {
        callback();
    }
}

// Keeps the value in v rather than reading it back, so changes made to it from outside are
// overwritten at the next step. Fading from 0 to 1 at speed 2 in frames of 0.2 seconds gives 0.4,
// 0.8, 1.2; the last has passed, and 1 is set.
Task UIManager::Approach(Ref<Graphic> g, float speed, float target, bool opacity,
                         Callback callback) {
    if (!Exists(g)) {
        co_return;
    }
    float v = opacity ? GetOpacity(g.get()) : GetScale(g.get());
    // Fixed once at the start; the end test depends on it to know which side counts as past the
    // target.
    const float sign = v > target ? -1.0f : 1.0f;
    for (;;) {
        if (!Exists(g)) {
            co_return;
        }
        v += speed * sign * Dt();
        if (opacity) {
            SetOpacity(g.get(), v);
        } else {
            SetScale(g.get(), v);
        }
        const bool passed = sign > 0.0f ? v > target : v < target;
        if (passed) {
            break;
        }
        co_await NextFrame();
    }
    // No wait lies between the overshooting write and this one, so the frame ends with the exact
    // target.
    if (opacity) {
        SetOpacity(g.get(), target);
    } else {
        SetScale(g.get(), target);
    }
    if (callback) {
        callback();
    }
}

// The object is looked at once, after the wait; if it is gone by then, the callback is dropped.
Task UIManager::Delay(engine::ObjectRef obj, float duration, Callback callback) {
    co_await engine::Seconds(duration);
    const engine::SceneObject* o = obj.get();
    if (callback && o != nullptr && !o->isDestroying()) {
        callback();
    }
}

}  // namespace game
