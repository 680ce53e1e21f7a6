/*
 * Runs the hangar, shop and repair screens of the lobby. Choosing a tab makes PnlAircrafts throw
 * away its cards, build new SlotAircraft copies for that type and select one, and the selection is
 * passed to PnlAircraft, which puts the aircraft on the stand. MenuShop and MenuRepair act on the
 * row's activeSlot and make purchases and repairs through Profile. The panels find one another
 * through their active pointers, set in Awake and cleared in OnDestroy, so each use checks for
 * null. On the play page, showing an aircraft also writes the selection and skin to the inventory.
 */
#include "game/menus/Hangar.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/render/Render.h"
#include "engine/time/Time.h"
#include "game/core/Utils.h"
#include "game/data/Profile.h"
#include "game/effects/SoundManager.h"
#include "game/menus/MainMenu.h"
#include "game/ui/BarController.h"
#include "game/ui/DialogBox.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

UserInventory* InventoryOf(const engine::Component& c) {
    Profile* profile = Profile::Of(c);
    return profile != nullptr ? profile->inventory.get() : nullptr;
}

User* UserOf(const engine::Component& c) {
    Profile* profile = Profile::Of(c);
    return profile != nullptr ? profile->user.get() : nullptr;
}

AircraftData* OwnedOf(const engine::Component& c, std::string_view aircraftId) {
    UserInventory* inventory = InventoryOf(c);
    return inventory != nullptr ? inventory->GetData(aircraftId) : nullptr;
}

engine::Graphic* GraphicOf(engine::SceneObject& root, std::string_view name) {
    engine::SceneObject* o = menu::Find(root, name);
    return o != nullptr ? o->GetComponent<engine::Graphic>() : nullptr;
}

// Starts the graphic at one scale, grows it to the peak and then brings it back to 1: with 0.1 and
// 2.0 it goes from a tenth of its size to double, then settles. The second step runs later, so it
// holds a Ref and does nothing if the graphic is gone by then.
void Pop(engine::Graphic* g, float from, float peak, float speed) {
    if (g == nullptr) {
        return;
    }
    UIManager::SetScale(g, from);
    engine::Ref<engine::Graphic> ref(g);
    UIManager::Scale(g, speed, peak, [ref, speed] {
        if (engine::Graphic* again = ref.get()) {
            UIManager::Scale(again, speed, 1.0f);
        }
    });
}

}  // namespace

// --- SlotAircraft ------------------------------------------------------------------------------

void SlotAircraft::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &SlotAircraft::buttonSoundId);
    t.Add("colorNormal", &SlotAircraft::colorNormal);
    t.Add("colorDamaged", &SlotAircraft::colorDamaged);
    t.Add("statusImages", &SlotAircraft::statusImages);
}

void SlotAircraft::SetValue(std::string_view field, const std::string& text) {
    menu::SetText(object(), field, text);
}

void SlotAircraft::SetColor(std::string_view field, const engine::Color& color) {
    if (engine::Graphic* g = GraphicOf(object(), field)) {
        g->color = color;
    }
}

void SlotAircraft::SetVisibility(std::string_view field, bool value) {
    if (engine::Graphic* g = GraphicOf(object(), field)) {
        g->SetEnabled(value);
    }
}

void SlotAircraft::UpdateByHangar(bool isDamaged) {
    damaged = isDamaged;
    SetVisibility("image", true);
    SetVisibility("name", true);
    for (const char* hidden : {"coin", "status", "price", "level"}) {
        SetVisibility(hidden, false);
    }
    if (auto* image = menu::FindComponent<engine::Image>(object(), "image")) {
        if (auto sprite = _aircraft.icon.shared()) {
            image->SetSprite(sprite, _aircraft.icon.path());
        }
        image->color = isDamaged ? colorDamaged : colorNormal;
    }
    SetValue("name", menu::ToUpper(_aircraft.title));
}

// Draws the card for sale. The coin and price disappear once the aircraft is owned, and status is
// kept for MenuShop::Click_Buy, which checks it before level and coins.
void SlotAircraft::UpdateByShop(SalesStatus value) {
    status = value;
    for (const char* shown : {"image", "status", "level", "name"}) {
        SetVisibility(shown, true);
    }
    SetVisibility("coin", value != SalesStatus::Purchased);
    SetVisibility("price", value != SalesStatus::Purchased);
    if (auto* image = menu::FindComponent<engine::Image>(object(), "image")) {
        if (auto sprite = _aircraft.icon.shared()) {
            image->SetSprite(sprite, _aircraft.icon.path());
        }
        image->color = colorNormal;
    }
    // The enum value picks the badge: Locked 0, Salable 1, Purchased 2. A shorter statusImages
    // list leaves the badge it had rather than reading past the end.
    const auto index = static_cast<std::size_t>(value);
    auto* statusImage = menu::FindComponent<engine::Image>(object(), "status");
    if (statusImage != nullptr && index < statusImages.size()) {
        if (auto sprite = statusImages[index].shared()) {
            statusImage->SetSprite(sprite, statusImages[index].path());
        }
    }
    SetValue("level", "Lev " + std::to_string(_aircraft.level));
    SetValue("name", menu::ToUpper(_aircraft.title));
    SetValue("price", Utils::IntToDigit(_aircraft.price));
    // Runs each time an owned card is drawn, so the badge pops when a shop tab loads as well as
    // right after a purchase.
    if (value == SalesStatus::Purchased) {
        Pop(statusImage, 0.1f, 2.0f, 6.0f);
    }
}

