/*
 * Lays out, draws and drives the UI of one world. Refresh rebuilds three shared lists: the
 * canvases in drawing order, the quads, and the hit areas recorded along with them. Render submits
 * the quads. PollInput refreshes first, turns touches and the mouse into samples and gives them to
 * the router, which can ask back through Raycast, Parent and Handles and fills a list of events;
 * Deliver then calls the matching handler interfaces on the target's live components. Pick reads
 * the hit areas left by the last Refresh, so it is only as current as that call.
 */
#include "engine/widgets/WidgetSystem.h"

#include <algorithm>
#include <filesystem>

#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture.h"
#include "engine/widgets/Widgets.h"

namespace engine {

namespace {

bool Live(const Component* c) {
    return c != nullptr && c->isActiveAndEnabled();
}

// Inside a convex quad given in order (either winding).
bool InQuad(const Vector2 (&q)[4], Vector2 p) {
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = q[i];
        const Vector2 b = q[(i + 1) % 4];
        // The sign tells on which side of the edge p lies. For corners (0,0), (0,10), (10,10),
        // (10,0) the point (15,5) gives -150, -50, then +50, so it is outside, while (5,5) gives
        // -50 four times. Zero, a point on the edge's line, decides nothing, so the border counts
        // as inside.
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign) {
                return false;
            }
            sign = s;
        }
    }
    return true;
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax());
    const float y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give an empty one rather than a negative size: spans 0..10 and
    // 20..30 give x0 = 20 and x1 = 10, which is raised to 20.
    return Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

template <class I>
bool HasHandler(const SceneObject& o) {
    for (Component* c : o.components()) {
        if (Live(c) && dynamic_cast<I*>(c) != nullptr) {
            return true;
        }
    }
    return false;
}

SceneObject* ObjectOf(PointerTargetId id) {
    // Ids are packed handles, not pointers. The result is null when the handle resolves to nothing
    // or to something that is not a SceneObject, so callers test it.
    return dynamic_cast<SceneObject*>(Object::Resolve(Handle::FromPacked(id)));
}

}  // namespace

WidgetSystem::WidgetSystem(World& world) : _world(world) {
    _world.Set<WidgetSystem>(this);
}

WidgetSystem::~WidgetSystem() {
    // The list is a member and dies with this object, so Graphics has to let go of it first. The
    // world's entry is cleared only while it still names this system, so a successor stays
    // registered.
    Graphics::WithdrawUi(_list);
    if (_world.Get<WidgetSystem>() == this) {
        _world.Set<WidgetSystem>(nullptr);
    }
}

InputField* WidgetSystem::focused() const {
    return dynamic_cast<InputField*>(_focus.get());
}

void WidgetSystem::SetFocus(InputField* field) {
    InputField* old = focused();
    // _focus changes before the old field is deactivated, so whatever that call runs already sees
    // the new focus. Focusing the same field again leaves its editing alone.
    _focus = field;
    if (old != nullptr && old != field && old->isFocused()) {
        old->DeactivateInputField();
    }
}

// --- layout and quads ------------------------------------------------------------------------

void WidgetSystem::LayoutTree(SceneObject& o) {
    if (!o.activeSelf()) {
        return;
    }
    if (auto* rt = o.GetComponent<RectTransform>()) {
        rt->Apply();
    }
    // Hooks run after the object's own rectangle is applied and before its children are visited,
    // so changes a hook makes to the children count in the same pass.
    for (Component* c : o.components()) {
        if (Live(c)) {
            if (auto* h = dynamic_cast<UiLayoutHook*>(c)) {
                h->OnUiLayout();
            }
        }
    }
    for (Transform* child : o.transform().children()) {
        LayoutTree(child->object());
    }
}

