// The widget system: each frame it lays out every canvas, builds the quads of all visible
// graphics (canvases in sort order, trees in order, masks clipping), routes the mouse and
// every finger to the topmost raycast target, and drives the focused text input. The null
// graphics device gets the same layout, quads and hit tests; only the drawing is skipped.
//
// In the frame loop, add it after the input system (its PollInput reads this frame's input)
// and before the render system (its Render hands the quads to Graphics::DrawUi, which draws
// them at Graphics::EndFrame over the cameras). Tests may call Refresh, ProcessPointers and
// drawList directly.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/frame/FrameLoop.h"
#include "engine/render/UiBatch.h"
#include "engine/widgets/PointerRouter.h"

namespace engine {

class Canvas;
class Input;
class InputField;
struct UiBuildContext;

class WidgetSystem : public FrameSystem, private PointerTargets {
public:
    // Becomes the world's widget system (world.Get<WidgetSystem>(): text inputs reach it to
    // take the focus) until it goes.
    explicit WidgetSystem(World& world);
    ~WidgetSystem() override;
    WidgetSystem(const WidgetSystem&) = delete;
    WidgetSystem& operator=(const WidgetSystem&) = delete;

    // Pointers, edit keys and typed text come from it. None: the world's Input
    // (world.Get<Input>()).
    void SetInput(Input* input) { _input = input; }

    void PollInput() override;
    void Render() override;

    // Lays out every canvas and rebuilds the quads and the hit list, for the screen size now.
    void Refresh();
    // Routes one frame of pointers (after a Refresh) and delivers the events.
    void ProcessPointers(std::span<const PointerSample> pointers);
    InputField* focused() const;
    void SetFocus(InputField* field);

    // The object of the topmost raycast target under a screen point, as of the last Refresh.
    SceneObject* Pick(Vector2 screenPoint);
    const UiDrawList& drawList() const { return _list; }
    PointerRouter& router() { return _router; }
    // Raycast targets of the last Refresh.
    std::size_t hitCount() const { return _hits.size(); }

private:
    struct Hit {
        Handle object;
        Vector2 corners[4];
        bool clipped = false;
        Rect clip;
    };

    void LayoutTree(SceneObject& o);
    void DrawTree(SceneObject& o, Canvas& root, UiBuildContext& ctx, bool blocks, bool clipped,
                  const Rect& clip);
    void Deliver(const PointerEvent& e);
    void DriveFocusedField();

    PointerTargetId Raycast(Vector2 position) override;
    PointerTargetId Parent(PointerTargetId id) override;
    bool Handles(PointerTargetId id, PointerEventType type) override;

    World& _world;
    Input* _input = nullptr;
    UiDrawList _list;
    std::vector<Hit> _hits;
    PointerRouter _router;
    std::vector<PointerEvent> _events;
    std::vector<PointerSample> _samples;
    std::vector<Canvas*> _roots;
    Ref<Component> _focus;
};

// Registers the widget component types by name and the sprite (and texture) loaders of a
// database; call once at start-up, like RegisterEngineComponents.
void RegisterWidgetComponents();
void RegisterWidgetAssets(AssetDatabase& db);

}  // namespace engine
