/*
 * Drives the small read-outs of the match HUD and answers two questions about UI controls. Speed,
 * height and medic-kit values are pushed in by callers, whereas the ping and frame-rate texts
 * refresh themselves from Update. Those two also register as settings readers in Awake and
 * unregister in OnDestroy, so a change to the statistics setting can show or hide them at any time
 * in between. Each read-out registers itself as the active one of its type, and a missing child or
 * component makes it skip that part of its display.
 */
#include "game/ui/Gauges.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/time/Time.h"
#include "game/core/App.h"
#include "game/core/Connection.h"
#include "game/data/Profile.h"
#include "game/input/VirtualButton.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

// Searches below each child in order and returns the first text found. A text on the object itself
// is not considered.
engine::Text* FirstChildText(engine::SceneObject& o) {
    for (engine::Transform* child : o.transform().children()) {
        if (auto* t = child->object().GetComponentInChildren<engine::Text>(true)) {
            return t;
        }
    }
    return nullptr;
}

int RoundToInt(float v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

// --- Speedometer -----------------------------------------------------------------------------

void Speedometer::Awake() {
    Initialize();
    active.Set(this);
    text = FirstChildText(object());
    if (engine::SceneObject* p = object().FindChild("pointer")) {
        pointer = p->GetComponent<engine::RectTransform>();
    }
}

void Speedometer::OnDestroy() {
    active.Clear(this);
}

// The needle and the text are updated independently, so either works without the other.
void Speedometer::Apply(float speed, float maxSpeed) {
    engine::RectTransform* own = rectTransform.get();
    if (engine::RectTransform* needle = pointer.get(); needle != nullptr && own != nullptr) {
        // The needle's height is the same share of the gauge's height as the speed is of the
        // maximum: 15 of 60 on a gauge 200 high gives 50. A maximum of zero or less would make the
        // division meaningless and puts the needle at 0.
        const float y = maxSpeed > 0.0f ? speed * own->height() / maxSpeed : 0.0f;
        needle->SetAnchoredPosition({needle->anchoredPosition.x, y});
    }
    if (engine::Text* t = text.get()) {
        // Metres per second times 3.6 is km/h, so a speed of 15 reads "54 km/h".
        t->SetText(fmt::format("{} km/h", RoundToInt(speed * 3.6f)));
    }
}

// --- HeightIndicator -------------------------------------------------------------------------

void HeightIndicator::OnAwake() {
    active.Set(this);
    text = FirstChildText(object());
}

void HeightIndicator::OnDestroy() {
    active.Clear(this);
}

void HeightIndicator::Apply(float height, float maxHeight) {
    // Set at once, without the bar's animation. A height of 150 under a maximum of 100 fills the
    // bar and still reads "150 m"; a maximum of zero or less also shows a full bar.
    SetPercent(maxHeight > 0.0f ? height * 100.0f / maxHeight : 100.0f);
    if (engine::Text* t = text.get()) {
        t->SetText(fmt::format("{} m", RoundToInt(height)));
    }
}

// --- Ping ------------------------------------------------------------------------------------

void Ping::DescribeFields(engine::FieldTable& t) {
    t.Add("showServer", &Ping::showServer);
}

void Ping::Awake() {
    Initialize();
    active.Set(this);
    // Held even while hidden: an Apply that turns the statistics on shows it again.
    Settings::SetReader(SettingsReader::PingReadout, *this,
                        [](engine::Component& c) { static_cast<Ping&>(c).ApplySettings(); });
}

void Ping::OnDestroy() {
    // The reader was registered with this object, so it has to be withdrawn before the object
    // goes.
    Settings::ClearReader(SettingsReader::PingReadout, *this);
    active.Clear(this);
}

void Ping::Start() {
    _text = GetComponent<engine::Text>();
    // Without settings yet, the visibility is left as it is until they are applied through the
    // reader.
    if (Profile::SettingsOf(*this) != nullptr) {
        ApplySettings();
    }
}

void Ping::ApplySettings() {
    const Settings* settings = Profile::SettingsOf(*this);
    SetVisibility(Connection::IsOnline() && settings != nullptr && settings->showStats);
}

void Ping::Update() {
    // Limits how often the text is rewritten; on the other frames nothing is looked up.
    if (!_timer.IsFull(1.0f)) {
        return;
    }
    const engine::World* w = world();
    const Connection* seam = w != nullptr ? w->Get<Connection>() : nullptr;
    // Offline or without a connection object the last text stays.
    if (seam != nullptr && !seam->isOffline()) {
        ShowRoundTrip(seam->regionCode(), seam->roundTripTime());
    }
}

void Ping::ShowRoundTrip(const std::string& region, int roundTripMs) {
    engine::Text* t = _text.get();
    if (t == nullptr) {
        return;
    }
    // A round trip of 48 reads "Ping" over 48, or "EU" over 48 with showServer and the region
    // "eu".
    if (!showServer) {
        t->SetText(fmt::format("Ping\n{}", roundTripMs));
        return;
    }
    if (region.empty()) {
        return;
    }
    std::string code = region;
    for (char& c : code) {
        // toupper is defined only for unsigned char values and EOF, so a negative char must be
        // converted first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    t->SetText(fmt::format("{}\n{}", code, roundTripMs));
}

// --- Fps -------------------------------------------------------------------------------------

void Fps::Awake() {
    Initialize();
    active.Set(this);
    // The cast in the handler relies on the registered component being this Fps.
    Settings::SetReader(SettingsReader::FrameRateReadout, *this,
                        [](engine::Component& c) { static_cast<Fps&>(c).ApplySettings(); });
}

void Fps::OnDestroy() {
    Settings::ClearReader(SettingsReader::FrameRateReadout, *this);
    active.Clear(this);
}

void Fps::Start() {
    _text = GetComponent<engine::Text>();
    // The first period starts here and not at time zero, so the time before Start is not measured.
    _fpsNextPeriod = engine::Clock::realtime() + _fpsMeasurePeriod;
    if (Profile::SettingsOf(*this) != nullptr) {
        ApplySettings();
    }
}

void Fps::ApplySettings() {
    const Settings* settings = Profile::SettingsOf(*this);
    SetVisibility(settings != nullptr && settings->showStats);
}

// Counts one frame per call and closes the period once real time has passed its end, so a paused
// or slowed game clock does not distort the figure.
void Fps::Update() {
    ++_fpsAccumulator;
    if (engine::Clock::realtime() > _fpsNextPeriod) {
        // Dividing by the half-second period doubles the count: 30 frames read as 60, and the
        // figure moves in steps of 2.
        _currentFps = static_cast<int>(static_cast<float>(_fpsAccumulator) / _fpsMeasurePeriod);
        _fpsAccumulator = 0;
        // Advances from the planned end and not from the current time, so the small overshoot of
        // each period does not add up.
        _fpsNextPeriod += _fpsMeasurePeriod;
        if (engine::Text* t = _text.get()) {
            t->SetText(fmt::format("Fps\n{}", _currentFps));
        }
    }
}

// --- UIMedic ---------------------------------------------------------------------------------

void UIMedic::DescribeFields(engine::FieldTable& t) {
    t.Add("passiveColor", &UIMedic::passiveColor);
    t.Add("activeColor", &UIMedic::activeColor);
}

void UIMedic::Awake() {
    Initialize();
    active.Set(this);
    btn = GetComponent<VirtualButton>();
}

void UIMedic::OnDestroy() {
    active.Clear(this);
}

// A count of zero is still written, in the passive colour; the icon takes the same colour as the
// text.
void UIMedic::UpdateUI(int medicKits) {
    VirtualButton* b = btn.get();
    if (b == nullptr) {
        return;
    }
    const engine::Color c = medicKits > 0 ? activeColor : passiveColor;
    if (engine::Text* t = b->text.get()) {
        t->SetText(std::to_string(medicKits));
        t->color = c;
    }
    if (engine::Image* i = b->icon.get()) {
        i->color = c;
    }
}

void UIMedic::MedicAdded(int medicKits) {
    UpdateUI(medicKits);
    VirtualButton* b = btn.get();
    engine::Image* img = b != nullptr ? b->image.get() : nullptr;
    if (img == nullptr) {
        return;
    }
    // The shrinking step runs after the growing one has ended, when the image may no longer exist,
    // hence the checked reference.
    engine::Ref<engine::Graphic> ref(img);
    UIManager::Scale(img, 6.0f, 0.2f, 1.5f, [ref] {
        if (engine::Graphic* g = ref.get()) {
            UIManager::Scale(g, 6.0f, 1.0f);
        }
    });
}

// --- UIControl -------------------------------------------------------------------------------

bool UIControl::isOpen(const engine::Dropdown& dropdown) {
    // Looks at direct children only, where an open dropdown keeps its list; nothing is cached, so
    // the answer follows the hierarchy as it is now.
    for (const engine::Transform* child : dropdown.transform().children()) {
        if (child->object().name() == engine::Dropdown::kListName) {
            return true;
        }
    }
    return false;
}

bool UIControl::isActive(const engine::SceneObject& control) {
    const engine::Canvas* c = engine::Canvas::Of(control);
    // A control without any canvas counts as inactive.
    return c != nullptr && c->enabled() && control.activeSelf() && control.activeInHierarchy();
}

}  // namespace game
