// The match HUD's transient displays: the one-line message that fades in and out, and the
// small pick-up notice that floats up when an item is taken. Both are made from templates
// (resource paths) under the element; a missing template shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/core/UIElement.h"

namespace game {

class UIMessage : public UIElement {
public:
    static inline engine::Active<UIMessage> active;

    float opacity = 1.0f;         // alpha given to the message's colour
    std::string messageTemplate;  // a graphic with a child "text"
    // The current message; reads as missing once it has been destroyed.
    engine::ObjectRef lastMessage;

    static void DescribeFields(engine::FieldTable& t);

    // Replaces any message on screen; the new one fades in, stays 3 s, fades out, and is gone
    // 5 s after it was made.
    void Show(const std::string& message, const engine::Color& color);
    bool isShowing() const { return static_cast<bool>(lastMessage); }
    // Shows the messages the match reported since the last look (Update does it each frame).
    void ReadEvents();

    void Awake() override;
    void Update() override { ReadEvents(); }
    void OnDestroy() override;

private:
    std::uint64_t _events = 0;  // the match's events read so far
};

class UITakeUp : public UIElement {
public:
    static inline engine::Active<UITakeUp> active;

    std::string takeUpTemplate;  // a graphic with a child "icon"

    static void DescribeFields(engine::FieldTable& t);

    // A notice with the taken item's icon; ignored within 0.5 s of the previous one.
    void Show(const std::shared_ptr<engine::Sprite>& itemIcon);

    void Awake() override;
    void OnDestroy() override;

private:
    // Far in the past, so that the first notice of a match is never swallowed.
    float _lastShowTime = -1.0e9f;
};

// A copy of the template at a resource path under `parent`, active; none when the template is
// missing (the database reports why).
engine::SceneObject* InstantiateTemplate(engine::Component& owner, const std::string& path,
                                         engine::Transform* parent);

}  // namespace game
