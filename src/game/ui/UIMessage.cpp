/*
 * Puts up two kinds of short notice, each a copy of a template with a set lifetime. UIMessage
 * shows one banner at a time, fed by direct calls or by the match events that ReadEvents takes
 * from its cursor on. UITakeUp floats an item picture upward and limits how often it does so.
 * UIManager runs the fades and slides.
 */
#include "game/ui/UIMessage.h"

#include "engine/assets/Assets.h"
#include "engine/time/Time.h"
#include "game/core/MatchEvents.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {

constexpr float kWidthPerCharacter = 16.0f;
constexpr float kMessageHold = 3.0f;
// Matches the banner's stages: 1 second fading in, 3 held, 1 fading out. A longer hold needs a
// longer life, or the fade-out is cut short.
constexpr float kMessageLife = 5.0f;
constexpr float kTakeUpPause = 0.5f;
constexpr float kTakeUpLife = 1.5f;

}  // namespace

// Returns null when the world, path, database or template is missing. The copy is switched on
// whatever state the template is in.
engine::SceneObject* InstantiateTemplate(engine::Component& owner, const std::string& path,
                                         engine::Transform* parent) {
    engine::World* w = owner.world();
    if (w == nullptr || path.empty()) {
        return nullptr;
    }
    engine::AssetDatabase* db = w->Get<engine::AssetDatabase>();
    const engine::SceneObject* tpl = db != nullptr ? db->LoadTemplate(path) : nullptr;
    if (tpl == nullptr) {
        return nullptr;
    }
    engine::SceneObject* copy = w->Instantiate(*tpl, parent);
    if (copy != nullptr) {
        copy->SetActive(true);
    }
    return copy;
}

void UIMessage::DescribeFields(engine::FieldTable& t) {
    t.Add("opacity", &UIMessage::opacity);
    t.Add("messageTemplate", &UIMessage::messageTemplate);
}

void UIMessage::Awake() {
    Initialize();
    active.Set(this);
    // Starts at the end of the stream, so messages posted earlier are not shown.
    _events = MatchEvents::Of(object()).end();
}

void UIMessage::ReadEvents() {
    MatchEvents::Of(object()).Read(_events, [this](const MatchEvent& e) {
        // A flagged message gives way to one already showing; an unflagged one replaces it.
        if (e.kind == MatchEventKind::Message && !(e.flag && isShowing())) {
            Show(e.text, e.color);
        }
    });
}

void UIMessage::OnDestroy() {
    active.Clear(this);
}

void UIMessage::Show(const std::string& message, const engine::Color& color) {
    engine::World* w = world();
    if (w == nullptr) {
        return;
    }
    if (engine::SceneObject* old = lastMessage.get()) {
        w->Destroy(old);
    }
    // Cleared before the copy is made, so a failed copy leaves no reference to the old banner.
    lastMessage.Reset();
    engine::SceneObject* m = InstantiateTemplate(*this, messageTemplate, &transform());
    if (m == nullptr) {
        return;
    }
    lastMessage = m->ref();
    w->Destroy(m, kMessageLife);
    if (engine::SceneObject* t = m->FindChild("text")) {
        if (auto* label = t->GetComponent<engine::Text>()) {
            label->SetText(message);
        }
    }
    if (auto* rect = m->GetComponent<engine::RectTransform>()) {
        // Counts characters, not bytes: ten letters give 160 units in any script.
        rect->SetWidth(kWidthPerCharacter * static_cast<float>(engine::utf8::Length(message)));
    }
    auto* g = m->GetComponent<engine::Graphic>();
    if (g == nullptr) {
        return;
    }
    // With a CanvasGroup the fade moves the group's alpha and this one stays; without it the fade
    // overwrites this value, starting from 0.
    g->color = engine::Color(color.r, color.g, color.b, opacity);
    engine::Ref<engine::Graphic> ref(g);
    // The callbacks capture a reference because a newer message may destroy this banner before
    // they run.
    UIManager::Fade(g, 1.0f, 0.0f, 1.0f, [ref] {
        engine::Graphic* shown = ref.get();
        if (shown == nullptr) {
            return;
        }
        UIManager::Trigger(&shown->object(), kMessageHold, [ref] {
            if (engine::Graphic* p = ref.get()) {
                UIManager::Fade(p, 1.0f, 0.0f);
            }
        });
    });
}

void UITakeUp::DescribeFields(engine::FieldTable& t) {
    t.Add("takeUpTemplate", &UITakeUp::takeUpTemplate);
}

void UITakeUp::Awake() {
    Initialize();
    active.Set(this);
}

void UITakeUp::OnDestroy() {
    active.Clear(this);
}

void UITakeUp::Show(const std::shared_ptr<engine::Sprite>& itemIcon) {
    const float now = engine::Clock::time();
    // Pickups inside the pause are dropped, not queued: after one at 10.0, one at 10.3 is skipped
    // and one at 10.5 is shown.
    if (now - _lastShowTime < kTakeUpPause) {
        return;
    }
    _lastShowTime = now;
    engine::SceneObject* n = InstantiateTemplate(*this, takeUpTemplate, &transform());
    if (n == nullptr) {
        return;
    }
    // The world needs no check: a copy exists only if there was one.
    world()->Destroy(n, kTakeUpLife);
    if (engine::SceneObject* i = n->FindChild("icon")) {
        if (auto* image = i->GetComponent<engine::Image>()) {
            image->SetSprite(itemIcon);
        }
    }
    if (auto* g = n->GetComponent<engine::Graphic>()) {
        // The copy goes after 1.5 seconds, before the slide's 2 are up, having risen about 225
        // units.
        UIManager::Fade(g, 0.5f, 0.0f);
        UIManager::Move(g, 150.0f, Directions::Up, 2.0f);
    }
}

}  // namespace game
