// Drop-downs: a caption showing the chosen option and, while open, a list of the options as a
// child object named "Dropdown List" (so "is it open" is "has it that child"). The list and a
// screen-wide blocker behind it are built from the dropdown's style fields when it opens and
// destroyed when it closes; a click on an item chooses it, a click anywhere else closes.
#pragma once

#include <string>
#include <vector>

#include "engine/widgets/Controls.h"
#include "engine/widgets/Sprite.h"

namespace engine {

class Image;
class Text;

struct DropdownOption {
    std::string text;
    Asset<Sprite> image;
    static void DescribeFields(FieldTable& t) {
        t.Add("text", &DropdownOption::text);
        t.Add("image", &DropdownOption::image);
    }
};

class Dropdown : public Selectable, public PointerClickHandler {
public:
    static constexpr const char* kListName = "Dropdown List";

    std::vector<DropdownOption> options;
    int value = 0;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    // The open list's look.
    float itemHeight = 36.0f;
    int fontSize = 18;
    Asset<Sprite> listSprite;
    Asset<Sprite> checkSprite;
    Color listColor{0.12f, 0.14f, 0.18f, 0.96f};
    Color itemColor{1, 1, 1, 0};
    Color itemHighlightColor{0.3f, 0.55f, 0.9f, 0.6f};
    Color itemTextColor = Color::white();
    UiEvent<int> onValueChanged;

    static void DescribeFields(FieldTable& t);

    bool isOpen() const;
    void Show();
    void Hide();
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    // Writes the chosen option into the caption.
    void RefreshShownValue();

    void OnPointerClick(const PointerEventData& e) override;
    void OnUiLayout() override;
    void OnDisable() override;

private:
    friend class DropdownItem;
    friend class DropdownBlocker;
    ObjectRef _list;
    ObjectRef _blocker;
};

// One row of an open list (made by Dropdown::Show).
class DropdownItem : public Component,
                     public PointerDownHandler,
                     public PointerClickHandler,
                     public PointerEnterHandler,
                     public PointerExitHandler {
public:
    Ref<Dropdown> dropdown;
    int index = 0;
    static void DescribeFields(FieldTable& t) {
        t.Add("dropdown", &DropdownItem::dropdown);
        t.Add("index", &DropdownItem::index);
    }
    // Takes the press itself, so the click is its own and not the dropdown's.
    void OnPointerDown(const PointerEventData& e) override { (void)e; }
    void OnPointerClick(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;
};

// The screen-wide catcher behind an open list: a click on it closes the list.
class DropdownBlocker : public Component, public PointerClickHandler, public PointerDownHandler {
public:
    Ref<Dropdown> dropdown;
    static void DescribeFields(FieldTable& t) { t.Add("dropdown", &DropdownBlocker::dropdown); }
    void OnPointerDown(const PointerEventData& e) override { (void)e; }
    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace engine
