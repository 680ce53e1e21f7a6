/*
 * Looks up the element's canvas once, then reads and switches visibility through two separate
 * states, the object's active flag and that canvas's enabled flag.
 */
#include "game/core/UIElement.h"

namespace game {

void UIElement::Initialize() {
    canvas = engine::Canvas::Of(object());
    graphic = GetComponent<engine::Graphic>();
    rectTransform = GetComponent<engine::RectTransform>();
}

// Only the object's own flag counts, so an inactive parent goes unnoticed; without a canvas the
// answer is false.
bool UIElement::visibility() const {
    const engine::Canvas* c = canvas.get();
    return object().activeSelf() && c != nullptr && c->enabled();
}

void UIElement::SetVisibility(bool value) {
    object().SetActive(value);
}

void UIElement::Show() {
    SetVisibility(true);
    // Needed after Hide() disabled an own canvas: SetVisibility(true) alone would leave
    // visibility() false.
    if (engine::Canvas* c = canvas.get()) {
        c->SetEnabled(true);
    }
}

void UIElement::Hide() {
    SetVisibility(false);
    engine::Canvas* c = canvas.get();
    if (c != nullptr && &c->object() == &object()) {
        c->SetEnabled(false);
    }
}

}  // namespace game
