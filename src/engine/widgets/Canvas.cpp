/*
 * Keeps one list of live canvases per world and finds the canvas or the group settings that apply
 * to an object by walking up its parents. OnEnable and OnDisable maintain the list, which is
 * stored in the world. Nested canvases answer scale() with the outermost canvas's value, not their
 * own.
 */
#include "engine/widgets/Canvas.h"

#include <algorithm>

namespace engine {

namespace {
// A world's live canvases: each world walks only its own.
struct LiveCanvases {
    std::vector<Canvas*> list;
    std::uint64_t nextOrder = 1;
};
}  // namespace

void Canvas::DescribeFields(FieldTable& t) {
    t.Add("sortOrder", &Canvas::sortOrder);
    t.Add("overrideSorting", &Canvas::overrideSorting);
    t.Add("scaleMode", &Canvas::scaleMode);
    t.Add("referenceResolution", &Canvas::referenceResolution);
    t.Add("matchWidthOrHeight", &Canvas::matchWidthOrHeight, FieldRange::Between(0.0, 1.0));
    t.Add("scaleFactor", &Canvas::scaleFactor);
}

bool Canvas::isRootCanvas() const {
    const SceneObject* p = object().parent();
    return p == nullptr || p->GetComponentInParent<Canvas>(true) == nullptr;
}

// Does not stop at the first canvas found: each one higher up replaces the last, so the outermost
// wins.
Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    for (SceneObject* o = object().parent(); o != nullptr; o = o->parent()) {
        if (auto* c = o->GetComponent<Canvas>()) {
            root = c;
        }
    }
    return root;
}

float Canvas::scale() {
    return rootCanvas()->_scale;
}

// Skips canvases between the object and its topmost ancestor, unlike Above; null when that
// ancestor has none.
Canvas* Canvas::Of(const SceneObject& object) {
    if (auto* c = object.GetComponent<Canvas>()) {
        return c;
    }
    const SceneObject* root = &object;
    while (root->parent() != nullptr) {
        root = root->parent();
    }
    return root->GetComponent<Canvas>();
}

Canvas* Canvas::Above(const SceneObject& object) {
    return object.GetComponentInParent<Canvas>(true);
}

void Canvas::OnEnable() {
    auto& live = world()->Ensure<LiveCanvases>();
    // Numbers are not reused, so a canvas enabled again moves behind those already live, as it
    // does in the list.
    _order = live.nextOrder++;
    live.list.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(world()->Ensure<LiveCanvases>().list, this);
}

const std::vector<Canvas*>& Canvas::live(World& world) {
    return world.Ensure<LiveCanvases>().list;
}

void CanvasGroup::DescribeFields(FieldTable& t) {
    t.Add("alpha", &CanvasGroup::alpha);
    t.Add("interactable", &CanvasGroup::interactable);
    t.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.Add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

// The nearest enabled group decides first. One with interactable false blocks even if it also sets
// ignoreParentGroups, which only stops the walk to groups further up.
bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    for (const SceneObject* o = &object; o != nullptr; o = o->parent()) {
        if (auto* g = o->GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
            if (!g->interactable) {
                return false;
            }
            if (g->ignoreParentGroups) {
                return true;
            }
        }
    }
    return true;
}

}  // namespace engine