void SlotAircraft::OnPointerClick(const engine::PointerEventData& e) {
    (void)e;
    SoundManager::PlayClick(buttonSoundId);
    if (PnlAircrafts* row = PnlAircrafts::active) {
        row->SelectSlot(this);
    }
}

// --- PnlAircrafts ------------------------------------------------------------------------------

void PnlAircrafts::DescribeFields(engine::FieldTable& t) {
    t.Add("colorTab", &PnlAircrafts::colorTab);
    t.Add("colorActiveTab", &PnlAircrafts::colorActiveTab);
    t.Add("colorSlot", &PnlAircrafts::colorSlot);
    t.Add("colorActiveSlot", &PnlAircrafts::colorActiveSlot);
    t.Add("container", &PnlAircrafts::container);
    t.Add("slotTemplate", &PnlAircrafts::slotTemplate);
    t.Add("tabButtons", &PnlAircrafts::tabButtons);
    t.Add("aircrafts", &PnlAircrafts::aircrafts);
}

void PnlAircrafts::Awake() {
    Initialize();
    active.Set(this);
    activeMenu = 1;
    activeType = "Heli";
    // A template in the scene itself stays out of the row; one from the asset database is
    // never live anyway.
    if (auto* tpl = slotTemplate.get(); tpl != nullptr && tpl->object().world() != nullptr) {
        tpl->object().SetActive(false);
    }
    for (std::size_t i = 0; i < tabButtons.size(); ++i) {
        if (engine::SceneObject* tab = tabButtons[i].get()) {
            const int index = static_cast<int>(i);
            menu::Bind(*tab, ".", [this, index] { Click_SelectType(index); });
        }
    }
    // A selection the save names but the catalogue does not know falls back here, once.
    if (UserInventory* inventory = InventoryOf(*this);
        inventory != nullptr && catalogue::Repair(*inventory, aircrafts)) {
        // Profile::Of cannot be null here, as InventoryOf found the inventory through it. Only a
        // change is saved, so an inventory that already fits the catalogue writes nothing.
        Profile::Of(*this)->SaveInventory();
    }
}

void PnlAircrafts::OnDestroy() {
    // No save here: the selection and skins live in the inventory until its next save (a
    // purchase, a repair, loading a match); closing the game writes nothing.
    active.Clear(this);
}

// Opens the hangar on the tab of the selected aircraft, so that LoadHangarAircrafts finds its card
// there and picks it; with no selection, or one the catalogue lacks, tab 0 opens. activeMenu is
// set first because Click_SelectType uses it to decide which list to load.
void PnlAircrafts::ShowHangarAircrafts() {
    activeMenu = 1;
    int tab = 0;
    if (const UserInventory* inventory = InventoryOf(*this);
        inventory != nullptr && inventory->activeObjId) {
        if (const HangarAircraft* a = catalogue::Find(aircrafts, *inventory->activeObjId)) {
            tab = catalogue::TabOf(a->type);
        }
    }
    Click_SelectType(tab);
}

void PnlAircrafts::ShowShopAircrafts() {
    activeMenu = 2;
    Click_SelectType(0);
}

void PnlAircrafts::Click_SelectType(int btn) {
    auto tint = [](engine::SceneObject* tab, const engine::Color& c) {
        if (tab == nullptr) {
            return;
        }
        for (const char* part : {"icon", "text"}) {
            if (engine::SceneObject* o = menu::Find(*tab, part)) {
                if (auto* g = o->GetComponent<engine::Graphic>()) {
                    g->color = c;
                }
            }
        }
    };
    // The old tab loses its colour before the new one gets it; the other way round, clicking the
    // active tab would leave it looking inactive.
    tint(_activeBtn.get(), colorTab);
    if (btn >= 0 && static_cast<std::size_t>(btn) < tabButtons.size()) {
        _activeBtn = tabButtons[static_cast<std::size_t>(btn)];
        tint(_activeBtn.get(), colorActiveTab);
    }
    if (btn >= 0 && btn <= 2) {
        activeType = std::string(catalogue::TypeOfTab(btn));
    }
    if (activeMenu == 2) {
        LoadShopAircrafts();
    } else if (activeMenu == 1) {
        LoadHangarAircrafts();
    }
}

