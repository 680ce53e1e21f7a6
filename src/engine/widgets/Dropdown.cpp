/*
 * Builds a drop-down's list from ordinary UI objects when it opens and removes them when it
 * closes. Show puts a blocker under the root canvas and the list under the dropdown, and gives the
 * blocker and every row a reference back to the dropdown. A click on a row goes through SetValue
 * and then Hide; a click on the blocker goes to Hide alone. The open state is not stored but read
 * from the list child's name, so Show, Hide and isOpen depend on that name.
 */
#include "engine/widgets/Dropdown.h"

#include <algorithm>

#include "engine/widgets/Canvas.h"
#include "engine/widgets/RectTransform.h"
#include "engine/widgets/UiGraphics.h"

namespace engine {

namespace {

// A new UI object under `parent`; its rectangle (never null: it was just added).
RectTransform* MakeUiRect(World& world, const std::string& name, Transform& parent) {
    SceneObject* o = world.CreateObject(name, &parent);
    o->SetLayer(parent.object().layer());
    return o->AddComponent<RectTransform>();
}

}  // namespace

void Dropdown::DescribeFields(FieldTable& t) {
    Selectable::DescribeFields(t);
    t.Add("options", &Dropdown::options);
    t.Add("value", &Dropdown::value);
    t.Add("captionText", &Dropdown::captionText);
    t.Add("captionImage", &Dropdown::captionImage);
    t.Add("itemHeight", &Dropdown::itemHeight, FieldRange::NotNegative());
    t.Add("fontSize", &Dropdown::fontSize, FieldRange::NotNegative());
    t.Add("listSprite", &Dropdown::listSprite);
    t.Add("checkSprite", &Dropdown::checkSprite);
    t.Add("listColor", &Dropdown::listColor);
    t.Add("itemColor", &Dropdown::itemColor);
    t.Add("itemHighlightColor", &Dropdown::itemHighlightColor);
    t.Add("itemTextColor", &Dropdown::itemTextColor);
}

bool Dropdown::isOpen() const {
    return transform().Find(kListName) != nullptr;
}

void Dropdown::SetValueWithoutNotify(int v) {
    // With three options, 7 becomes 2 and -1 becomes 0. The empty case is handled apart because
    // std::clamp needs an upper bound that is not below the lower one.
    value = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    const int old = value;
    SetValueWithoutNotify(v);
    // Compares after clamping: with three options and value 2, SetValue(9) leaves 2 and listeners
    // are not called.
    if (value != old) {
        onValueChanged.Invoke(value);
    }
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& s : texts) {
        options.push_back({s, {}});
    }
    RefreshShownValue();
}

// Resets the value without calling onValueChanged.
void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // value and options are public and can be written directly, so the index is checked again
    // here; out of range gives an empty caption and no sprite.
    const bool has = value >= 0 && value < static_cast<int>(options.size());
    if (Text* t = captionText.get()) {
        t->text = has ? options[static_cast<std::size_t>(value)].text : std::string();
    }
    if (Image* i = captionImage.get()) {
        i->sprite = has ? options[static_cast<std::size_t>(value)].image : Asset<Sprite>();
        i->SetEnabled(i->sprite.get() != nullptr);
    }
}

void Dropdown::OnUiLayout() {
    Selectable::OnUiLayout();
    // Picks up direct writes to value or options that did not go through the setters.
    RefreshShownValue();
}

