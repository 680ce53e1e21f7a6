// The hangar and shop: a row of aircraft slots of one type (owned aircraft in the hangar, the
// whole catalogue in the shop), the 3D preview of the selected one on a turning stand with its
// skins, price, repair cost and rating bars, buying, and the repair menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/Widgets.h"
#include "game/core/UIElement.h"
#include "game/menus/Catalogue.h"
#include "game/menus/MenuUtil.h"
#include "game/ui/LoadingController.h"

namespace game {

class SlotAircraft : public UIElement, public engine::PointerClickHandler {
public:
    std::int32_t buttonSoundId = 0;
    engine::Color colorNormal = engine::Color::white();
    engine::Color colorDamaged{0.45f, 0.30f, 0.30f, 1.0f};
    std::vector<engine::Asset<engine::Sprite>> statusImages;  // by SalesStatus
    SalesStatus status = SalesStatus::Locked;
    bool damaged = false;

    static void DescribeFields(engine::FieldTable& t);

    // The catalogue entry this slot shows (copied, so the slot never points into a list).
    const HangarAircraft& aircraft() const { return _aircraft; }
    void SetAircraft(const HangarAircraft& a) { _aircraft = a; }

    void UpdateByHangar(bool isDamaged);
    void UpdateByShop(SalesStatus value);
    void SetValue(std::string_view field, const std::string& text);
    void SetColor(std::string_view field, const engine::Color& color);
    void SetVisibility(std::string_view field, bool value);

    void OnPointerClick(const engine::PointerEventData& e) override;

private:
    HangarAircraft _aircraft;
};

class PnlAircrafts : public UIElement {
public:
    static inline engine::Active<PnlAircrafts> active;

    engine::Color colorTab{0.75f, 0.78f, 0.82f, 1.0f};
    engine::Color colorActiveTab{1.0f, 0.78f, 0.15f, 1.0f};
    engine::Color colorSlot{0.16f, 0.18f, 0.22f, 0.9f};
    engine::Color colorActiveSlot{0.95f, 0.65f, 0.10f, 0.95f};
    engine::Ref<engine::RectTransform> container;
    engine::Ref<SlotAircraft> slotTemplate;
    std::vector<engine::ObjectRef> tabButtons;
    std::vector<HangarAircraft> aircrafts;
    std::int32_t activeMenu = 1;  // 1 hangar, 2 shop
    std::string activeType = "Heli";
    engine::Ref<SlotAircraft> activeSlot;

    static void DescribeFields(engine::FieldTable& t);

    void ShowHangarAircrafts();
    void ShowShopAircrafts();
    void Click_SelectType(int btn);
    void SelectSlot(SlotAircraft* slot);
    void LoadHangarAircrafts();
    void LoadShopAircrafts();
    std::vector<SlotAircraft*> CreateSlots(const std::vector<std::string>& ids);
    SlotAircraft* CreateSlot();
    void ClearSlots();
    std::vector<SlotAircraft*> slots() const;

    void Awake() override;
    void OnDestroy() override;

private:
    engine::ObjectRef _activeBtn;
};

class PnlAircraft : public UIElement {
public:
    static inline engine::Active<PnlAircraft> active;

    std::int32_t buttonSoundId = 0;
    float groundAngle = -30.0f;
    float turnSpeed = 12.0f;  // degrees per second of the stand
    // The widest a preview is shown, in the stand's own units: a larger aircraft is scaled down
    // until the circle it sweeps on the turning stand is this wide (0: shown as built).
    float fitSize = 0.0f;
    engine::Ref<engine::Dropdown> skinList;
    // The 3D stand the preview stands on (in the world, under the lobby's camera).
    engine::ObjectRef stand;
    // Smoke over the stand, shown while the preview is damaged.
    engine::ObjectRef smoke;
    engine::ObjectRef aircraft;

    static void DescribeFields(engine::FieldTable& t);

    void Show(SlotAircraft* slot);
    void SetSkin(int skinId);
    void SetDamagedStatus(bool damaged);
    void CreateAircraft(const HangarAircraft& a);
    void DestroyAircraft();
    static std::vector<std::string> GetSkinNameList(const HangarAircraft& a);
    // The uniform scale that fits an aircraft whose drawn parts reach `sweep` metres across
    // (twice their furthest reach from the stand's axis) into `fitSize`: at most 1, and 1
    // for a size of 0 or nothing drawn.
    static float FitScale(float sweep, float fitSize);
    // Twice the furthest reach of `o`'s drawn parts from the stand's vertical axis, in the
    // stand's units.
    static float SweepAcross(const engine::SceneObject& o, const engine::Transform& stand);
    void SetValue(std::string_view field, std::string_view key, const std::string& text);
    void SetBarValue(std::string_view barName, float value);
    void Click_PreviousSkin();
    void Click_NextSkin();

    // What the next match flies: the preview's name (the template name) and skin.
    std::string previewName() const;
    int skin() const { return _skin; }
    bool damaged() const { return _damaged; }
    // How the preview was made: "template", "model" or "" (missing, with its message shown).
    const std::string& previewSource() const { return _source; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ApplyLook();
    bool onPlayPage() const;

    bool _skinChangeStarted = false;
    HangarAircraft _shown;
    int _skin = 0;
    bool _damaged = false;
    std::string _source;
};

class MenuShop : public UIElement {
public:
    static inline engine::Active<MenuShop> active;
    std::int32_t buttonSoundId = 0;
    static void DescribeFields(engine::FieldTable& t);
    void Click_Buy();
    void Awake() override;
    void OnDestroy() override;
};

class MenuRepair : public UIElement {
public:
    static inline engine::Active<MenuRepair> active;

    std::int32_t buttonSoundId = 0;
    float repairTimeByCoin = 3.0f;
    float repairTimeByVideo = 8.0f;

    static void DescribeFields(engine::FieldTable& t);

    void Show();
    void Close();
    void Click_SpendCoin();
    void Click_WatchVideo();
    void AdsComplated(ShowResult result);
    void StartRepair(int sender, float duration);
    void RepairComplated(LoadingStatus status, LoadingAction action);
    bool isRepairing() const { return _repairing; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    int _sender = 0;
    bool _repairing = false;
};

}  // namespace game