// Selecting the current slot again returns early, so a repeated click does not rebuild the
// preview. Otherwise the highlight moves and the preview is shown last, which on the play page
// also makes this the player's selected aircraft.
void PnlAircrafts::SelectSlot(SlotAircraft* slot) {
    if (slot == nullptr || slot == activeSlot.get()) {
        return;
    }
    if (SlotAircraft* previous = activeSlot.get()) {
        if (engine::Graphic* g = previous->graphic.get()) {
            g->color = colorSlot;
        }
    }
    activeSlot = engine::Ref<SlotAircraft>(slot);
    if (auto* g = slot->graphic.get()) {
        g->color = colorActiveSlot;
    }
    if (PnlAircraft* preview = PnlAircraft::active) {
        preview->Show(slot);
    }
}

// Lists the owned aircraft of the active type in inventory order, then selects the card of the
// saved selection or, failing that, the first. Since selecting goes on to PnlAircraft::Show,
// opening another tab on the play page can change the selection as well.
void PnlAircrafts::LoadHangarAircrafts() {
    std::vector<std::string> ids;
    const UserInventory* inventory = InventoryOf(*this);
    if (inventory != nullptr) {
        for (const AircraftData& owned : inventory->aircrafts) {
            const HangarAircraft* a = owned.id ? catalogue::Find(aircrafts, *owned.id) : nullptr;
            if (a != nullptr && a->type == activeType) {
                ids.push_back(a->id);
            }
        }
    }
    ClearSlots();
    // An empty tab stops here and selects nothing. Past this point inventory cannot be null,
    // because ids is filled only when there is one.
    if (ids.empty()) {
        return;
    }
    std::vector<SlotAircraft*> made = CreateSlots(ids);
    for (SlotAircraft* slot : made) {
        const AircraftData* data = inventory->GetData(slot->aircraft().id);
        slot->UpdateByHangar(data != nullptr && data->damaged);
    }
    SlotAircraft* pick = made.empty() ? nullptr : made.front();
    const std::string selected = inventory->activeObjId.value_or("");
    for (SlotAircraft* slot : made) {
        if (slot->aircraft().id == selected) {
            pick = slot;
        }
    }
    SelectSlot(pick);
}

// Lists the catalogue's aircraft of the active type, in catalogue order, owned or not. Ownership
// is tested before level, so an owned aircraft shows as Purchased even when the player's level is
// below what it needs. Without a user the level counts as 0.
void PnlAircrafts::LoadShopAircrafts() {
    std::vector<std::string> ids;
    for (const HangarAircraft& a : aircrafts) {
        if (a.type == activeType) {
            ids.push_back(a.id);
        }
    }
    ClearSlots();
    std::vector<SlotAircraft*> made = CreateSlots(ids);
    const User* user = UserOf(*this);
    const std::int32_t level = user != nullptr ? user->level : 0;
    for (SlotAircraft* slot : made) {
        SalesStatus s = SalesStatus::Locked;
        if (OwnedOf(*this, slot->aircraft().id) != nullptr) {
            s = SalesStatus::Purchased;
        } else if (level >= slot->aircraft().level) {
            s = SalesStatus::Salable;
        }
        slot->UpdateByShop(s);
    }
    if (!made.empty()) {
        SelectSlot(made.front());
    }
}

std::vector<SlotAircraft*> PnlAircrafts::CreateSlots(const std::vector<std::string>& ids) {
    std::vector<SlotAircraft*> made;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const HangarAircraft* a = catalogue::Find(aircrafts, ids[i]);
        SlotAircraft* slot = a != nullptr ? CreateSlot() : nullptr;
        if (slot == nullptr) {
            continue;
        }
        slot->SetAircraft(*a);
        if (auto* g = slot->graphic.get()) {
            g->color = colorSlot;
        }
        if (auto* r = slot->rectTransform.get()) {
            // The position counts the cards made so far and not i, so an id that gave no card
            // leaves no gap. With cards 100 wide they sit at 0, 105 and 210.
            r->anchoredPosition = {(r->sizeDelta.x + 5.0f) * static_cast<float>(made.size()), 0.0f};
            r->Apply();
        }
        made.push_back(slot);
    }
    return made;
}

