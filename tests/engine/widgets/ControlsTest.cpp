#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/widgets/Widgets.h"

namespace engine {
namespace {

// A canvas with controls built in code, and pointer helpers.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1280, 720);
        canvasObject = world.CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
    }
    SceneObject* Ui(const std::string& name, Vector2 pos, Vector2 size,
                    SceneObject* parent = nullptr) {
        SceneObject* o = world.CreateObject(name, &(parent ? parent : canvasObject)->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        o->AddComponent<Image>();
        return o;
    }
    void Pointer(Vector2 at, bool pressed, bool held, bool released, int id = kMousePointerId) {
        widgets.Refresh();
        PointerSample s{id, at, pressed, released, held, id != kMousePointerId, {}};
        widgets.ProcessPointers(std::span<const PointerSample>(&s, 1));
        world.ProcessDestroys();
    }
    void Click(Vector2 at) {
        Pointer(at, true, true, false);
        Pointer(at, false, false, true);
    }
    Vector2 Centre(SceneObject* o) {
        widgets.Refresh();
        return o->GetComponent<RectTransform>()->screenRect().center();
    }

    World world;
    WidgetSystem widgets{world};
    SceneObject* canvasObject = nullptr;
};

TEST_F(ControlsTest, DropdownCreatesItsListOnOpenAndDestroysItOnClose) {
    SceneObject* o = Ui("Region", {0, 100}, {300, 40});
    auto* d = o->AddComponent<Dropdown>();
    d->AddOptions({"Europe", "America", "Asia"});
    int changed = -1;
    d->onValueChanged.AddListener([&](int v) { changed = v; });
    EXPECT_FALSE(d->isOpen());

    Click(Centre(o));
    ASSERT_TRUE(d->isOpen());
    SceneObject* list = o->FindChild(Dropdown::kListName);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->parent(), o);
    EXPECT_EQ(list->transform().childCount(), 3u);

    // Choosing the second item sets the value and closes the list at once.
    SceneObject* item =
        list->transform().GetChild(1) ? &list->transform().GetChild(1)->object() : nullptr;
    ASSERT_NE(item, nullptr);
    Click(Centre(item));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(d->value, 1);
    EXPECT_FALSE(d->isOpen());

    // A click outside an open list closes it without a choice.
    Click(Centre(o));
    ASSERT_TRUE(d->isOpen());
    changed = -1;
    Click({5, 5});
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(changed, -1);
    // The list and its blocker are gone once the frame ends.
    EXPECT_EQ(canvasObject->FindChild("Blocker"), nullptr);
}

TEST_F(ControlsTest, InputFieldEditsMultiByteTextWithinItsLimit) {
    SceneObject* o = Ui("Name", {0, 0}, {400, 40});
    auto* f = o->AddComponent<InputField>();
    f->characterLimit = 6;
    std::string ended;
    f->onEndEdit.AddListener([&](const std::string& s) { ended = s; });
    Click(Centre(o));
    ASSERT_TRUE(f->isFocused());

    struct Step {
        const char* type;  // text typed, or nullptr for a key
        EditKey key;
        const char* text;
        std::size_t caret;
    };
    const std::vector<Step> steps = {
        {"Zoë", EditKey::Submit, "Zoë", 3},
        {"日本", EditKey::Submit, "Zoë日本", 5},
        {"🙂🙂🙂", EditKey::Submit, "Zoë日本🙂",
         6},  // cut at the limit, whole code points
        {nullptr, EditKey::Backspace, "Zoë日本", 5},
        {nullptr, EditKey::Home, "Zoë日本", 0},
        {nullptr, EditKey::Delete, "oë日本", 0},
        {nullptr, EditKey::End, "oë日本", 4},
        {nullptr, EditKey::Left, "oë日本", 3},
        {"\x01\n", EditKey::Submit, "oë日本", 3},               // control characters are dropped
        {"x\xffy", EditKey::Submit, "oë日x\xEF\xBF\xBD本", 5},  // malformed bytes become U+FFFD
    };
    for (const Step& s : steps) {
        if (s.type != nullptr) {
            f->InsertText(s.type);
        } else {
            f->ProcessKey(s.key);
        }
        EXPECT_EQ(f->text, s.text) << (s.type ? s.type : "key");
        EXPECT_EQ(f->caretPosition(), s.caret) << (s.type ? s.type : "key");
        EXPECT_LE(utf8::Length(f->text), 6u);
    }
    // A selection is replaced by typing.
    f->ProcessKey(EditKey::SelectAll);
    f->InsertText("Ann");
    EXPECT_EQ(f->text, "Ann");
    // Typed text and editing keys reach the focused field through the system's Input.
    ScriptedDevice device;
    device.TypeText(1, "é");
    device.PressKey(2, KeyCode::Return);
    Input input;
    input.SetDevice(&device);
    widgets.SetInput(&input);
    input.Update(0.02f);
    widgets.PollInput();
    EXPECT_EQ(f->text, "Anné");
    EXPECT_TRUE(f->isFocused());
    input.Update(0.02f);
    widgets.PollInput();
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, "Anné");
    widgets.SetInput(nullptr);
    // A press elsewhere also ends editing.
    Click(Centre(o));
    ASSERT_TRUE(f->isFocused());
    ended.clear();
    Click({5, 5});
    EXPECT_FALSE(f->isFocused());
    EXPECT_EQ(ended, "Anné");
}

