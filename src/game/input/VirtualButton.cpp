/*
 * Converts pointer events on an on-screen button into the status and axis of one logical key.
 * Presses and counted releases only raise flags; StatusStep, called by the input route when it
 * samples a touch device, turns them into Down and Up, one per step. Cancelled presses bypass the
 * flags and set the key to None at once. Button and key point at each other, and both ends must be
 * kept in step when the button is rebound or destroyed. The rest changes the button's texts,
 * colours, icons and click sound.
 */
#include "game/input/VirtualButton.h"

#include "engine/time/Time.h"
#include "game/input/InputManager.h"
#include "game/input/InputRoute.h"
#include "game/input/VirtualKey.h"

namespace game {

void VirtualButton::DescribeFields(engine::FieldTable& t) {
    t.Add("key", &VirtualButton::key);
    t.Add("mustClick", &VirtualButton::mustClick);
    t.Add("mustExit", &VirtualButton::mustExit);
    t.Add("playSound", &VirtualButton::playSound);
    t.Add("sound", &VirtualButton::sound);
    t.Add("pressColor", &VirtualButton::pressColor);
    t.Add("icons", &VirtualButton::icons);
}

void VirtualButton::Awake() {
    Initialize();
    DefineKey(key);
    image = GetComponent<engine::Image>();
    if (engine::SceneObject* o = object().FindChild("icon")) {
        icon = o->GetComponent<engine::Image>();
    }
    if (engine::SceneObject* o = object().FindChild("text")) {
        text = o->GetComponent<engine::Text>();
    }
    // Remembered now, before a press can tint the graphic, because OnPointerUp restores this
    // colour.
    if (const engine::Graphic* g = graphic.get()) {
        _defaultColor = g->color;
    }
}

void VirtualButton::OnDestroy() {
    // Another button may have taken the key since; its link must survive this one's end.
    if (data && data->button == this) {
        data->button = nullptr;
    }
}

// Releases the old key before taking the new one, so the old key is no longer stepped by this
// button. A key holds one button, so the last to bind it is the one the route steps.
void VirtualButton::DefineKey(Key value) {
    if (data && data->button == this) {
        data->button = nullptr;
    }
    key = value;
    data = InputManager::GetKey(value);
    if (data) {
        data->button = this;
    }
}

void VirtualButton::OnPointerDown(const engine::PointerEventData& e) {
    (void)e;
    _downActive = true;
    if (data) {
        // Starts the ramp afresh, so nothing of an earlier hold carries over.
        data->ResetAxis();
    }
    engine::Graphic* g = graphic.get();
    if (g != nullptr && pressColor != engine::Color::clear()) {
        g->color = pressColor;
    }
}

void VirtualButton::OnPointerUp(const engine::PointerEventData& e) {
    // With mustClick, a finger lifted outside the button cancels the press: the key goes straight
    // to None, readers see no Up and no click sounds.
    const bool counted = !mustClick || HoverTest(e.position);
    if (counted) {
        _upActive = true;
    } else if (data) {
        data->ResetAxis();
        data->SetStatus(KeyStatus::None);
    }
    if (engine::Graphic* g = graphic.get()) {
        g->color = _defaultColor;
    }
    if (counted && playSound) {
        PlaySound();
    }
}

void VirtualButton::OnPointerExit(const engine::PointerEventData& e) {
    (void)e;
    if (mustExit && data) {
        data->ResetAxis();
        data->SetStatus(KeyStatus::None);
    }
}

// A long hold reads Down, Press for as long as it lasts, Up, None. A tap that starts and ends
// between two steps reads Down, Up, None on three successive steps, without Press.
void VirtualButton::StatusStep() {
    if (!data) {
        return;
    }
    // Tested before the release and followed by a return, so that when both flags are up the Down
    // gets its own frame and the Up waits for the next step.
    if (_downActive) {
        _downActive = false;
        data->SetStatus(KeyStatus::Down);
        return;
    }
    if (_upActive) {
        _upActive = false;
        data->SetStatus(KeyStatus::Up);
        return;
    }
    switch (data->status()) {
        // Up has been visible for one frame by now, so the key returns to rest.
        case KeyStatus::Up:
            data->ResetAxis();
            data->SetStatus(KeyStatus::None);
            break;
        case KeyStatus::Press:
            // Scaled by frame time to make the ramp independent of frame rate: a sensitivity of 3
            // and a frame of 0.02 s add 0.06. The step from Down to Press adds nothing, so the
            // rise begins one step later.
            data->SetAxis(data->axis() + data->sensitivity() * engine::Clock::deltaTime());
            break;
        case KeyStatus::Down:
            data->SetStatus(KeyStatus::Press);
            break;
        case KeyStatus::None:
            break;
    }
}

void VirtualButton::LateUpdate() {
    // A frame in which nothing read the keys is sampled all the same: the ramp keeps time.
    InputRoute::Current();
}

// Without a rectangle the answer is false, and a mustClick release then does not count.
bool VirtualButton::HoverTest(engine::Vector2 screenPoint) const {
    const engine::RectTransform* rect = rectTransform.get();
    return rect != nullptr && rect->ContainsScreenPoint(screenPoint);
}

void VirtualButton::SetText(const std::string& value) {
    if (engine::Text* t = text.get()) {
        t->SetText(value);
    }
}

void VirtualButton::SetText(std::string_view objName, const std::string& value) {
    if (engine::SceneObject* o = object().FindChild(objName)) {
        if (auto* t = o->GetComponent<engine::Text>()) {
            t->SetText(value);
        }
    }
}

void VirtualButton::SetColor(const engine::Color& color) {
    // Becomes the resting colour too; otherwise the next release would bring the old one back.
    _defaultColor = color;
    if (engine::Graphic* g = graphic.get()) {
        g->color = color;
    }
}

// Colours a child only and leaves the button's own resting colour alone.
void VirtualButton::SetColor(std::string_view objName, const engine::Color& value) {
    if (engine::SceneObject* o = object().FindChild(objName)) {
        if (auto* g = o->GetComponent<engine::Graphic>()) {
            g->color = value;
        }
    }
}

void VirtualButton::SetIcon(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= icons.size()) {
        return;
    }
    // A button without an "icon" child shows the picture on its own image instead.
    engine::Image* target = icon ? icon.get() : image.get();
    if (target != nullptr) {
        target->sprite = icons[static_cast<std::size_t>(index)];
    }
}

void VirtualButton::SetIcon(const std::shared_ptr<engine::Sprite>& sprite) {
    if (engine::Image* i = icon.get()) {
        i->SetSprite(sprite);
        // A null sprite hides the icon, and a later one shows it again.
        i->SetEnabled(sprite != nullptr);
    }
}

void VirtualButton::PlaySound() {
    // The pointer is built with an empty owner, so it does not keep the clip alive; the sound
    // field's asset has to outlast the playback.
    const std::shared_ptr<engine::AudioClip> clip =
        sound.get() != nullptr
            ? std::shared_ptr<engine::AudioClip>(std::shared_ptr<void>(), sound.get())
            : nullptr;
    if (clip == nullptr || clickPlaying()) {
        return;
    }
    // A 2D click at full volume; kept so that a second release does not stack another.
    _sobj = std::make_unique<engine::AudioSource>();
    _sobj->clip = clip;
    _sobj->volume = 1.0f;
    _sobj->spatialBlend = 0.0f;
    _sobj->Play();
}

}  // namespace game
