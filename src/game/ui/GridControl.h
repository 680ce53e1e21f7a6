// A minimal table: rows copied from a hidden template row, stacked one under another inside a
// scrolling content area that is sized to them. Each row fills its cells (graphics found by
// object name) from a list of cell name → value; the kind of value decides what is set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/core/UIElement.h"

namespace game {

class GridControl;

// A cell value: nothing (ignored), a bool (shows or hides the cell), a colour, a picture, or
// something shown as text.
using CellValue = std::variant<std::monostate, bool, engine::Color, std::shared_ptr<engine::Sprite>,
                               std::string, std::int64_t, double>;
// Cell name → value, applied in order.
using RowValues = std::vector<std::pair<std::string, CellValue>>;
// What an owner attaches to a row to find it again (compared by value); monostate is none.
using RowData = std::variant<std::monostate, std::string, std::int64_t, engine::Handle>;

class RowControl : public UIElement, public engine::PointerClickHandler {
public:
    int index = 0;
    RowData data;
    engine::Ref<GridControl> grid;

    // The first graphic among the row and its active descendants, depth first, on an object
    // named `name`; none otherwise.
    engine::Graphic* FindElement(std::string_view name) const;
    void SetValue(std::string_view field, const CellValue& value);
    void SetValues(const RowValues& values);

    void OnPointerClick(const engine::PointerEventData& e) override;
};

class GridControl : public UIElement {
public:
    int rowMarginSize = 0;  // vertical gap between rows, UI units
    engine::Ref<engine::RectTransform> content;
    engine::Ref<RowControl> rowTemplate;  // a child of the grid, hidden when the grid starts
    std::vector<engine::Ref<RowControl>> rows;
    std::function<void(RowControl&)> onRowAdded;
    std::function<void(RowControl&)> onRowClick;

    static void DescribeFields(engine::FieldTable& t);

    // A new row at the end; none when the grid has no template or content.
    RowControl* AddRow(const RowValues& values, RowData data = {});
    void SetRowIndex(RowControl& row, int index);
    void UpdateRowPositions();
    void UpdateContentSize();
    void ClearRows();
    void RemoveRow(RowControl* row, bool updateIndexes);
    void RemoveRow(const RowData& data, bool updateIndexes) {
        RemoveRow(FindRow(data), updateIndexes);
    }
    RowControl* FindRow(const RowData& data) const;

    void Start() override;

private:
    float RowStep() const;
};

}  // namespace game