// Copies the template into the container and widens the container by the card's width plus 5, the
// same step CreateSlots uses for placing, so three cards of 100 make it 315 wide. That sum relies
// on ClearSlots having set the width to 0 before.
SlotAircraft* PnlAircrafts::CreateSlot() {
    SlotAircraft* tpl = slotTemplate.get();
    engine::RectTransform* parent = container.get();
    engine::World* w = world();
    if (tpl == nullptr || parent == nullptr || w == nullptr) {
        return nullptr;
    }
    engine::SceneObject* copy = w->Instantiate(tpl->object(), &parent->object().transform());
    copy->SetName("slot");
    copy->SetActive(true);
    auto* slot = copy->GetComponent<SlotAircraft>();
    if (slot == nullptr) {
        return nullptr;
    }
    slot->Initialize();
    if (auto* r = slot->rectTransform.get()) {
        parent->sizeDelta.x += r->sizeDelta.x + 5.0f;
        parent->Apply();
    }
    if (engine::Graphic* g = slot->graphic.get()) {
        // The card starts invisible and fades in after a random wait between 0 and 0.5, so the row
        // does not appear all at once. A tab change can destroy the card during the wait, hence
        // the Ref.
        UIManager::SetOpacity(g, 0.0f);
        engine::Ref<engine::Graphic> ref(g);
        UIManager::RandomWait(copy, 0.0f, 0.5f, [ref] {
            if (engine::Graphic* again = ref.get()) {
                UIManager::Fade(again, 0.5f, 1.0f);
            }
        });
    }
    return slot;
}

// Empties the row and sets its width back to 0 for CreateSlot to add to. The template may itself
// sit in the container, so it is recognised by address and kept; children without a SlotAircraft
// are left alone too.
void PnlAircrafts::ClearSlots() {
    engine::RectTransform* parent = container.get();
    engine::World* w = world();
    if (parent == nullptr || w == nullptr) {
        return;
    }
    const SlotAircraft* tpl = slotTemplate.get();
    const engine::SceneObject* keep = tpl != nullptr ? &tpl->object() : nullptr;
    for (engine::Transform* child : parent->object().transform().children()) {
        if (child->object().GetComponent<SlotAircraft>() != nullptr && &child->object() != keep) {
            // Out of the row at once, so a lookup in the same frame never finds it.
            child->object().SetActive(false);
            w->Destroy(&child->object());
        }
    }
    parent->sizeDelta.x = 0.0f;
    parent->Apply();
}

std::vector<SlotAircraft*> PnlAircrafts::slots() const {
    std::vector<SlotAircraft*> out;
    if (engine::RectTransform* parent = container.get()) {
        for (engine::Transform* child : parent->object().transform().children()) {
            auto* slot = child->object().GetComponent<SlotAircraft>();
            // Cards being destroyed are left out, and so is a template in the container, which
            // Awake has switched off.
            if (slot != nullptr && child->object().activeSelf() &&
                !child->object().isDestroying()) {
                out.push_back(slot);
            }
        }
    }
    return out;
}

// --- PnlAircraft -------------------------------------------------------------------------------

void PnlAircraft::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &PnlAircraft::buttonSoundId);
    t.Add("groundAngle", &PnlAircraft::groundAngle);
    t.Add("fitSize", &PnlAircraft::fitSize);
    t.Add("turnSpeed", &PnlAircraft::turnSpeed);
    t.Add("skinList", &PnlAircraft::skinList);
    t.Add("stand", &PnlAircraft::stand);
    t.Add("smoke", &PnlAircraft::smoke);
}

void PnlAircraft::Awake() {
    Initialize();
    active.Set(this);
    menu::Bind(object(), "btn_prev_skin", [this] { Click_PreviousSkin(); });
    menu::Bind(object(), "btn_next_skin", [this] { Click_NextSkin(); });
    if (auto* list = skinList.get()) {
        // A skin picked in the list reaches SetSkin here; the arrow buttons rely on this too,
        // since all they change is the list's value.
        list->onValueChanged.AddListener([this](int v) { SetSkin(v); });
    }
    menu::SetActive(object(), "missing", false);
}

void PnlAircraft::OnDestroy() {
    active.Clear(this);
}

void PnlAircraft::Update() {
    if (engine::SceneObject* s = stand.get()) {
        // Turning by elapsed time keeps the pace the same at any frame rate: a turnSpeed of 20
        // adds 1 over a 0.05 second frame.
        s->transform().Rotate({0.0f, turnSpeed * engine::Clock::deltaTime(), 0.0f});
    }
}

bool PnlAircraft::onPlayPage() const {
    MenuPlay* play = MenuPlay::active;
    return play != nullptr && play->object().activeInHierarchy();
}

std::string PnlAircraft::previewName() const {
    engine::SceneObject* a = aircraft.get();
    return a != nullptr ? a->name() : _shown.id;
}

