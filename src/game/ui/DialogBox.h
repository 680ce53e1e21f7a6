// The modal message with one or two buttons and a callback; one live instance reached through
// static operations.
#pragma once

#include <functional>
#include <string>

#include "game/core/UIElement.h"

namespace game {

enum class DialogButton : std::int32_t {
    Cancel = 0,
    No = 1,
    OkCancel = 2,
    YesNo = 3,
    ApplyCancel = 4,
    Yes = 5,
    Ok = 6,
    Apply = 7,
    Continue = 8,
};

class DialogBox : public UIElement {
public:
    using Callback = std::function<void(int button)>;

    // The children "text", "btn1" and "btn2"; each button has a text label among its children.
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Graphic> btn1;
    engine::Ref<engine::Graphic> btn2;

    static DialogBox* active() { return _active; }
    static bool isShowing();
    // Buttons with an empty label are hidden.
    static void Show(const std::string& text, const std::string& button1,
                     const std::string& button2, Callback callback = {});
    static void Show(const std::string& text, DialogButton buttons, Callback callback = {});
    // Hides without calling back.
    static void Close();
    // Bound to the two buttons: hide, then call back with 1 or 2.
    static void Button1_OnClick();
    static void Button2_OnClick();

    void Awake() override;
    void OnDestroy() override;

private:
    static void SetButton(engine::Graphic* button, const std::string& label);
    void Layout();
    void Pressed(int button);

    static inline engine::Active<DialogBox> _active;
    Callback _callback;
};

}  // namespace game

RS_ENUM_NAMES(game::DialogButton, {"Cancel", 0}, {"No", 1}, {"OkCancel", 2}, {"YesNo", 3},
              {"ApplyCancel", 4}, {"Yes", 5}, {"Ok", 6}, {"Apply", 7}, {"Continue", 8});
