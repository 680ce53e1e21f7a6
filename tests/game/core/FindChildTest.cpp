/*
 * Checks a name search through a transform tree against a small widget. The search goes depth
 * first, tests the starting parent before its children and passes over inactive branches. Each
 * case gives the start, the wanted name and the object whose transform should come back, or null
 * for no match.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Scene.h"
#include "game/core/Utils.h"

namespace game {
namespace {

using engine::SceneObject;
using engine::Transform;

// panel
// ├─ icon
// ├─ hidden (inactive)
// │  └─ text
// └─ row
//    ├─ text
//    └─ icon
struct Widget {
    // Must stay the first member: members initialise in declaration order, and the objects below
    // are created in this world, each under a parent made before it.
    engine::World world;
    SceneObject* panel = world.CreateObject("panel");
    SceneObject* icon = world.CreateObject("icon", &panel->transform());
    // Created before row, so a search that ignored the active flag would meet this branch's text
    // first and fail the "text" case.
    SceneObject* hidden = world.CreateObject("hidden", &panel->transform());
    SceneObject* hiddenText = world.CreateObject("text", &hidden->transform());
    SceneObject* row = world.CreateObject("row", &panel->transform());
    SceneObject* rowText = world.CreateObject("text", &row->transform());
    SceneObject* rowIcon = world.CreateObject("icon", &row->transform());
    Widget() { hidden->SetActive(false); }
};

TEST(FindChild, FindsTheFirstActiveMatchDepthFirstIncludingTheParent) {
    Widget w;
    struct Case {
        Transform* parent;
        const char* name;
        SceneObject* expected;
    };
    const std::vector<Case> cases = {
        {&w.panel->transform(), "panel", w.panel},
        {&w.panel->transform(), "icon", w.icon},     // before the row's icon
        {&w.panel->transform(), "text", w.rowText},  // the inactive branch is skipped
        {&w.panel->transform(), "hidden", nullptr},
        {&w.panel->transform(), "Text", nullptr},  // names are case-sensitive
        {&w.panel->transform(), "", nullptr},
        {&w.row->transform(), "icon", w.rowIcon},
        {&w.hidden->transform(), "hidden", w.hidden},  // the parent itself, active or not
        {&w.hidden->transform(), "text", nullptr},     // but not below an inactive parent
        {nullptr, "panel", nullptr},
    };
    for (const Case& c : cases) {
        Transform* found = Utils::FindChild(c.parent, c.name);
        EXPECT_EQ(found, c.expected != nullptr ? &c.expected->transform() : nullptr) << c.name;
    }
}

}  // namespace
}  // namespace game