// Replaces the preview with the slot's aircraft: model first, then texts and bars, then condition
// and skin, which need the model in place. On the play page it also stores the aircraft as the
// selection and starts from the skin saved for it; elsewhere the state text is cleared, the damage
// flag is off and skin 0 is shown.
void PnlAircraft::Show(SlotAircraft* slot) {
    if (slot == nullptr) {
        return;
    }
    const HangarAircraft& a = slot->aircraft();
    _skinChangeStarted = false;
    // The old aircraft goes first, because CreateAircraft overwrites the panel's reference to it.
    DestroyAircraft();
    CreateAircraft(a);
    if (auto* icon = menu::FindComponent<engine::Image>(object(), "name/icon")) {
        if (auto sprite = a.icon.shared()) {
            icon->SetSprite(sprite, a.icon.path());
        }
    }
    SetValue("name", "value", a.title);
    SetValue("price", "value", Utils::IntToDigit(a.price));
    SetValue("cost", "value", Utils::IntToDigit(a.repairCost));
    SetBarValue("speed", a.speed);
    SetBarValue("durability", a.durability);
    SetBarValue("bulletDamage", a.bulletDamage);
    SetBarValue("rocketDamage", a.rocketDamage);
    if (auto* list = skinList.get()) {
        list->ClearOptions();
        list->AddOptions(GetSkinNameList(a));
    }
    int skinId = 0;
    _damaged = false;
    if (onPlayPage()) {
        SetDamagedStatus(slot->damaged);
        if (MenuPlay* play = MenuPlay::active) {
            play->UpdateUI();
        }
        if (UserInventory* inventory = InventoryOf(*this)) {
            inventory->activeObjId = a.id;
        }
        if (const AircraftData* data = OwnedOf(*this, a.id)) {
            skinId = a.CheckedSkin(data->skinId);
        }
    } else {
        menu::SetText(object(), "state", "");
    }
    SetSkin(skinId);
}

// Brings model, list and inventory to the same skin. Setting the list's value can call this method
// again through the listener added in Awake, and the guard ends that inner call. An index out of
// range becomes 0 before use, and the skin is written back only on the play page, so looking
// through skins in the shop leaves owned aircraft as they are.
void PnlAircraft::SetSkin(int skinId) {
    if (_skinChangeStarted) {
        return;
    }
    _skinChangeStarted = true;
    _skin = _shown.CheckedSkin(skinId);
    ApplyLook();
    if (auto* list = skinList.get()) {
        list->SetValue(_skin);
    }
    if (onPlayPage()) {
        if (AircraftData* data = OwnedOf(*this, _shown.id)) {
            data->skinId = _skin;
        }
    }
    _skinChangeStarted = false;
}

void PnlAircraft::SetDamagedStatus(bool isDamaged) {
    _damaged = isDamaged;
    menu::SetText(object(), "state", isDamaged ? "DAMAGED" : "");
    if (engine::SceneObject* s = smoke.get()) {
        s->SetActive(isDamaged && aircraft.get() != nullptr);
    }
    ApplyLook();
}

// The preview's look: the skin texture on the body's renderers when the texture exists, else
// the skin's colour as a tint; a damaged aircraft is drawn dark.
void PnlAircraft::ApplyLook() {
    engine::SceneObject* a = aircraft.get();
    if (a == nullptr) {
        return;
    }
    auto* db = GetSystem<engine::AssetDatabase>();
    std::shared_ptr<engine::Texture> texture;
    // CheckedSkin never returns a negative, so the cast holds, but 0 is also its answer for an
    // empty list, which makes the size check necessary.
    if (db != nullptr && static_cast<std::size_t>(_skin) < _shown.skins.size()) {
        const std::string path = "Textures/" + _shown.skins[static_cast<std::size_t>(_skin)];
        if (!db->FindMediaFile(path, {".png"}).empty()) {
            texture = db->Load<engine::Texture>(path);
        }
    }
    engine::Color tint = engine::Color::white();
    if (!texture && static_cast<std::size_t>(_skin) < _shown.skinColors.size()) {
        tint = _shown.skinColors[static_cast<std::size_t>(_skin)];
    }
    // The shade multiplies a colour taken fresh from the skin or from the renderer's own
    // mainColor, not from the material's last result, so repeated calls do not get darker. A
    // channel of 0.8 becomes 0.24 when damaged.
    const float shade = _damaged ? 0.3f : 1.0f;
    for (engine::MeshRenderer* r : a->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        engine::Material& m = r->material();
        // A renderer counts as body if its material has a texture or its object is called "skin";
        // only these take the skin, while the rest keep their own colour and are just shaded.
        const bool body = m.mainTexture != nullptr || r->object().name() == "skin";
        if (body) {
            if (texture) {
                m.mainTexture = texture;
            }
            m.mainColor = engine::Color(tint.r * shade, tint.g * shade, tint.b * shade, 1.0f);
        } else {
            m.mainColor = engine::Color(r->mainColor.r * shade, r->mainColor.g * shade,
                                        r->mainColor.b * shade, r->mainColor.a);
        }
    }
}