TEST_F(ControlsTest, TogglesSlidersAndHiddenCanvasesFollowThePointer) {
    SceneObject* t = Ui("Toggle", {-300, 0}, {40, 40});
    auto* toggle = t->AddComponent<Toggle>();
    SceneObject* s = Ui("Slider", {200, 0}, {200, 20});
    auto* slider = s->AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    Click(Centre(t));
    EXPECT_TRUE(toggle->isOn);
    // Pressing at three quarters of the slider, then dragging to its end.
    const Rect r = s->GetComponent<RectTransform>()->screenRect();
    Pointer({r.xMin() + r.width * 0.75f, r.center().y}, true, true, false, 0);
    EXPECT_FLOAT_EQ(slider->value, 8.0f);  // 7.5 rounds to the even 8
    Pointer({r.xMax() + 50, r.center().y}, false, true, false, 0);
    EXPECT_FLOAT_EQ(slider->value, 10.0f);
    Pointer({r.xMax() + 50, r.center().y}, false, false, true, 0);
    // A disabled canvas hides its tree from the pointer.
    canvasObject->GetComponent<Canvas>()->SetEnabled(false);
    Click(Centre(t));
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(widgets.Pick(Centre(t)), nullptr);
}

TEST_F(ControlsTest, ScrollViewsClipTheirContentAndItsHits) {
    SceneObject* view = Ui("View", {0, 0}, {200, 100});
    view->AddComponent<RectMask>();
    auto* scroll = view->AddComponent<ScrollRect>();
    SceneObject* content = Ui("Content", {0, 0}, {200, 400}, view);
    auto* crt = content->GetComponent<RectTransform>();
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 400};
    scroll->content = crt;
    SceneObject* below = Ui("Below", {0, -150}, {200, 40}, content);
    auto* brt = below->GetComponent<RectTransform>();
    ASSERT_NE(brt, nullptr);
    brt->anchorMin = {0.5f, 1};
    brt->anchorMax = {0.5f, 1};
    below->AddComponent<Button>();
    widgets.Refresh();
    // The button lies below the view: not hit there.
    const Vector2 at = Centre(below);
    EXPECT_LT(at.y, view->GetComponent<RectTransform>()->screenRect().yMin());
    EXPECT_NE(widgets.Pick(at), below);
    EXPECT_NEAR(scroll->normalizedPosition().y, 1.0f, 1e-4f);
    // Dragging up by 150 pixels brings it into the view.
    const Vector2 start = Centre(view);
    Pointer(start, true, true, false);
    Pointer(start + Vector2(0, 20), false, true, false);
    Pointer(start + Vector2(0, 150), false, true, false);
    Pointer(start + Vector2(0, 150), false, false, true);
    widgets.Refresh();
    EXPECT_NEAR(crt->anchoredPosition.y, 150.0f, 1e-3f);
    EXPECT_EQ(widgets.Pick(Centre(below)), below);
    // It never scrolls past its end.
    scroll->SetNormalizedPosition({0, -3});
    EXPECT_NEAR(crt->anchoredPosition.y, 300.0f, 1e-3f);
}

}  // namespace
}  // namespace engine
