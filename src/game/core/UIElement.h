// The base of every UI element of the game (menus, panels, HUD widgets, buttons): it finds the
// element's canvas, graphic and screen rectangle, and says what "visible" means.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"
#include "engine/widgets/Widgets.h"

namespace game {

enum class Directions : std::int32_t {
    None = 0,
    Left = 1,
    Right = 2,
    Up = 3,
    Down = 4,
    Forward = 5,
    Back = 6,
};

class UIElement : public engine::Component {
public:
    // The element's own canvas, or else the canvas of its root object.
    engine::Ref<engine::Canvas> canvas;
    // Its own image or text; may be none.
    engine::Ref<engine::Graphic> graphic;
    engine::Ref<engine::RectTransform> rectTransform;

    // Looks up canvas, graphic and rectTransform. Called first when the element is created.
    void Initialize();

    // The object is active itself and its canvas is enabled.
    bool visibility() const;
    // Activates or deactivates the object; the canvas is left alone, so an element whose
    // canvas its owner disabled still reads as hidden.
    void SetVisibility(bool value);

    // "Shown" and "hidden" of the modal displays: visibility and the canvas together. Hiding
    // disables the canvas only when it is the element's own: a borrowed root canvas carries
    // the whole screen.
    void Show();
    void Hide();

    void Awake() override { Initialize(); }
};

}  // namespace game

RS_ENUM_NAMES(game::Directions, {"None", 0}, {"Left", 1}, {"Right", 2}, {"Up", 3}, {"Down", 4},
              {"Forward", 5}, {"Back", 6});