void PnlAircraft::CreateAircraft(const HangarAircraft& a) {
    // Copied before anything can fail, so previewName and SetSkin work from the new aircraft even
    // when no model appears.
    _shown = a;
    _source.clear();
    engine::World* w = world();
    auto* db = GetSystem<engine::AssetDatabase>();
    engine::SceneObject* s = stand.get();
    if (w == nullptr || db == nullptr || s == nullptr) {
        return;
    }
    engine::SceneObject* made = nullptr;
    const std::string tplPath = a.templatePath();
    // The flying template comes first; the catalogue's model is tried only if no template file is
    // found.
    if (!db->FindFile(tplPath, {"templates"}, {".json"}).empty()) {
        if (engine::SceneObject* tpl = db->LoadTemplate(tplPath)) {
            made = w->Instantiate(*tpl, &s->transform());
            // The hangar copy is for looking at: its pilot stays out of the cabin.
            if (engine::SceneObject* pilot = menu::Find(*made, "pilot")) {
                w->Destroy(pilot);
            }
            _source = "template";
        }
    } else if (!a.model.empty() && !db->FindMediaFile(a.model, {".glb", ".gltf"}).empty()) {
        if (auto model = db->Load<engine::Model>(a.model)) {
            made = w->CreateObject(a.id, &s->transform());
            model->Build(*made, -1, a.model);
            _source = "model";
        }
    }
    // Until an aircraft's own template exists the hangar shows the model named in the
    // catalogue, and says so.
    menu::SetText(
        object(), "source",
        _source == "model" ? "Model " + a.model + " (" + tplPath + " not built yet)" : "");
    if (made == nullptr) {
        const std::string what = a.model.empty() ? tplPath : tplPath + " or " + a.model;
        spdlog::warn("hangar: no model for {} ({})", a.id, what);
        menu::SetActive(object(), "missing", true);
        menu::SetText(object(), "missing", "Missing model: " + what);
        return;
    }
    menu::SetActive(object(), "missing", false);
    made->SetName(a.id);
    made->transform().SetLocalPosition(engine::Vector3::zero());
    made->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, groundAngle, 0.0f));
    // Large aircraft would fill the screen and cover the buttons: framed to their size.
    made->transform().SetLocalScale(engine::Vector3::one());
    // Measured at scale 1, with position and ground angle already set, so the factor can be
    // applied as it stands; any earlier scale would be counted in the sweep and then overwritten.
    const float k = FitScale(SweepAcross(*made, s->transform()), fitSize);
    made->transform().SetLocalScale({k, k, k});
    aircraft = made->ref();
}

// Shrinks only: a sweep of 10 with size 4 gives 0.4, while a sweep of 3 stays at 1. The tests are
// written negated so that a NaN on either side also gives 1.
float PnlAircraft::FitScale(float sweep, float size) {
    if (!(size > 0.0f) || !(sweep > size)) {
        return 1.0f;
    }
    return size / sweep;
}

// Finds the width of the circle the aircraft sweeps as the stand turns. The bounding box corners
// of each active mesh are moved into the stand's space, and the farthest horizontal distance from
// its vertical axis is doubled: a corner at x 3, z 4 is 5 away and gives 10. Height has no effect.
// Working in the stand's space leaves the stand's own turn and scale out of the result.
float PnlAircraft::SweepAcross(const engine::SceneObject& o, const engine::Transform& standAt) {
    const engine::Matrix4x4 toStand = standAt.worldToLocalMatrix();
    float reach = 0.0f;
    for (const engine::MeshRenderer* r : o.GetComponentsInChildren<engine::MeshRenderer>(true)) {
        if (!r->object().activeInHierarchy() || !r->sharedMesh()) {
            continue;
        }
        const engine::Bounds b = r->sharedMesh()->bounds();
        const engine::Matrix4x4 m = toStand * r->transform().localToWorldMatrix();
        // The three low bits of i choose max or min for x, y and z, giving all eight corners: i =
        // 5 is max x, min y, max z.
        for (int i = 0; i < 8; ++i) {
            const engine::Vector3 corner(i & 1 ? b.max().x : b.min().x,
                                         i & 2 ? b.max().y : b.min().y,
                                         i & 4 ? b.max().z : b.min().z);
            const engine::Vector3 p = m.MultiplyPoint3x4(corner);
            reach = std::max(reach, std::hypot(p.x, p.z));
        }
    }
    return 2.0f * reach;
}

void PnlAircraft::DestroyAircraft() {
    if (engine::SceneObject* a = aircraft.get()) {
        a->SetActive(false);
        if (engine::World* w = world()) {
            w->Destroy(a);
        }
    }
    aircraft = {};
    if (engine::SceneObject* s = smoke.get()) {
        s->SetActive(false);
    }
}

// Takes the part between the first and second underscore: wasp_red gives RED, wasp_red_2 also
// gives RED, and a name with no underscore is used whole. The names stay in the order of skins, so
// an index in the list is a skin index.
std::vector<std::string> PnlAircraft::GetSkinNameList(const HangarAircraft& a) {
    std::vector<std::string> names;
    for (const std::string& skin : a.skins) {
        const std::size_t first = skin.find('_');
        std::string part = first == std::string::npos ? skin : skin.substr(first + 1);
        part = part.substr(0, part.find('_'));
        names.push_back(menu::ToUpper(part));
    }
    return names;
}

