/*
 * Finds named objects under a root, reads or changes what they hold, and turns names and numbers
 * into display text. The object helpers go through Find, which walks a slash-separated path, so a
 * missing object ends in false, an empty string or no action. CleanName chains Trim,
 * CodePointCount and FirstCodePoints, which measure length in UTF-8 code points and not in bytes.
 * The menu hooks stand apart: one registered set, copied into a world's context when first asked
 * for.
 */
#include "game/menus/MenuUtil.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace game {

namespace {
struct WorldMenuHooks {
    // The copy is taken when this wrapper is made, so a later change to the registered set does
    // not reach a world that already has its own.
    MenuHooks hooks = MenuHooks::Registered();
};
}  // namespace

MenuHooks& MenuHooks::Registered() {
    static MenuHooks registered;
    return registered;
}

MenuHooks& MenuHooks::Of(const engine::Object& holder) {
    const engine::ObjectRegistry* r = holder.registry();
    engine::Context* c = r != nullptr ? r->context() : nullptr;
    return (c != nullptr ? *c : engine::Context::Current()).Ensure<WorldMenuHooks>().hooks;
}

}  // namespace game

namespace game::menu {

namespace {

// Checks the direct children before going deeper, so a near match beats one buried in an earlier
// sibling: with children A (holding an "x") and "x", the second child is returned. The root itself
// is not a candidate.
engine::SceneObject* FindOne(engine::SceneObject& root, std::string_view name) {
    for (engine::Transform* child : root.transform().children()) {
        engine::SceneObject& o = child->object();
        if (o.name() == name) {
            return &o;
        }
    }
    for (engine::Transform* child : root.transform().children()) {
        if (engine::SceneObject* found = FindOne(child->object(), name)) {
            return found;
        }
    }
    return nullptr;
}

engine::Text* TextOf(engine::SceneObject& o) {
    if (auto* t = o.GetComponent<engine::Text>()) {
        return t;
    }
    // The names are tried in this order, and an object that is found but carries no Text does not
    // stop the search.
    for (const char* inner : {"text", "value", "Text", "Value"}) {
        if (engine::SceneObject* c = FindOne(o, inner)) {
            if (auto* t = c->GetComponent<engine::Text>()) {
                return t;
            }
        }
    }
    return nullptr;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

engine::SceneObject* Find(engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* at = &root;
    // For "level/icon/value" this finds "level" below the root, "icon" below that and "value"
    // below that, each anywhere in the subtree. An empty path gives the root, "." stays where it
    // is, and a failed step ends the loop with null.
    while (at != nullptr && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        at = name == "." ? at : FindOne(*at, name);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at;
}

bool Bind(engine::SceneObject& root, std::string_view path, std::function<void()> action) {
    auto* button = FindComponent<engine::Button>(root, path);
    if (button == nullptr) {
        return false;
    }
    button->onClick.AddListener(std::move(action));
    return true;
}

bool SetText(engine::SceneObject& root, std::string_view path, std::string value) {
    engine::SceneObject* o = Find(root, path);
    engine::Text* t = o != nullptr ? TextOf(*o) : nullptr;
    if (t == nullptr) {
        return false;
    }
    t->SetText(std::move(value));
    return true;
}

std::string GetText(engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* o = Find(root, path);
    engine::Text* t = o != nullptr ? TextOf(*o) : nullptr;
    return t != nullptr ? t->text : std::string();
}

void SetActive(engine::SceneObject& root, std::string_view path, bool active) {
    if (engine::SceneObject* o = Find(root, path)) {
        o->SetActive(active);
    }
}

bool IsActive(engine::SceneObject& root, std::string_view path) {
    engine::SceneObject* o = Find(root, path);
    return o != nullptr && o->activeInHierarchy();
}

std::string Trim(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && IsSpace(text[b])) {
        ++b;
    }
    while (e > b && IsSpace(text[e - 1])) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

std::size_t CodePointCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // UTF-8 continuation bytes have the top bits 10 and are skipped, so a two-byte letter such
        // as "é" counts once.
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::string FirstCodePoints(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            // The cut falls on the lead byte of the first code point too many, so a multi-byte
            // character is never split.
            if (seen == count) {
                return std::string(text.substr(0, i));
            }
            ++seen;
        }
    }
    return std::string(text);
}

std::string CleanName(std::string_view text, int maxLength, int minLength) {
    std::string name = Trim(text);
    if (maxLength >= 0 && CodePointCount(name) > static_cast<std::size_t>(maxLength)) {
        // The cut can leave a space at the end: "Ann Lee" cut to 4 gives "Ann ", which the second
        // trim makes "Ann". A negative maxLength means no limit.
        name = Trim(FirstCodePoints(name, static_cast<std::size_t>(maxLength)));
    }
    // The minimum is at least 1, so an empty result means rejected even when minLength is 0.
    if (static_cast<int>(CodePointCount(name)) < std::max(minLength, 1)) {
        return {};
    }
    return name;
}

float Percent(float part, float whole) {
    // Written as a negated test so that a NaN whole also lands here instead of reaching the
    // division.
    if (!(whole > 0.0f) || !std::isfinite(whole)) {
        return part > 0.0f ? 100.0f : 0.0f;
    }
    const float p = part * 100.0f / whole;
    return std::isfinite(p) ? std::clamp(p, 0.0f, 100.0f) : 0.0f;
}

std::string PlainNumber(float value) {
    std::string s = fmt::format("{:.4f}", value);
    // 62.5 is printed as "62.5000" and loses three zeros. 100 becomes "100." and then "100",
    // because the point stops the loop before the whole part's own zeros.
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and would otherwise show a minus
    // sign before the zero.
    return s == "-0" ? "0" : s;
}

std::string Fixed(float value, int decimals) {
    // NaN and infinity print as zero, so a ratio without a finite result still gives a readable
    // figure.
    return fmt::format("{:.{}f}", std::isfinite(value) ? value : 0.0f, decimals);
}

std::string ToUpper(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which bytes of UTF-8 letters can be where char is signed.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

}  // namespace game::menu
