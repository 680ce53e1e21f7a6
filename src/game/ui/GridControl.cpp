/*
 * Builds and maintains a table of rows cloned from a template. The `rows` vector is the source of
 * truth: a row's place in it gives its index, object name and vertical position, and the vector's
 * size gives the height of the content area. Any change to the vector must therefore be followed
 * by UpdateContentSize, and by UpdateRowPositions when later rows have moved up. Cell values pass
 * from AddRow through the row's SetValues to the graphics found by name. Clicks travel the other
 * way, from the row through its `grid` ref to the owner's onRowClick.
 */
#include "game/ui/GridControl.h"

#include <fmt/format.h>

#include <algorithm>

namespace game {

namespace {

// The text form of a cell value that is neither a switch, a colour nor a picture.
std::string TextOf(const CellValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // fmt writes the shortest digits that read back as the same double, so 0.1 shows as "0.1"
        // where std::to_string would give "0.100000".
        return fmt::format("{}", *d);
    }
    return {};
}

}  // namespace

engine::Graphic* RowControl::FindElement(std::string_view name) const {
    for (engine::Graphic* g : object().GetComponentsInChildren<engine::Graphic>()) {
        if (g->object().name() == name) {
            return g;
        }
    }
    return nullptr;
}

// Unknown cell names and empty values are ignored, so an owner may pass more fields than the
// template shows. Bool and colour fit any graphic and are settled first; the rest depends on
// whether the cell is an image or a text.
void RowControl::SetValue(std::string_view field, const CellValue& value) {
    engine::Graphic* e = FindElement(field);
    if (e == nullptr || std::holds_alternative<std::monostate>(value)) {
        return;
    }
    if (const bool* on = std::get_if<bool>(&value)) {
        // Switches the graphic component, not its object, so the object's active state stays as it
        // was.
        e->SetEnabled(*on);
        return;
    }
    if (const auto* c = std::get_if<engine::Color>(&value)) {
        e->color = *c;
        return;
    }
    if (const auto* sprite = std::get_if<std::shared_ptr<engine::Sprite>>(&value)) {
        if (auto* image = dynamic_cast<engine::Image*>(e)) {
            image->SetOverrideSprite(*sprite);
            return;
        }
    }
    if (auto* text = dynamic_cast<engine::Text*>(e)) {
        if (const auto* sprite = std::get_if<std::shared_ptr<engine::Sprite>>(&value)) {
            // A picture sent to a text cell falls back to the sprite's name; a null or unnamed
            // sprite blanks the text.
            text->SetText(*sprite && !(*sprite)->name.empty() ? (*sprite)->name : "");
        } else {
            text->SetText(TextOf(value));
        }
    }
}

void RowControl::SetValues(const RowValues& values) {
    for (const auto& [field, value] : values) {
        SetValue(field, value);
    }
}

void RowControl::OnPointerClick(const engine::PointerEventData& e) {
    (void)e;
    GridControl* g = grid.get();
    // A click is dropped when the grid is gone or its owner has set no handler.
    if (g != nullptr && g->onRowClick) {
        g->onRowClick(*this);
    }
}

void GridControl::DescribeFields(engine::FieldTable& t) {
    t.Add("rowMarginSize", &GridControl::rowMarginSize);
    t.Add("content", &GridControl::content);
    t.Add("rowTemplate", &GridControl::rowTemplate);
}

void GridControl::Start() {
    if (RowControl* row = rowTemplate.get()) {
        row->object().SetActive(false);
    }
}

float GridControl::RowStep() const {
    const RowControl* row = rowTemplate.get();
    const auto* rect = row != nullptr ? row->GetComponent<engine::RectTransform>() : nullptr;
    const float h = rect != nullptr ? rect->height() : 0.0f;
    // Distance from one row's top to the next: a template 40 high with a margin of 4 gives 44.
    // Without a template only the margin remains.
    return h + static_cast<float>(rowMarginSize);
}

RowControl* GridControl::AddRow(const RowValues& values, RowData data) {
    RowControl* tpl = rowTemplate.get();
    engine::RectTransform* area = content.get();
    engine::World* w = world();
    if (tpl == nullptr || area == nullptr || w == nullptr) {
        return nullptr;
    }
    engine::SceneObject* copy = w->Instantiate(tpl->object(), &area->transform());
    auto* row = copy != nullptr ? copy->GetComponent<RowControl>() : nullptr;
    if (row == nullptr) {
        return nullptr;
    }
    row->data = std::move(data);
    row->grid = this;
    // Must come before SetValues: the template is hidden, and FindElement searches active
    // descendants only, so the cells of an inactive copy could be missed.
    copy->SetActive(true);
    row->Initialize();
    row->SetValues(values);
    // The size is read before the row is appended, which makes it the new row's zero-based index.
    SetRowIndex(*row, static_cast<int>(rows.size()));
    rows.emplace_back(row);
    UpdateContentSize();
    if (onRowAdded) {
        // Called last, so the handler sees a row that is filled, placed and already listed in
        // `rows`.
        onRowAdded(*row);
    }
    return row;
}

void GridControl::SetRowIndex(RowControl& row, int index) {
    row.index = index;
    row.object().SetName(fmt::format("row_{}", index));
    if (auto* rect = row.GetComponent<engine::RectTransform>()) {
        // Rows go downwards, so y is negative: with a step of 44, index 2 lies at -88.
        rect->SetAnchoredPosition({0.0f, -RowStep() * static_cast<float>(index)});
    }
}

void GridControl::UpdateRowPositions() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A dead ref is skipped but keeps its index, leaving a gap instead of shifting the rows
        // after it.
        if (RowControl* row = rows[i].get()) {
            SetRowIndex(*row, static_cast<int>(i));
        }
    }
}

void GridControl::UpdateContentSize() {
    if (engine::RectTransform* area = content.get()) {
        // Counts one full step per row, so the last row's margin is included: three rows with a
        // step of 44 make 132.
        area->SetHeight(RowStep() * static_cast<float>(rows.size()));
    }
}

void GridControl::ClearRows() {
    if (engine::World* w = world()) {
        for (const auto& r : rows) {
            if (RowControl* row = r.get()) {
                w->Destroy(&row->object());
            }
        }
    }
    rows.clear();
    UpdateContentSize();
}

void GridControl::RemoveRow(RowControl* row, bool updateIndexes) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [row](const engine::Ref<RowControl>& r) { return r.get() == row; });
    // The null test matters because a dead ref in `rows` would compare equal to a null `row`. It
    // also makes the overload taking RowData do nothing when FindRow has no match.
    if (row == nullptr || it == rows.end()) {
        return;
    }
    rows.erase(it);
    if (engine::World* w = world()) {
        w->Destroy(&row->object());
    }
    UpdateContentSize();
    // Passing false suits a series of removals, but the caller must then run UpdateRowPositions
    // before adding. After removing row 1 of 0, 1, 2, the remaining rows still carry 0 and 2, and
    // the next AddRow would hand out 2 again.
    if (updateIndexes) {
        UpdateRowPositions();
    }
}

RowControl* GridControl::FindRow(const RowData& data) const {
    // Rows added without data all hold monostate; searching for it would return an arbitrary one
    // of them.
    if (std::holds_alternative<std::monostate>(data)) {
        return nullptr;
    }
    for (const auto& r : rows) {
        RowControl* row = r.get();
        if (row != nullptr && row->data == data) {
            return row;
        }
    }
    return nullptr;
}

}  // namespace game