void WidgetSystem::DrawTree(SceneObject& o, Canvas& root, UiBuildContext& ctx, bool blocks,
                            bool clipped, const Rect& clip) {
    if (!o.activeSelf()) {
        return;
    }
    // The root is exempt, because a canvas with overrideSorting set would otherwise skip itself on
    // its own turn.
    if (auto* c = o.GetComponent<Canvas>(); c != nullptr && c != &root) {
        if (!c->enabled() || c->overrideSorting) {
            return;  // hidden, or drawn at its own place in the order
        }
    }
    // ctx is shared by the whole walk, so its alpha has to be put back at the end; blocks and the
    // clip are not, so changes to them end with this call.
    const float alphaBefore = ctx.alpha;
    if (auto* g = o.GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
        ctx.alpha = g->ignoreParentGroups ? g->alpha : ctx.alpha * g->alpha;
        blocks = blocks && g->blocksRaycasts;
    }
    auto* rt = o.GetComponent<RectTransform>();
    for (Component* c : o.components()) {
        auto* g = dynamic_cast<Graphic*>(c);
        if (g == nullptr || !Live(g) || rt == nullptr) {
            continue;
        }
        g->Populate(ctx);
        // Hits are recorded in drawing order, which Pick relies on. A graphic that drew nothing,
        // say at zero alpha, still catches the pointer.
        if (g->raycastTarget && blocks) {
            Hit h;
            h.object = o.handle();
            rt->GetScreenCorners(h.corners);
            h.clipped = clipped;
            h.clip = clip;
            _hits.push_back(h);
        }
    }
    bool childClipped = clipped;
    Rect childClip = clip;
    // The object's own graphics are already in the list, so the mask clips its children and not
    // itself. A nested mask narrows the outer clip instead of replacing it.
    if (auto* m = o.GetComponent<RectMask>(); rt != nullptr && Live(m)) {
        childClip = clipped ? Intersect(clip, rt->screenRect()) : rt->screenRect();
        childClipped = true;
        _list.SetClip(childClip);
    }
    for (Transform* child : o.transform().children()) {
        DrawTree(child->object(), root, ctx, blocks, childClipped, childClip);
    }
    // Puts back the clip this object came in with, for the input overlay below and the siblings
    // that follow.
    if (childClipped != clipped || childClip.x != clip.x || childClip.y != clip.y ||
        childClip.width != clip.width || childClip.height != clip.height) {
        if (clipped) {
            _list.SetClip(clip);
        } else {
            _list.ClearClip();
        }
    }
    for (Component* c : o.components()) {
        if (auto* f = dynamic_cast<InputField*>(c); f != nullptr && Live(f)) {
            f->PopulateOverlay(ctx);
        }
    }
    ctx.alpha = alphaBefore;
}

void WidgetSystem::Refresh() {
    const auto w = static_cast<float>(Screen::width());
    const auto h = static_cast<float>(Screen::height());
    _list.Clear();
    _hits.clear();
    _roots.clear();
    for (Canvas* c : Canvas::live(_world)) {
        if (c->overrideSorting || c->isRootCanvas()) {
            _roots.push_back(c);
        }
    }
    // Root canvases cover the screen at their scale.
    for (Canvas* c : _roots) {
        if (!c->isRootCanvas()) {
            continue;
        }
        float s = c->scaleFactor;
        if (c->scaleMode == CanvasScaleMode::ScaleWithScreenSize) {
            s = CanvasScaleFactor({w, h}, c->referenceResolution, c->matchWidthOrHeight);
        } else if (c->scaleMode == CanvasScaleMode::Expand) {
            s = CanvasExpandFactor({w, h}, c->referenceResolution);
        }
        // A zero or negative scale becomes 1, as the screen size is divided by it below.
        s = s > 0.0f ? s : 1.0f;
        c->_scale = s;
        RectTransform* rt = c->GetComponent<RectTransform>();
        if (rt == nullptr) {
            rt = c->object().AddComponent<RectTransform>();
        }
        // Centred anchors and pivot with a size of w / s cover the screen exactly: at 1920×1080
        // and scale 1.5 the canvas is 1280×720 units, centred at (960, 540), and its local scale
        // brings it back to full size.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
        rt->anchoredPosition = {};
        rt->sizeDelta = {w / s, h / s};
        Transform& t = c->transform();
        t.SetLocalPosition({w * 0.5f, h * 0.5f, 0.0f});
        t.SetLocalRotation(Quaternion::identity());
        t.SetLocalScale({s, s, 1.0f});
        rt->Apply();
        LayoutTree(c->object());
        // The canvas's own placement is ours, not a move to take over.
        t.SetLocalPosition({w * 0.5f, h * 0.5f, 0.0f});
    }
    // Later canvases are drawn over earlier ones and so are picked first; equal sortOrder falls
    // back to _order.
    std::stable_sort(_roots.begin(), _roots.end(), [](const Canvas* a, const Canvas* b) {
        return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->_order < b->_order;
    });
    for (Canvas* c : _roots) {
        // A pop-up canvas is hidden with any canvas above it and fades with the groups above.
        bool shown = true;
        float alpha = 1.0f;
        bool blocks = true;
        // DrawTree starts at the canvas itself and does not see its ancestors, so their effect is
        // gathered here: groups of 0.5 and 0.8 above give a starting alpha of 0.4.
        for (SceneObject* o = c->object().parent(); o != nullptr; o = o->parent()) {
            if (auto* pc = o->GetComponent<Canvas>(); pc != nullptr && !pc->enabled()) {
                shown = false;
            }
            if (auto* g = o->GetComponent<CanvasGroup>(); g != nullptr && g->enabled()) {
                alpha *= g->alpha;
                blocks = blocks && g->blocksRaycasts;
            }
        }
        if (!shown || !c->object().activeInHierarchy()) {
            continue;
        }
        UiBuildContext ctx;
        ctx.list = &_list;
        ctx.alpha = alpha;
        ctx.canvasScale = c->scale();
        _list.ClearClip();
        // Each canvas starts unclipped, so a pop-up inside a masked area may extend beyond the
        // mask.
        DrawTree(c->object(), *c, ctx, blocks, false, Rect());
    }
    _list.ClearClip();
}