void Dropdown::OnPointerClick(const PointerEventData& e) {
    (void)e;
    if (!IsInteractable()) {
        return;
    }
    if (isOpen()) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::Show() {
    World* w = world();
    if (w == nullptr || isOpen() || !IsInteractable()) {
        return;
    }
    Canvas* root = Canvas::Above(object());
    // Climbs from the nearest canvas to the outermost, so the blocker is not confined to a nested
    // one. With no canvas above, the list opens without a blocker.
    if (root != nullptr) {
        root = root->rootCanvas();
    }
    // The blocker covers the whole canvas just under the list.
    if (root != nullptr) {
        RectTransform* br = MakeUiRect(*w, "Blocker", root->transform());
        br->Stretch();
        SceneObject* b = &br->object();
        auto* bc = b->AddComponent<Canvas>();
        bc->overrideSorting = true;
        // One below the list's 30000, so rows stay above the blocker. Both need overrideSorting,
        // or they would draw with the canvas they are nested in.
        bc->sortOrder = 29999;
        auto* bi = b->AddComponent<Image>();
        bi->color = Color(0, 0, 0, 0);
        b->AddComponent<DropdownBlocker>()->dropdown = this;
        _blocker = b;
    }
    RectTransform* lr = MakeUiRect(*w, kListName, transform());
    SceneObject* list = &lr->object();
    const float pad = 4.0f;
    const auto n = static_cast<float>(options.size());
    // Anchored to the dropdown's bottom edge with the pivot at its own top, so the list grows
    // downwards. Three options of height 36 give 3 * 36 + 8 = 116, starting 2 units below the
    // dropdown.
    lr->anchorMin = {0, 0};
    lr->anchorMax = {1, 0};
    lr->pivot = {0.5f, 1.0f};
    lr->sizeDelta = {0, n * itemHeight + 2 * pad};
    lr->anchoredPosition = {0, -2};
    lr->Apply();
    auto* lc = list->AddComponent<Canvas>();
    lc->overrideSorting = true;
    lc->sortOrder = 30000;
    auto* bg = list->AddComponent<Image>();
    bg->color = listColor;
    bg->sprite = listSprite;
    bg->type = ImageType::Sliced;
    for (std::size_t i = 0; i < options.size(); ++i) {
        RectTransform* ir =
            MakeUiRect(*w, "Item " + std::to_string(i) + ": " + options[i].text, list->transform());
        SceneObject* item = &ir->object();
        ir->anchorMin = {0, 1};
        ir->anchorMax = {1, 1};
        ir->pivot = {0.5f, 1.0f};
        ir->sizeDelta = {-2 * pad, itemHeight};
        // Rows hang from the list's top edge: at height 36 their tops are at -4, -40 and -76, and
        // the third ends at -112, leaving the bottom padding of 4.
        ir->anchoredPosition = {0, -pad - static_cast<float>(i) * itemHeight};
        auto* ib = item->AddComponent<Image>();
        ib->color = itemColor;
        auto* di = item->AddComponent<DropdownItem>();
        di->dropdown = this;
        di->index = static_cast<int>(i);
        // Decided once, while the list is built; a later change of value does not move the mark in
        // an open list.
        if (static_cast<int>(i) == value) {
            RectTransform* cr = MakeUiRect(*w, "Item Checkmark", item->transform());
            SceneObject* check = &cr->object();
            cr->anchorMin = {0, 0.5f};
            cr->anchorMax = {0, 0.5f};
            cr->sizeDelta = {itemHeight * 0.5f, itemHeight * 0.5f};
            cr->anchoredPosition = {itemHeight * 0.5f, 0};
            auto* ci = check->AddComponent<Image>();
            ci->sprite = checkSprite;
            ci->color = itemTextColor;
            ci->raycastTarget = false;
        }
        RectTransform* labelRect = MakeUiRect(*w, "Item Label", item->transform());
        SceneObject* label = &labelRect->object();
        labelRect->Stretch();
        // Leaves room for the check mark: at height 36 the label is 44 narrower than the row and
        // shifted right by 18, which with a centred pivot means 40 free on the left and 4 on the
        // right.
        labelRect->sizeDelta = {-itemHeight - 8, 0};
        labelRect->anchoredPosition = {(itemHeight + 8) * 0.5f - 4, 0};
        auto* t = label->AddComponent<Text>();
        t->text = options[i].text;
        t->fontSize = fontSize;
        t->alignment = TextAnchor::MiddleLeft;
        t->color = itemTextColor;
        t->wrap = false;
    }
    _list = list;
}

// Does nothing to the scene when already closed, as both references are then empty. The rename
// makes isOpen false at once, so Show can build a new list in the same frame.
void Dropdown::Hide() {
    World* w = world();
    for (ObjectRef* r : {&_list, &_blocker}) {
        if (SceneObject* o = r->get(); o != nullptr && w != nullptr) {
            // Gone at once for look-ups, freed at the end of the frame.
            o->SetName(std::string(o->name()) + " (closed)");
            o->SetActive(false);
            w->Destroy(o);
        }
        r->Reset();
    }
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    // The blocker sits under the root canvas, not under the dropdown, so it would stay behind and
    // keep catching clicks if it were not removed here.
    Hide();
}

void DropdownItem::OnPointerClick(const PointerEventData& e) {
    (void)e;
    if (Dropdown* d = dropdown.get()) {
        // Listeners run while the list is still open. Choosing the row that is already selected
        // closes the list without notifying them.
        d->SetValue(index);
        d->Hide();
    }
}

void DropdownItem::OnPointerEnter(const PointerEventData& e) {
    (void)e;
    if (auto* i = GetComponent<Image>(); i != nullptr && dropdown.get() != nullptr) {
        i->color = dropdown->itemHighlightColor;
    }
}

void DropdownItem::OnPointerExit(const PointerEventData& e) {
    (void)e;
    if (auto* i = GetComponent<Image>(); i != nullptr && dropdown.get() != nullptr) {
        i->color = dropdown->itemColor;
    }
}

void DropdownBlocker::OnPointerClick(const PointerEventData& e) {
    (void)e;
    if (Dropdown* d = dropdown.get()) {
        d->Hide();
    }
}

}  // namespace engine
