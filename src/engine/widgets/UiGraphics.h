// Graphics: the drawable parts of a UI tree. Each fills its object's rectangle: an image with
// a sprite (simple, nine-sliced or filled), a raw image with a texture window, a text.
// `color` multiplies the picture; raycastTarget makes the graphic catch the pointer (the
// events then go to its object and bubble up to the nearest handler).
#pragma once

#include <memory>
#include <string>

#include "engine/core/AssetRef.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextLayout.h"

namespace engine {

class Font;
class FontAtlas;
class RectTransform;
class Texture;
class UiDrawList;

// What a graphic draws into during one build of the frame's quads.
struct UiBuildContext {
    UiDrawList* list = nullptr;
    float alpha = 1.0f;        // product of the group faders above
    float canvasScale = 1.0f;  // canvas units to pixels
};

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    static void DescribeFields(FieldTable& t);

    RectTransform* rectTransform() const;
    // Controls tint their graphic (hover, press, disabled) without touching `color`.
    void SetTint(const Color& tint) { _tint = tint; }
    const Color& tint() const { return _tint; }
    // The colour quads get: color × tint × the faders' alpha.
    Color DrawColor(float alpha) const;

    virtual void Populate(UiBuildContext& ctx) = 0;

protected:
    // A quad of the rectangle's own space, transformed to the screen.
    void AddLocalQuad(UiBuildContext& ctx, const Texture* texture, const Rect& local,
                      const Rect& uv, const Color& c) const;

private:
    Color _tint = Color::white();
};

enum class ImageType : std::uint8_t { Simple, Sliced, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical };

class Image : public Graphic {
public:
    Asset<Sprite> sprite;
    // Shown instead of `sprite` while set (row cells, swapped icons).
    Asset<Sprite> overrideSprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: from the left (bottom), 1: from the right (top)
    float fillAmount = 1.0f;
    bool preserveAspect = false;

    static void DescribeFields(FieldTable& t);
    // The sprite drawn: the override when set, else the sprite (none: a plain rectangle).
    Sprite* activeSprite() const;
    void SetSprite(std::shared_ptr<Sprite> s, const std::string& path = {});
    void SetOverrideSprite(std::shared_ptr<Sprite> s, const std::string& path = {});
    void Populate(UiBuildContext& ctx) override;
};

class RawImage : public Graphic {
public:
    Asset<Texture> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // the texture window; beyond 0..1 repeats

    static void DescribeFields(FieldTable& t);
    void SetTexture(std::shared_ptr<Texture> t, const std::string& path = {});
    void Populate(UiBuildContext& ctx) override;
};

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    bool bold = false;
    std::string font;  // a TrueType file; empty: DejaVu Sans (Bold when bold)
    // A copy of the glyphs drawn first, offset by shadowOffset canvas units, keeps the text
    // legible over bright and dark backgrounds alike; none while shadowColor is transparent.
    Color shadowColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    Vector2 shadowOffset{1.5f, -1.5f};

    Text() { raycastTarget = false; }
    static void DescribeFields(FieldTable& t);

    void SetText(std::string value) { text = std::move(value); }
    // The layout of the current text in the current rectangle (laid out again only when
    // something it depends on changed).
    const TextLayout& layout();
    int lineCount() { return layout().lineCount(); }
    // Width and height the text needs unwrapped, canvas units.
    Vector2 preferredSize();
    void Populate(UiBuildContext& ctx) override;

private:
    FontAtlas& Atlas(float canvasScale);
    struct Key {
        std::string text;
        int fontSize = 0;
        int pixelSize = 0;
        Vector2 box;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool wrap = true;
        float lineSpacing = 1.0f;
        bool bold = false;
        std::string font;
        bool operator==(const Key&) const = default;
    };
    Key _key;
    bool _valid = false;
    TextLayout _layout;
    FontAtlas* _atlas = nullptr;
    float _lastScale = 1.0f;
};

}  // namespace engine

RS_ENUM_NAMES(engine::ImageType, {"Simple", 0}, {"Sliced", 1}, {"Filled", 2});
RS_ENUM_NAMES(engine::FillMethod, {"Horizontal", 0}, {"Vertical", 1});
RS_ENUM_NAMES(engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2},
              {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6},
              {"LowerCenter", 7}, {"LowerRight", 8});