void PnlAircraft::SetValue(std::string_view field, std::string_view key, const std::string& text) {
    if (engine::SceneObject* f = menu::Find(object(), field)) {
        menu::SetText(*f, key, text);
    }
}

void PnlAircraft::SetBarValue(std::string_view barName, float value) {
    engine::SceneObject* group = menu::Find(object(), barName);
    if (group == nullptr) {
        return;
    }
    menu::SetText(*group, "value", menu::PlainNumber(value));
    if (auto* bar = menu::FindComponent<BarController>(*group, "bar")) {
        bar->SetPercent(value);
    }
}

void PnlAircraft::Click_PreviousSkin() {
    SoundManager::PlayClick(buttonSoundId);
    auto* list = skinList.get();
    const int n = list != nullptr ? static_cast<int>(list->options.size()) : 0;
    if (n > 0) {
        // Wraps around: with three skins, going back from 0 gives 2. The sound plays even without
        // skins, but an empty or absent list changes nothing.
        list->SetValue(list->value <= 0 ? n - 1 : list->value - 1);
    }
}

void PnlAircraft::Click_NextSkin() {
    SoundManager::PlayClick(buttonSoundId);
    auto* list = skinList.get();
    const int n = list != nullptr ? static_cast<int>(list->options.size()) : 0;
    if (n > 0) {
        list->SetValue(list->value >= n - 1 ? 0 : list->value + 1);
    }
}

// --- MenuShop ----------------------------------------------------------------------------------

void MenuShop::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &MenuShop::buttonSoundId);
}

void MenuShop::Awake() {
    Initialize();
    active.Set(this);
    menu::Bind(object(), "btn_buy", [this] { Click_Buy(); });
}

void MenuShop::OnDestroy() {
    active.Clear(this);
}

// Checks ownership, then level, then coins, and shows the first reason that stops the purchase.
// Nothing is bought until the confirmation dialog is answered. Exact matches pass, so 500 coins
// are enough for a price of 500.
void MenuShop::Click_Buy() {
    SoundManager::PlayClick(buttonSoundId);
    PnlAircrafts* row = PnlAircrafts::active;
    SlotAircraft* slot = row != nullptr ? row->activeSlot.get() : nullptr;
    const User* user = UserOf(*this);
    if (slot == nullptr || user == nullptr) {
        return;
    }
    // Copied, since the dialog's callback needs the id and price after a tab change may have
    // destroyed the card.
    const HangarAircraft a = slot->aircraft();
    if (slot->status == SalesStatus::Purchased) {
        DialogBox::Show("Purchased!", DialogButton::Ok);
        return;
    }
    if (user->level < a.level) {
        DialogBox::Show("Your level is not enough!", DialogButton::Ok);
        return;
    }
    if (user->coin < a.price) {
        DialogBox::Show("Your coin is not enough!", DialogButton::Ok);
        return;
    }
    engine::Ref<SlotAircraft> slotRef(slot);
    engine::Ref<MenuShop> self(this);
    DialogBox::Show(a.type + " : " + a.title + "\nPrice : " + Utils::IntToDigit(a.price) + " HC",
                    DialogButton::OkCancel, [self, slotRef, a](int button) {
                        // The card follows the profile: the new balance shows without being told.
                        const MenuShop* shop = self.get();
                        Profile* profile = shop != nullptr ? Profile::Of(*shop) : nullptr;
                        // Only answer 1 goes on to Buy. Buy can still refuse, and then the card
                        // stays as it was.
                        if (button != 1 || profile == nullptr || !profile->Buy(a.id, a.price)) {
                            return;
                        }
                        if (SlotAircraft* s = slotRef.get()) {
                            s->UpdateByShop(SalesStatus::Purchased);
                        }
                    });
}

// --- MenuRepair --------------------------------------------------------------------------------

void MenuRepair::DescribeFields(engine::FieldTable& t) {
    t.Add("buttonSoundId", &MenuRepair::buttonSoundId);
    t.Add("repairTimeByCoin", &MenuRepair::repairTimeByCoin, engine::FieldRange::NotNegative());
    t.Add("repairTimeByVideo", &MenuRepair::repairTimeByVideo, engine::FieldRange::NotNegative());
}

void MenuRepair::Awake() {
    Initialize();
    active.Set(this);
    menu::Bind(object(), "btn_spendCoin", [this] { Click_SpendCoin(); });
    menu::Bind(object(), "btn_watchVideo", [this] { Click_WatchVideo(); });
    menu::Bind(object(), "btn_close", [this] { Close(); });
}

void MenuRepair::Start() {
    Close();
}

void MenuRepair::OnDestroy() {
    active.Clear(this);
}

