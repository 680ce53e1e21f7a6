/*
 * Shows the state of the fight on the HUD in two separate parts. UIObjects polls HudMatch: it
 * waits for the local player's aircraft, builds icon slots in Setup, and from then on its timer
 * paces Refresh, which writes alive counts into those slots and the team split into the bar.
 * UIKillBoard is called from outside; it spawns a UIKillMessage from a template and pushes older
 * ones down. A message runs its own fades and lifetime, so the controls list shrinks both when the
 * board evicts a message and when a message expires.
 */
#include "game/hud/UIKillBoard.h"

#include <algorithm>
#include <charconv>

#include "game/core/Game.h"
#include "game/core/Utils.h"
#include "game/hud/UIStatus.h"
#include "game/ui/BarController.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMessage.h"

namespace game {

using engine::Vector2;

namespace {

engine::Text* TextOf(engine::Image& img) {
    engine::Transform* t = Utils::FindChild(&img.transform(), "text");
    return t != nullptr ? t->object().GetComponent<engine::Text>() : nullptr;
}

// Reads the count back out of the label, so UpdateSlot needs no stored previous value. from_chars
// leaves n untouched when it cannot parse, so an empty or non-numeric label reads as 0.
int ShownNumber(const engine::Text* t) {
    int n = 0;
    if (t != nullptr) {
        std::from_chars(t->text.data(), t->text.data() + t->text.size(), n);
    }
    return n;
}

}  // namespace

// --- UIObjects -------------------------------------------------------------------------------

void UIObjects::DescribeFields(engine::FieldTable& t) {
    t.Add("slotSpacing", &UIObjects::slotSpacing);
    t.Add("colorDead", &UIObjects::colorDead);
    t.Add("prefObj", &UIObjects::prefObj);
    t.Add("icons", &UIObjects::icons);
}

void UIObjects::Awake() {
    Initialize();
    bar = object().GetComponentInChildren<BarController>(true);
    active.Set(this);
}

void UIObjects::OnDestroy() {
    active.Clear(this);
}

const engine::Asset<engine::Sprite>* UIObjects::GetIcon(std::string_view typeName) const {
    for (const engine::Asset<engine::Sprite>& s : icons) {
        if (s && s->name == typeName) {
            return &s;
        }
    }
    return nullptr;
}

engine::SceneObject* UIObjects::CreateSlot(std::string_view typeName) {
    engine::SceneObject* slot = InstantiateTemplate(*this, prefObj, &transform());
    if (slot == nullptr) {
        return nullptr;
    }
    if (auto* img = slot->GetComponent<engine::Image>()) {
        if (const engine::Asset<engine::Sprite>* s = GetIcon(typeName)) {
            img->SetSprite(s->shared(), s->path());
        }
    }
    return slot;
}

// Makes one slot per distinct type, keyed by the type id that Refresh later matches counts
// against. The position advances only after a slot is placed, so a skipped type leaves no gap.
// With a spacing of 60, left slots sit at x 0, 60, 120 from the left edge and right slots at 0,
// -60, -120 from the right edge.
std::map<int, engine::Ref<engine::Image>> UIObjects::CreateSlots(const HudTeam& team,
                                                                 Alignment alignment) {
    Vector2 direction;
    Vector2 anchors;
    switch (alignment) {
        case Alignment::Left:
            direction = {1.0f, 0.0f};
            anchors = {0.0f, 0.5f};
            break;
        case Alignment::Right:
            direction = {-1.0f, 0.0f};
            anchors = {1.0f, 0.5f};
            break;
        case Alignment::Center:
            break;
    }
    std::map<int, engine::Ref<engine::Image>> slots;
    Vector2 p;
    for (const HudTypeCount& kind : team.types) {
        if (slots.contains(kind.type)) {
            continue;
        }
        engine::SceneObject* slot = CreateSlot(kind.name);
        auto* rt = slot != nullptr ? slot->GetComponent<engine::RectTransform>() : nullptr;
        auto* img = slot != nullptr ? slot->GetComponent<engine::Image>() : nullptr;
        if (rt == nullptr || img == nullptr) {
            continue;
        }
        // The pivot is the icon's lower left corner. Half a turn around y swings a right-hand icon
        // to the left of that corner, which keeps the first one inside the right edge.
        rt->pivot = {0.0f, 0.0f};
        rt->SetAnchors(anchors, anchors);
        rt->SetAnchoredPosition(p);
        if (alignment == Alignment::Right) {
            // The icon faces the other way; its number still reads normally.
            slot->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
            if (engine::Text* t = TextOf(*img)) {
                t->transform().SetLocalEulerAngles({0.0f, 180.0f, 0.0f});
            }
        }
        slots[kind.type] = img;
        p = p + direction * slotSpacing;
    }
    return slots;
}

// _isSetup is set on both paths, so Update builds the slots once. Without a team of the player the
// rival's icons go into _objects1, and Refresh relies on _hasTeam to know which team _objects1
// stands for.
void UIObjects::Setup(const HudMatch& match) {
    const HudTeam mine = match.myTeam();
    const HudTeam rival = match.rivalTeam();
    _hasTeam = mine.exists;
    _isSetup = true;
    BarController* b = bar.get();
    if (!_hasTeam) {
        if (b != nullptr) {
            b->object().SetActive(false);
        }
        _objects1 = CreateSlots(rival, Alignment::Left);
        return;
    }
    if (b != nullptr) {
        b->object().SetActive(true);
        b->color = mine.color;
        if (auto* bg = b->object().GetComponent<engine::Image>()) {
            bg->color = rival.color;
        }
    }
    _objects1 = CreateSlots(mine, Alignment::Left);
    _objects2 = CreateSlots(rival, Alignment::Right);
}

float UIObjects::BalancePercent(int mine, int rival) {
    if (mine + rival <= 0) {
        return 50.0f;
    }
    // Three alive against one gives 3 * 100 / 4 = 75. The guard above keeps the divisor positive.
    return static_cast<float>(mine) * 100.0f / static_cast<float>(mine + rival);
}

void UIObjects::UpdateSlot(engine::Image& img, int count, const engine::Color& teamColor,
                           const engine::Color& dead) {
    engine::Text* t = TextOf(img);
    // The old number has to be read before SetText overwrites it, or the comparison below would
    // never see a change.
    const int previous = ShownNumber(t);
    const engine::Color c = count <= 0 ? dead : teamColor;
    img.color = c;
    if (t == nullptr) {
        return;
    }
    t->color = c;
    t->SetText(std::to_string(count));
    if (count != previous) {
        Pop(t, 0.0f, 4.0f, 1.5f);
    }
}

// Slots come from Setup, so a type that appears later gets no icon here. A type that has a slot
// but is missing from the team's list counts as 0 and takes the dead color.
void UIObjects::Refresh(const HudMatch& match) {
    const HudTeam mine = match.myTeam();
    const HudTeam rival = match.rivalTeam();
    if (BarController* b = bar.get(); b != nullptr && b->object().activeInHierarchy()) {
        b->ApplyNewPercent(BalancePercent(mine.alive, rival.alive));
    }
    auto update = [this](std::map<int, engine::Ref<engine::Image>>& slots, const HudTeam& team) {
        for (auto& [type, ref] : slots) {
            engine::Image* img = ref.get();
            if (img == nullptr) {
                continue;
            }
            int count = 0;
            for (const HudTypeCount& k : team.types) {
                if (k.type == type) {
                    count = k.alive;
                }
            }
            UpdateSlot(*img, count, team.color, colorDead);
        }
    };
    if (_hasTeam) {
        update(_objects1, mine);
        update(_objects2, rival);
    } else {
        update(_objects1, rival);
    }
}

void UIObjects::Update() {
    const engine::World* w = world();
    const HudMatch* match = w != nullptr ? w->Get<HudMatch>() : nullptr;
    if (match == nullptr || Game::hasExited()) {
        return;
    }
    if (!_isSetup) {
        // Set up once the local player's aircraft exists.
        if (match->localPlayer() == nullptr) {
            return;
        }
        Setup(*match);
    }
    if (_timer.IsFull(1.0f)) {
        Refresh(*match);
    }
}

// --- UIKillMessage ---------------------------------------------------------------------------

void UIKillMessage::Awake() {
    Initialize();
    auto child = [this](std::string_view name) {
        engine::Transform* t = Utils::FindChild(&transform(), name);
        return t != nullptr ? &t->object() : nullptr;
    };
    if (engine::SceneObject* o = child("action")) {
        action = o->GetComponent<engine::Image>();
    }
    if (engine::SceneObject* o = child("killed")) {
        killed = o->GetComponent<engine::Text>();
    }
    if (engine::SceneObject* o = child("dying")) {
        dying = o->GetComponent<engine::Text>();
    }
    if (engine::Graphic* g = graphic.get()) {
        UIManager::SetOpacity(g, 0.0f);
    }
}

void UIKillMessage::Start() {
    if (engine::Graphic* g = graphic.get()) {
        UIManager::Fade(g, 1.0f, 1.0f);
        // The board may evict this message before the 3 s are up, so the callback holds a Ref and
        // checks it instead of keeping a raw pointer.
        engine::Ref<engine::Graphic> ref(g);
        UIManager::Trigger(&object(), 3.0f, [ref]() {
            if (engine::Graphic* gg = ref.get()) {
                UIManager::Fade(gg, 1.0f, 0.0f);
            }
        });
    }
    // The fade-out starts at 3 s, so removal at 5 s leaves it two seconds to finish.
    if (engine::World* w = world()) {
        w->Destroy(&object(), 5.0f);
    }
}

// Covers a message that ends by its own 5 s timer, which would otherwise leave an expired entry in
// the board's list. After RemoveControl its entry is already gone.
void UIKillMessage::OnDestroy() {
    if (UIKillBoard* board = UIKillBoard::active) {
        std::erase_if(board->controls, [this](const engine::Ref<UIKillMessage>& c) {
            return c.get() == nullptr || c.get() == this;
        });
    }
}

// --- UIKillBoard -----------------------------------------------------------------------------

void UIKillBoard::DescribeFields(engine::FieldTable& t) {
    t.Add("iconSkull", &UIKillBoard::iconSkull);
    t.Add("iconMGun", &UIKillBoard::iconMGun);
    t.Add("iconRocket", &UIKillBoard::iconRocket);
    t.Add("messageTemplate", &UIKillBoard::messageTemplate);
    t.Add("maxMessageCount", &UIKillBoard::maxMessageCount);
}

void UIKillBoard::Awake() {
    Initialize();
    if (engine::Graphic* g = graphic.get()) {
        g->SetEnabled(false);
    }
    active.Set(this);
}

void UIKillBoard::OnDestroy() {
    active.Clear(this);
}

const engine::Asset<engine::Sprite>& UIKillBoard::GetIcon(int damageType) const {
    switch (damageType) {
        case 2:
            return iconRocket;
        case 1:
            return iconMGun;
        default:
            return iconSkull;
    }
}

void UIKillBoard::CreateKillMessage(const std::string& killer, const std::string& victim,
                                    int damageType) {
    CreateControl(killer, victim, GetIcon(damageType));
}

void UIKillBoard::CreateZoneDeadMessage(const std::string& victim) {
    CreateControl("Play Zone", victim, iconSkull);
}

// Adds the new message at the template's own position. With maxMessageCount 4 and four messages
// showing, the oldest goes, three shift down and the new one makes four again. Returns null, with
// the list unchanged, when the template fails or has no UIKillMessage.
UIKillMessage* UIKillBoard::CreateControl(const std::string& text1, const std::string& text2,
                                          const engine::Asset<engine::Sprite>& icon) {
    engine::SceneObject* obj = InstantiateTemplate(*this, messageTemplate, &transform());
    UIKillMessage* msg = obj != nullptr ? obj->GetComponent<UIKillMessage>() : nullptr;
    if (msg == nullptr) {
        if (obj != nullptr && world() != nullptr) {
            world()->Destroy(obj);
        }
        return nullptr;
    }
    if (engine::Text* t = msg->killed.get()) {
        t->SetText(text1);
    }
    if (engine::Text* t = msg->dying.get()) {
        t->SetText(text2);
    }
    if (engine::Image* a = msg->action.get(); a != nullptr && icon) {
        a->SetSprite(icon.shared(), icon.path());
    }
    // Expired Refs must go before the loop below: RemoveControl ignores null, so an expired entry
    // at the front would stay there and the loop would not end.
    std::erase_if(controls, [](const engine::Ref<UIKillMessage>& c) { return c.get() == nullptr; });
    while (!controls.empty() && static_cast<int>(controls.size()) >= std::max(1, maxMessageCount)) {
        RemoveControl(controls.front().get());
    }
    // Runs before the new message is appended, so that one keeps its place. A message 40 high
    // moves down by 50, which leaves a gap of a quarter of its height.
    for (const engine::Ref<UIKillMessage>& c : controls) {
        if (engine::RectTransform* rt = c.get() != nullptr ? c->rectTransform.get() : nullptr) {
            rt->SetAnchoredPosition(rt->anchoredPosition - Vector2{0.0f, 1.25f * rt->height()});
        }
    }
    controls.emplace_back(msg);
    return msg;
}

// Takes the entry out of controls first and destroys the object afterwards. The null check matters
// because an expired Ref also compares equal to null.
void UIKillBoard::RemoveControl(const UIKillMessage* control) {
    auto it =
        std::find_if(controls.begin(), controls.end(),
                     [control](const engine::Ref<UIKillMessage>& c) { return c.get() == control; });
    if (control == nullptr || it == controls.end()) {
        return;
    }
    UIKillMessage* c = it->get();
    controls.erase(it);
    if (engine::World* w = world()) {
        w->Destroy(&c->object());
    }
}

}  // namespace game
