/*
 * Drives a grid that clones a template row for each entry, stacks the clones downwards and sizes
 * its content to fit. The fixture builds the grid, its content and the template by code, then each
 * test adds, removes or finds rows and reads back index, name, position and content height. Row
 * data identifies a row for lookup and removal, while cell values are matched to child graphics by
 * name. Clicks go through the scripted mouse and so need stepped frames.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiHarness.h"
#include "game/ui/GridControl.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Vector2;
using testing::Deref;
using testing::Must;
using testing::UiHarness;

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneObject* g = h.Ui("Grid", nullptr, {400, 300});
        SceneObject* content = h.Ui("Content", g, {400, 0});
        SceneObject* row = h.Ui("Row", g, {400, 30});
        auto* bg = row->AddComponent<engine::Image>();
        (void)bg;
        h.Ui("name", row, {200, 30})->AddComponent<engine::Text>();
        h.Ui("icon", row, {30, 30})->AddComponent<engine::Image>();
        h.Ui("badge", row, {30, 30})->AddComponent<engine::Image>();
        // An inactive cell, used to show that lookups by name pass it over.
        SceneObject* hidden = h.Ui("hiddenCell", row, {30, 30});
        hidden->AddComponent<engine::Text>();
        hidden->SetActive(false);
        auto* tpl = row->AddComponent<RowControl>();
        // The grid is added while its object is off, so margin, content and template are in place
        // before it starts. The frame at the end lets it start and hide the template.
        g->SetActive(false);
        grid = g->AddComponent<GridControl>();
        // With the 30-unit row this gives a pitch of 34, the number behind the positions and
        // heights the tests expect.
        grid->rowMarginSize = 4;
        grid->content = content->GetComponent<engine::RectTransform>();
        grid->rowTemplate = tpl;
        g->SetActive(true);
        h.Frame();
    }
    float Y(RowControl* row) {
        return Deref(Deref(row).GetComponent<engine::RectTransform>()).anchoredPosition.y;
    }
    float ContentHeight() { return Must(grid->content).height(); }
    UiHarness h;
    GridControl* grid = nullptr;
};

TEST_F(GridTest, HidesItsTemplateAndStacksRowsUnderOneAnother) {
    EXPECT_FALSE(Must(grid->rowTemplate).object().activeSelf());
    std::vector<RowControl*> added;
    // The callback receives a reference to the new row; its address is kept just to count the
    // calls.
    grid->onRowAdded = [&](RowControl& r) { added.push_back(&r); };
    for (int i = 0; i < 3; ++i) {
        grid->AddRow({{"name", std::string("p") + std::to_string(i)}});
    }
    ASSERT_EQ(grid->rows.size(), 3u);
    EXPECT_EQ(added.size(), 3u);
    // Row i sits at -34 x i, negative because rows run downwards from the top.
    const float ys[] = {0.0f, -34.0f, -68.0f};
    for (int i = 0; i < 3; ++i) {
        RowControl& row = Must(grid->rows[static_cast<std::size_t>(i)]);
        EXPECT_EQ(row.index, i);
        EXPECT_EQ(row.object().name(), "row_" + std::to_string(i));
        EXPECT_FLOAT_EQ(Y(&row), ys[i]);
        EXPECT_EQ(row.grid.get(), grid);
        EXPECT_TRUE(row.object().activeSelf());
    }
    // 3 x 34 = 102: the margin is counted after the last row too.
    EXPECT_FLOAT_EQ(ContentHeight(), 102.0f);
}

TEST_F(GridTest, RemovingTheMiddleRowRenumbersOnlyWhenAsked) {
    for (int i = 0; i < 3; ++i) {
        grid->AddRow({}, std::int64_t{i});
    }
    // Held by reference because removing the middle row shifts the positions in the rows list,
    // while the row object itself stays the same.
    RowControl& lastRow = Must(grid->rows[2]);
    RowControl* last = &lastRow;
    // Without renumbering the last row keeps index 2 and y -68, leaving a gap, yet the content
    // already shrinks to 2 x 34 = 68.
    grid->RemoveRow(RowData(std::int64_t{1}), false);
    EXPECT_EQ(grid->rows.size(), 2u);
    EXPECT_EQ(lastRow.index, 2);
    EXPECT_FLOAT_EQ(Y(last), -68.0f);
    EXPECT_FLOAT_EQ(ContentHeight(), 68.0f);

    // Closes the gap: index, position and object name all follow the row's new place in the list.
    grid->UpdateRowPositions();
    EXPECT_EQ(lastRow.index, 1);
    EXPECT_FLOAT_EQ(Y(last), -34.0f);
    EXPECT_EQ(lastRow.object().name(), "row_1");
}

TEST_F(GridTest, RemovingWithRenumberingReplacesTheRest) {
    for (int i = 0; i < 3; ++i) {
        grid->AddRow({}, std::string("id") + std::to_string(i));
    }
    RowControl& lastRow = Must(grid->rows[2]);
    RowControl* last = &lastRow;
    // This overload takes the row itself, not its data, and renumbers within the call.
    grid->RemoveRow(grid->rows[1].get(), true);
    EXPECT_EQ(lastRow.index, 1);
    EXPECT_FLOAT_EQ(Y(last), -34.0f);
    // The removed object leaves its parent only once a frame has run. The template is a child of
    // the grid, not of the content, so two children remain.
    h.Frame();
    EXPECT_EQ(Must(grid->content).transform().childCount(), 2u);
}

TEST_F(GridTest, FindRowComparesDataByValue) {
    grid->AddRow({}, std::string("alpha"));
    RowControl* beta = grid->AddRow({}, std::string("beta"));
    EXPECT_EQ(grid->FindRow(std::string("beta")), beta);
    EXPECT_EQ(grid->FindRow(std::string("gamma")), nullptr);
    // Empty row data matches no row.
    EXPECT_EQ(grid->FindRow(RowData{}), nullptr);
    // Removing data that no row carries changes nothing, even with renumbering asked for.
    grid->RemoveRow(RowData(std::string("gamma")), true);
    EXPECT_EQ(grid->rows.size(), 2u);
    grid->ClearRows();
    EXPECT_TRUE(grid->rows.empty());
    EXPECT_FLOAT_EQ(ContentHeight(), 0.0f);
}

TEST_F(GridTest, CellValuesSetWhatTheirKindSays) {
    auto sprite = std::make_shared<engine::Sprite>();
    // The type of a value decides what it sets: a number or string becomes the text, a sprite the
    // image, and a bool switches the graphic on or off. A name without a cell is ignored, and the
    // null that comes last does not wipe the 42 set before it.
    RowControl* row = grid->AddRow({
        {"name", std::int64_t{42}},
        {"icon", sprite},
        {"badge", false},
        {"missing", std::string("ignored")},
        {"name", CellValue{}},  // a null value is ignored
    });
    ASSERT_NE(row, nullptr);
    auto* name = dynamic_cast<engine::Text*>(row->FindElement("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "42");
    auto* icon = dynamic_cast<engine::Image*>(row->FindElement("icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->activeSprite(), sprite.get());
    EXPECT_FALSE(Deref(row->FindElement("badge")).enabled());
    // A colour touches only the tint, so the text stays as it was.
    row->SetValue("name", engine::Color::red());
    EXPECT_EQ(name->color, engine::Color::red());
    row->SetValue("name", 2.5);
    EXPECT_EQ(name->text, "2.5");
    // Inactive cells are not found.
    EXPECT_EQ(row->FindElement("hiddenCell"), nullptr);
    // Must be harmless: the cell is not found, so there is nothing to set.
    row->SetValue("hiddenCell", std::string("x"));
}

TEST_F(GridTest, AClickOnARowReportsIt) {
    RowControl* clicked = nullptr;
    grid->onRowClick = [&](RowControl& r) { clicked = &r; };
    grid->AddRow({});
    RowControl* second = grid->AddRow({});
    const Vector2 at = h.CenterOf(&Deref(second).object());
    // Scripted input is keyed by frame number, so the move and the press share the coming frame
    // and the pointer is over the row when the button goes down.
    const std::int64_t f = h.nextFrame();
    h.device.MoveMouse(f, at);
    h.device.PressMouseButton(f, engine::MouseButton::Left);
    h.Frame();
    EXPECT_EQ(clicked, nullptr);  // pressing alone does nothing
    // The release belongs to a later frame and completes the click at the same place, which is
    // when the row is reported.
    h.device.ReleaseMouseButton(h.nextFrame(), engine::MouseButton::Left);
    h.Frame();
    EXPECT_EQ(clicked, second);
}

TEST(GridParts, AGridWithoutTemplateOrContentAddsNothing) {
    UiHarness h;
    auto* grid = h.Ui("Grid")->AddComponent<GridControl>();
    h.Frame();
    // With no template to clone, AddRow returns null and leaves the list empty; the calls after it
    // have to cope with missing content.
    EXPECT_EQ(grid->AddRow({{"name", std::string("x")}}), nullptr);
    grid->UpdateContentSize();
    grid->ClearRows();
    EXPECT_TRUE(grid->rows.empty());
}

}  // namespace
}  // namespace game