void WidgetSystem::Render() {
    Refresh();
    if (!_list.empty()) {
        Graphics::DrawUi(_list);
    }
}

// --- pointers --------------------------------------------------------------------------------

SceneObject* WidgetSystem::Pick(Vector2 p) {
    // Walks from the last drawn to the first, so the topmost area wins. The object is resolved
    // again because it may have been deactivated or destroyed since Refresh; the search then goes
    // on to what lies beneath.
    for (auto it = _hits.rbegin(); it != _hits.rend(); ++it) {
        if (it->clipped && !(p.x >= it->clip.xMin() && p.x <= it->clip.xMax() &&
                             p.y >= it->clip.yMin() && p.y <= it->clip.yMax())) {
            continue;
        }
        if (!InQuad(it->corners, p)) {
            continue;
        }
        if (auto* o = dynamic_cast<SceneObject*>(Object::Resolve(it->object));
            o != nullptr && o->activeInHierarchy()) {
            return o;
        }
    }
    return nullptr;
}

PointerTargetId WidgetSystem::Raycast(Vector2 position) {
    SceneObject* o = Pick(position);
    return o ? o->handle().packed() : 0;
}

PointerTargetId WidgetSystem::Parent(PointerTargetId id) {
    SceneObject* o = ObjectOf(id);
    SceneObject* p = o ? o->parent() : nullptr;
    return p ? p->handle().packed() : 0;
}

bool WidgetSystem::Handles(PointerTargetId id, PointerEventType type) {
    SceneObject* o = ObjectOf(id);
    if (o == nullptr || !o->activeInHierarchy()) {
        return false;
    }
    switch (type) {
        case PointerEventType::Enter:
            return HasHandler<PointerEnterHandler>(*o);
        case PointerEventType::Exit:
            return HasHandler<PointerExitHandler>(*o);
        case PointerEventType::Down:
            return HasHandler<PointerDownHandler>(*o);
        case PointerEventType::Up:
            return HasHandler<PointerUpHandler>(*o);
        case PointerEventType::Click:
            return HasHandler<PointerClickHandler>(*o);
        // One interface covers the whole drag, so a DragHandler claims all three events.
        case PointerEventType::BeginDrag:
        case PointerEventType::Drag:
        case PointerEventType::EndDrag:
            return HasHandler<DragHandler>(*o);
        case PointerEventType::Scroll:
            return HasHandler<ScrollHandler>(*o);
    }
    return false;
}

void WidgetSystem::Deliver(const PointerEvent& e) {
    SceneObject* o = ObjectOf(e.target);
    if (o == nullptr) {
        _router.Forget(e.target);
        return;
    }
    PointerEventData d;
    d.pointerId = e.pointerId;
    d.position = e.position;
    d.delta = e.delta;
    d.pressPosition = e.pressPosition;
    d.scrollDelta = e.scroll;
    d.hitObject = ObjectOf(e.hit);
    // A handler may add components: walk a copy.
    const std::vector<Component*> comps(o->components().begin(), o->components().end());
    // Every live component with the matching interface is called, not just the first. Live is
    // tested at each step, as an earlier handler may have disabled a later component.
    for (Component* c : comps) {
        if (!Live(c)) {
            continue;
        }
        switch (e.type) {
            case PointerEventType::Enter:
                if (auto* h = dynamic_cast<PointerEnterHandler*>(c)) {
                    h->OnPointerEnter(d);
                }
                break;
            case PointerEventType::Exit:
                if (auto* h = dynamic_cast<PointerExitHandler*>(c)) {
                    h->OnPointerExit(d);
                }
                break;
            case PointerEventType::Down:
                if (auto* h = dynamic_cast<PointerDownHandler*>(c)) {
                    h->OnPointerDown(d);
                }
                break;
            case PointerEventType::Up:
                if (auto* h = dynamic_cast<PointerUpHandler*>(c)) {
                    h->OnPointerUp(d);
                }
                break;
            case PointerEventType::Click:
                if (auto* h = dynamic_cast<PointerClickHandler*>(c)) {
                    h->OnPointerClick(d);
                }
                break;
            case PointerEventType::BeginDrag:
                if (auto* h = dynamic_cast<DragHandler*>(c)) {
                    h->OnBeginDrag(d);
                }
                break;
            case PointerEventType::Drag:
                if (auto* h = dynamic_cast<DragHandler*>(c)) {
                    h->OnDrag(d);
                }
                break;
            case PointerEventType::EndDrag:
                if (auto* h = dynamic_cast<DragHandler*>(c)) {
                    h->OnEndDrag(d);
                }
                break;
            case PointerEventType::Scroll:
                if (auto* h = dynamic_cast<ScrollHandler*>(c)) {
                    h->OnScroll(d);
                }
                break;
        }
    }
}

