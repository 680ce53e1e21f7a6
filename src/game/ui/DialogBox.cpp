/*
 * Shows a modal message with up to two buttons and reports which one was pressed. The static
 * operations act on the single registered instance and do nothing while there is none. Show fills
 * in the text and labels, hides unlabelled buttons, then places the visible ones and starts the
 * pop-up animation. A click goes through the static handlers to Pressed, which hides the dialog
 * before running the stored callback, so that the callback can open another one.
 */
#include "game/ui/DialogBox.h"

#include "game/ui/UIManager.h"

namespace game {

namespace {

// Pop-up: from 0.2 past the full size to 1.2, then back to 1.
constexpr float kPopSpeed = 6.0f;

// Labels the one-word values only; the paired ones, such as OkCancel, give an empty string and are
// spelled out in Show.
std::string LabelOf(DialogButton b) {
    switch (b) {
        case DialogButton::Cancel:
            return "Cancel";
        case DialogButton::No:
            return "No";
        case DialogButton::Yes:
            return "Yes";
        case DialogButton::Ok:
            return "Ok";
        case DialogButton::Apply:
            return "Apply";
        case DialogButton::Continue:
            return "Continue";
        default:
            return {};
    }
}

}  // namespace

// Children that are missing leave their references null, and the later steps skip them. The click
// handlers capture nothing and find the dialog through _active.
void DialogBox::Awake() {
    Initialize();
    _active.Set(this);
    if (engine::SceneObject* o = object().FindChild("text")) {
        text = o->GetComponent<engine::Text>();
    }
    if (engine::SceneObject* o = object().FindChild("btn1")) {
        btn1 = o->GetComponent<engine::Graphic>();
        if (auto* b = o->GetComponent<engine::Button>()) {
            b->onClick.AddListener([] { Button1_OnClick(); });
        }
    }
    if (engine::SceneObject* o = object().FindChild("btn2")) {
        btn2 = o->GetComponent<engine::Graphic>();
        if (auto* b = o->GetComponent<engine::Button>()) {
            b->onClick.AddListener([] { Button2_OnClick(); });
        }
    }
    Hide();
}

void DialogBox::OnDestroy() {
    _active.Clear(this);
}

bool DialogBox::isShowing() {
    return _active != nullptr && _active->visibility();
}

void DialogBox::SetButton(engine::Graphic* button, const std::string& label) {
    if (button == nullptr) {
        return;
    }
    if (auto* t = button->object().GetComponentInChildren<engine::Text>(true)) {
        t->SetText(label);
    }
    // An empty label switches the button off, and the next Show with a label brings it back.
    button->object().SetActive(!label.empty());
}

void DialogBox::Show(const std::string& message, const std::string& button1,
                     const std::string& button2, Callback callback) {
    // Without a live dialog the message is dropped and the callback is never called.
    DialogBox* d = _active;
    if (d == nullptr) {
        return;
    }
    // Qualified because the static Show overloads here hide the base class's Show.
    d->UIElement::Show();
    // Replaces the callback of a dialog that is still open, which then goes unanswered.
    d->_callback = std::move(callback);
    if (engine::Text* t = d->text.get()) {
        t->SetText(message);
    }
    SetButton(d->btn1.get(), button1);
    SetButton(d->btn2.get(), button2);
    // Comes after SetButton, since the placement depends on which buttons are active.
    d->Layout();
}

// A lone button keeps its side's number for the callback: Ok (6) goes on the first button and
// answers 1, while No (1) goes on the second and answers 2.
void DialogBox::Show(const std::string& message, DialogButton buttons, Callback callback) {
    std::string first;
    std::string second;
    switch (buttons) {
        case DialogButton::OkCancel:
            first = "Ok";
            second = "Cancel";
            break;
        case DialogButton::YesNo:
            first = "Yes";
            second = "No";
            break;
        case DialogButton::ApplyCancel:
            first = "Apply";
            second = "Cancel";
            break;
        default: {
            // One-word values label one button: 0 and 1 the second, 5 and up the first.
            const auto v = static_cast<int>(buttons);
            (v > 1 ? first : second) = LabelOf(buttons);
            break;
        }
    }
    Show(message, first, second, std::move(callback));
}

void DialogBox::Layout() {
    engine::Graphic* b1 = btn1.get();
    engine::Graphic* b2 = btn2.get();
    engine::RectTransform* r1 = b1 != nullptr ? b1->rectTransform() : nullptr;
    engine::RectTransform* r2 = b2 != nullptr ? b2->rectTransform() : nullptr;
    const bool show1 = r1 != nullptr && b1->object().activeSelf();
    const bool show2 = r2 != nullptr && b2->object().activeSelf();
    if (show1 && show2) {
        // Half of the first button's width plus 10: at a width of 160 the buttons sit at -90 and
        // 90. The second takes the first one's height and is spaced by the first one's width.
        const float h = r1->width() * 0.5f + 10.0f;
        const float y = r1->anchoredPosition.y;
        r1->SetAnchoredPosition({-h, y});
        r2->SetAnchoredPosition({h, y});
    } else if (show1) {
        r1->SetAnchoredPosition({0.0f, r1->anchoredPosition.y});
    } else if (show2) {
        r2->SetAnchoredPosition({0.0f, r2->anchoredPosition.y});
    }
    if (engine::Graphic* g = graphic.get()) {
        // The second step starts when the first has ended, and the graphic may be gone by then, so
        // the handler holds a reference and checks it.
        engine::Ref<engine::Graphic> ref(g);
        UIManager::Scale(g, kPopSpeed, 0.2f, 1.2f, [ref] {
            if (engine::Graphic* p = ref.get()) {
                UIManager::Scale(p, kPopSpeed, 1.0f);
            }
        });
    }
}

void DialogBox::Close() {
    if (_active != nullptr) {
        _active->Hide();
    }
}

void DialogBox::Pressed(int button) {
    // Hidden before the callback runs; the other way round, a dialog opened by the callback would
    // be hidden again.
    Hide();
    // The callback may show the next dialog, which replaces _callback.
    Callback callback = std::move(_callback);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly and the
    // same callback cannot run twice.
    _callback = {};
    if (callback) {
        callback(button);
    }
}

void DialogBox::Button1_OnClick() {
    if (_active != nullptr) {
        _active->Pressed(1);
    }
}

void DialogBox::Button2_OnClick() {
    if (_active != nullptr) {
        _active->Pressed(2);
    }
}

}  // namespace game
