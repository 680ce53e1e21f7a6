// The small read-outs of the match HUD (speed, height, network round trip, frame rate, the
// medic-kit counter on the repair button) and two tests on UI controls.
#pragma once

#include <string>

#include "game/core/Timer.h"
#include "game/core/UIElement.h"
#include "game/ui/BarController.h"

namespace game {

class VirtualButton;

// A needle (child "pointer", moved vertically) and a km/h text for the horizontal speed.
class Speedometer : public UIElement {
public:
    static inline engine::Active<Speedometer> active;
    engine::Ref<engine::Text> text;              // the first text among its children
    engine::Ref<engine::RectTransform> pointer;  // child "pointer"

    // Speeds in units per second read as metres per second.
    void Apply(float speed, float maxSpeed);

    void Awake() override;
    void OnDestroy() override;
};

// A bar and a metres text for the height in the map.
class HeightIndicator : public BarController {
public:
    static inline engine::Active<HeightIndicator> active;
    engine::Ref<engine::Text> text;  // the first text among its children

    // The bar clamps at the map's maximum; the text keeps the true height.
    void Apply(float height, float maxHeight);

    void OnAwake() override;
    void OnDestroy() override;
};

// The network round-trip time, optionally under the server region's code.
class Ping : public UIElement {
public:
    static inline engine::Active<Ping> active;
    bool showServer = false;

    static void DescribeFields(engine::FieldTable& t);

    // Visible exactly in an online build with the statistics shown.
    void ApplySettings();
    // Writes the read-out; with showServer and no region known the text is kept.
    void ShowRoundTrip(const std::string& region, int roundTripMs);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::Text> _text;
    Timer _timer;
};

// Frames per second over half-second periods of real time.
class Fps : public UIElement {
public:
    static inline engine::Active<Fps> active;

    void ApplySettings();
    int currentFps() const { return _currentFps; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    float _fpsMeasurePeriod = 0.5f;
    int _fpsAccumulator = 0;
    float _fpsNextPeriod = 0.0f;
    int _currentFps = 0;
    engine::Ref<engine::Text> _text;
};

// The repair button's medic-kit counter.
class UIMedic : public UIElement {
public:
    static inline engine::Active<UIMedic> active;
    engine::Color passiveColor = engine::Color::gray();  // no kit
    engine::Color activeColor = engine::Color::white();  // at least one
    engine::Ref<VirtualButton> btn;

    static void DescribeFields(engine::FieldTable& t);

    // The count on the button's text, in the active or passive colour.
    void UpdateUI(int medicKits);
    // UpdateUI, then the button's image pops.
    void MedicAdded(int medicKits);

    void Awake() override;
    void OnDestroy() override;
};

class UIControl {
public:
    // The list is open: the dropdown has a child named "Dropdown List".
    static bool isOpen(const engine::Dropdown& dropdown);
    // Its canvas (own, or else its root's) is enabled and its object active itself and in the
    // hierarchy.
    static bool isActive(const engine::SceneObject& control);
};

}  // namespace game