void WidgetSystem::ProcessPointers(std::span<const PointerSample> pointers) {
    _events.clear();
    // The router finishes the whole batch before the first handler runs, so changes made by
    // handlers come after the events are settled.
    _router.Process(pointers, *this, _events);
    for (const PointerEvent& e : _events) {
        // Pressing anywhere but the focused input ends its editing.
        if (e.type == PointerEventType::Down) {
            // Comes before Deliver, so the old field stops editing first and the press can then
            // focus another. A press whose target is the field's own object leaves it focused.
            if (InputField* f = focused(); f != nullptr && ObjectOf(e.target) != &f->object()) {
                f->DeactivateInputField();
            }
        }
        Deliver(e);
    }
    // A press on nothing at all also ends editing.
    for (const PointerSample& s : pointers) {
        if (s.pressed && Pick(s.position) == nullptr) {
            if (InputField* f = focused()) {
                f->DeactivateInputField();
            }
        }
    }
}

void WidgetSystem::DriveFocusedField() {
    InputField* f = focused();
    Input* in = _input ? _input : _world.Get<Input>();
    if (f != nullptr && f->isFocused() && in != nullptr) {
        f->ProcessInput(*in);
    }
}

void WidgetSystem::PollInput() {
    Refresh();
    Input* in = _input ? _input : _world.Get<Input>();
    _samples.clear();
    if (in != nullptr) {
        for (const Touch& t : in->touches()) {
            PointerSample s;
            s.pointerId = t.fingerId;
            s.position = t.position;
            s.pressed = t.phase == TouchPhase::Began;
            s.released = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            // A touch that has just begun is both pressed and held; one that ended or was
            // cancelled is released and not held.
            s.held = !s.released;
            s.isTouch = true;
            _samples.push_back(s);
        }
        // The mouse is a pointer of its own unless it already plays finger 0 or is locked.
        if (!in->simulateTouchWithMouse() && in->cursorLockState() != CursorLockMode::Locked) {
            PointerSample s;
            s.pointerId = kMousePointerId;
            s.position = in->mousePosition();
            s.pressed = in->GetMouseButtonDown(MouseButton::Left);
            s.released = in->GetMouseButtonUp(MouseButton::Left);
            s.held = in->GetMouseButton(MouseButton::Left);
            s.scroll = in->mouseScrollDelta();
            _samples.push_back(s);
        }
    }
    // Pointers go first, so a field focused by this frame's press already gets this frame's input.
    ProcessPointers(_samples);
    DriveFocusedField();
}

// --- registration ----------------------------------------------------------------------------

void RegisterWidgetComponents() {
    // Graphic is not listed: its Populate is pure virtual, so it cannot be created on its own.
    auto& r = ComponentRegistry::Global();
    r.Add<RectTransform>("RectTransform");
    r.Add<Canvas>("Canvas");
    r.Add<CanvasGroup>("CanvasGroup");
    r.Add<RectMask>("RectMask");
    r.Add<Image>("Image");
    r.Add<RawImage>("RawImage");
    r.Add<Text>("Text");
    r.Add<Button>("Button");
    r.Add<Toggle>("Toggle");
    r.Add<Slider>("Slider");
    r.Add<ScrollRect>("ScrollRect");
    r.Add<Dropdown>("Dropdown");
    r.Add<DropdownItem>("DropdownItem");
    r.Add<DropdownBlocker>("DropdownBlocker");
    r.Add<InputField>("InputField");
}

void RegisterWidgetAssets(AssetDatabase& db) {
    db.RegisterLoader<Sprite>(
        [](AssetDatabase& d, const std::string& path) { return LoadSprite(d, path); });
    // Raw images take their textures through the renderer's loader (placeholder included).
    RegisterRenderAssetLoaders(db);
}

}  // namespace engine