// The price comes from the selected card each time the menu opens, or is 0 when nothing is
// selected. The window then grows from 0.2 to 1.2 and settles at 1.
void MenuRepair::Show() {
    PnlAircrafts* row = PnlAircrafts::active;
    SlotAircraft* slot = row != nullptr ? row->activeSlot.get() : nullptr;
    const std::int32_t cost = slot != nullptr ? slot->aircraft().repairCost : 0;
    UIElement::Show();
    menu::SetText(object(), "btn_spendCoin/text", Utils::IntToDigit(cost) + " HC");
    if (engine::Graphic* g = graphic.get()) {
        engine::Ref<engine::Graphic> ref(g);
        UIManager::Scale(g, 6.0f, 0.2f, 1.2f, [ref] {
            if (engine::Graphic* again = ref.get()) {
                UIManager::Scale(again, 6.0f, 1.0f);
            }
        });
    }
}

void MenuRepair::Close() {
    UIElement::Hide();
    if (auto* c = canvas.get()) {
        c->SetEnabled(false);
    }
}

// Only checks that the coins are enough, then starts the wait. The payment is made in
// RepairComplated, so a balance that drops meanwhile is caught there.
void MenuRepair::Click_SpendCoin() {
    SoundManager::PlayClick(buttonSoundId);
    PnlAircrafts* row = PnlAircrafts::active;
    SlotAircraft* slot = row != nullptr ? row->activeSlot.get() : nullptr;
    const User* user = UserOf(*this);
    if (slot == nullptr || user == nullptr || _repairing) {
        return;
    }
    if (user->coin < slot->aircraft().repairCost) {
        DialogBox::Show("Not enough Coin! Watch video.", DialogButton::Ok);
        return;
    }
    StartRepair(1, repairTimeByCoin);
}

void MenuRepair::Click_WatchVideo() {
    SoundManager::PlayClick(buttonSoundId);
    if (_repairing) {
        return;
    }
    // The video may end after this menu is gone, so the callback holds a Ref and not this. Without
    // a hook it is called on the spot.
    engine::Ref<MenuRepair> self(this);
    auto done = [self](ShowResult result) {
        if (MenuRepair* menu = self.get()) {
            menu->AdsComplated(result);
        }
    };
    if (const MenuHooks& hooks = MenuHooks::Of(object()); hooks.showRewardedVideo != nullptr) {
        hooks.showRewardedVideo(done);
    } else {
        done(ShowResult::Failed);
    }
}

void MenuRepair::AdsComplated(ShowResult result) {
    spdlog::info("repair video: {}", result == ShowResult::Finished  ? "Finished"
                                     : result == ShowResult::Skipped ? "Skipped"
                                                                     : "Failed");
    StartRepair(2, repairTimeByVideo);
}

// _sender remembers until the end how the repair is paid: 1 costs the aircraft's repairCost, 2
// costs nothing. While _repairing is set, both buttons refuse to start another repair.
void MenuRepair::StartRepair(int sender, float duration) {
    _sender = sender;
    _repairing = true;
    SetVisibility(false);
    UIRepair* bar = UIRepair::active;
    engine::Ref<MenuRepair> self(this);
    auto finished = [self](LoadingStatus status, LoadingAction action) {
        if (MenuRepair* menu = self.get()) {
            menu->RepairComplated(status, action);
        }
    };
    if (bar == nullptr) {
        // With no progress bar to wait for, the repair is finished within this call, whatever the
        // duration.
        finished(LoadingStatus::Done, LoadingAction::Repair);
        return;
    }
    bar->StartLoading(duration, "Repairing", LoadingAction::Repair, finished);
}

void MenuRepair::RepairComplated(LoadingStatus status, LoadingAction action) {
    (void)status;
    (void)action;
    // Cleared before the early return below, otherwise a failed payment would leave both buttons
    // blocked.
    _repairing = false;
    PnlAircrafts* row = PnlAircrafts::active;
    SlotAircraft* slot = row != nullptr ? row->activeSlot.get() : nullptr;
    if (slot != nullptr) {
        // Paid and repaired as one change; coins that ran short meanwhile leave it damaged.
        Profile* profile = Profile::Of(*this);
        const std::int32_t cost = _sender == 1 ? slot->aircraft().repairCost : 0;
        // With a card selected, the profile changes first, and card, play page and preview follow
        // only on success, so the screen does not show a repair that was not made.
        if (profile == nullptr || !profile->Repair(slot->aircraft().id, cost)) {
            spdlog::warn("repair: {} could not be paid; it stays damaged", slot->aircraft().id);
            if (cost > 0) {
                DialogBox::Show("Not enough Coin! Watch video.", DialogButton::Ok);
            }
            if (auto* c = canvas.get()) {
                c->SetEnabled(false);
            }
            return;
        }
    }
    if (slot != nullptr) {
        slot->UpdateByHangar(false);
    }
    if (MenuPlay* play = MenuPlay::active) {
        play->UpdateUI();
    }
    if (PnlAircraft* preview = PnlAircraft::active) {
        preview->SetDamagedStatus(false);
    }
    if (auto* c = canvas.get()) {
        c->SetEnabled(false);
    }
}

}  // namespace game
