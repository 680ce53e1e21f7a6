/*
 * Enters the UI component types in the engine's global registry, each under a text key, so a
 * lookup by name there can succeed only after this has run.
 */
#include "game/ui/UiComponents.h"

#include "engine/scene/Scene.h"
#include "game/hud/UIScreen.h"
#include "game/input/TouchControls.h"
#include "game/input/VirtualButton.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/Gauges.h"
#include "game/ui/GridControl.h"
#include "game/ui/LoadingController.h"
#include "game/ui/LoadingScreens.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMessage.h"

namespace game {

void RegisterUiComponents() {
    auto& r = engine::ComponentRegistry::Global();
    // The key is a plain string, separate from the C++ type: renaming a class does not change it,
    // and existing data that uses the key depends on it staying the same. A new component needs a
    // line here and its header above.
    r.Add<UIManager>("UIManager");
    r.Add<BarController>("BarController");
    r.Add<UIHealth>("UIHealth");
    r.Add<UIArmor>("UIArmor");
    r.Add<LoadingController>("LoadingController");
    r.Add<UILoading>("UILoading");
    r.Add<UIRepair>("UIRepair");
    r.Add<DialogBox>("DialogBox");
    r.Add<LoadingAnim>("LoadingAnim");
    r.Add<LoadingGame>("LoadingGame");
    r.Add<UIMessage>("UIMessage");
    r.Add<UITakeUp>("UITakeUp");
    r.Add<GridControl>("GridControl");
    r.Add<RowControl>("RowControl");
    r.Add<Speedometer>("Speedometer");
    r.Add<HeightIndicator>("HeightIndicator");
    r.Add<Ping>("Ping");
    r.Add<Fps>("Fps");
    r.Add<UIMedic>("UIMedic");
    r.Add<VirtualButton>("VirtualButton");
    r.Add<Joystick>("Joystick");
    r.Add<Throttle>("Throttle");
    r.Add<TouchTesting>("TouchTesting");
    r.Add<UIScreen>("UIScreen");
}

}  // namespace game
