/*
 * Turns images, raw images and texts into coloured, textured quads in the UI draw list. On each
 * build the widget system calls a graphic's Populate, which reads the RectTransform's rectangle,
 * mixes the final colour with DrawColor, works out quads in the rectangle's own space and sends
 * them through AddLocalQuad to world space. Text has a cached step in between: Populate stores the
 * canvas scale, then layout() rebuilds the glyph positions only when an input differs from the
 * stored key. An object without a RectTransform draws nothing.
 */
#include "engine/widgets/UiGraphics.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/render/UiBatch.h"
#include "engine/widgets/Canvas.h"
#include "engine/widgets/Font.h"
#include "engine/widgets/RectTransform.h"

namespace engine {

void Graphic::DescribeFields(FieldTable& t) {
    t.Add("color", &Graphic::color);
    t.Add("raycastTarget", &Graphic::raycastTarget);
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Color Graphic::DrawColor(float alpha) const {
    return Color(color.r * _tint.r, color.g * _tint.g, color.b * _tint.b,
                 color.a * _tint.a * alpha);
}

void Graphic::AddLocalQuad(UiBuildContext& ctx, const Texture* texture, const Rect& local,
                           const Rect& uv, const Color& c) const {
    // The corners are transformed one by one, so a rotated object gives a rotated quad. They run
    // bottom-left, top-left, top-right, bottom-right, and z is dropped because the list takes 2D
    // points.
    const Matrix4x4& m = transform().localToWorldMatrix();
    const Vector3 p[4] = {m.MultiplyPoint3x4({local.xMin(), local.yMin(), 0}),
                          m.MultiplyPoint3x4({local.xMin(), local.yMax(), 0}),
                          m.MultiplyPoint3x4({local.xMax(), local.yMax(), 0}),
                          m.MultiplyPoint3x4({local.xMax(), local.yMin(), 0})};
    const Vector2 corners[4] = {
        {p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
    ctx.list->AddQuad(texture, corners, uv, c);
}

// --- Image -----------------------------------------------------------------------------------

void Image::DescribeFields(FieldTable& t) {
    Graphic::DescribeFields(t);
    t.Add("sprite", &Image::sprite);
    t.Add("overrideSprite", &Image::overrideSprite);
    t.Add("type", &Image::type);
    t.Add("fillMethod", &Image::fillMethod);
    t.Add("fillOrigin", &Image::fillOrigin);
    t.Add("fillAmount", &Image::fillAmount);
    t.Add("preserveAspect", &Image::preserveAspect);
}

Sprite* Image::activeSprite() const {
    if (Sprite* s = overrideSprite.get()) {
        return s;
    }
    return sprite.get();
}

void Image::SetSprite(std::shared_ptr<Sprite> s, const std::string& path) {
    sprite.Set(path, std::move(s));
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> s, const std::string& path) {
    overrideSprite.Set(path, std::move(s));
}

void Image::Populate(UiBuildContext& ctx) {
    RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        return;
    }
    Rect r = rt->rect();
    const Sprite* s = activeSprite();
    const Texture* tex = s ? s->texture.get() : nullptr;
    const Rect uv = s ? s->uv() : Rect(0, 0, 1, 1);
    const Color c = DrawColor(ctx.alpha);
    if (c.a <= 0.0f) {
        return;
    }
    // Fits the sprite's proportions inside the rectangle and centres the result: a 64×64 sprite in
    // a 200×100 box has aspect 1 against 2, so w is 100 and x moves in by 50. The height checks
    // keep zero out of both ratios.
    if (preserveAspect && s != nullptr && s->rect.height > 0 && r.height > 0) {
        const float aspect = s->rect.width / s->rect.height;
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r = Rect(r.x + (r.width - w) * 0.5f, r.y, w, r.height);
        } else {
            const float h = r.width / aspect;
            r = Rect(r.x, r.y + (r.height - h) * 0.5f, r.width, h);
        }
    }
    if (type == ImageType::Filled) {
        const float f = std::clamp(fillAmount, 0.0f, 1.0f);
        if (f <= 0.0f) {
            return;
        }
        // Geometry and uv are cut by the same fraction, so the picture is uncovered rather than
        // squeezed. With width 200, fillAmount 0.25 and fillOrigin 1, the quad is 50 wide, starts
        // 150 from the left and shows the sprite's right quarter.
        Rect lr = r;
        Rect luv = uv;
        if (fillMethod == FillMethod::Horizontal) {
            lr.width = r.width * f;
            luv.width = uv.width * f;
            if (fillOrigin == 1) {
                lr.x = r.xMax() - lr.width;
                luv.x = uv.xMax() - luv.width;
            }
        } else {
            lr.height = r.height * f;
            luv.height = uv.height * f;
            if (fillOrigin == 1) {
                lr.y = r.yMax() - lr.height;
                luv.y = uv.yMax() - luv.height;
            }
        }
        AddLocalQuad(ctx, tex, lr, luv, c);
        return;
    }
    if (type == ImageType::Sliced && s != nullptr &&
        (s->border.x > 0 || s->border.y > 0 || s->border.z > 0 || s->border.w > 0)) {
        // Nine slices: borders keep their size in canvas units (one sprite pixel each),
        // shrunk together when the rectangle is smaller than both borders.
        float bl = s->border.x;
        float bb = s->border.y;
        float br = s->border.z;
        float bt = s->border.w;
        // With borders of 30 and 30 in a rectangle 40 wide, sx is 40 / 60, so each takes 20 and
        // the middle column is left without width.
        const float sx = bl + br > r.width && bl + br > 0 ? r.width / (bl + br) : 1.0f;
        const float sy = bb + bt > r.height && bb + bt > 0 ? r.height / (bb + bt) : 1.0f;
        const float xs[4] = {r.xMin(), r.xMin() + bl * sx, r.xMax() - br * sx, r.xMax()};
        const float ys[4] = {r.yMin(), r.yMin() + bb * sy, r.yMax() - bt * sy, r.yMax()};
        const float tw = static_cast<float>(s->texture ? s->texture->width() : 1);
        const float th = static_cast<float>(s->texture ? s->texture->height() : 1);
        // The texture cuts use the unshrunk borders, so a shrunk corner still shows its whole
        // picture, only smaller. Dividing by the texture's size turns border pixels into uv.
        const float us[4] = {uv.xMin(), uv.xMin() + bl / tw, uv.xMax() - br / tw, uv.xMax()};
        const float vs[4] = {uv.yMin(), uv.yMin() + bb / th, uv.yMax() - bt / th, uv.yMax()};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                if (xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]) {
                    continue;
                }
                AddLocalQuad(ctx, tex, Rect::MinMax(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                             Rect::MinMax(us[x], vs[y], us[x + 1], vs[y + 1]), c);
            }
        }
        return;
    }
    AddLocalQuad(ctx, tex, r, uv, c);
}

// --- RawImage --------------------------------------------------------------------------------

void RawImage::DescribeFields(FieldTable& t) {
    Graphic::DescribeFields(t);
    t.Add("texture", &RawImage::texture);
    t.Add("uvRect", &RawImage::uvRect);
}

void RawImage::SetTexture(std::shared_ptr<Texture> t, const std::string& path) {
    texture.Set(path, std::move(t));
}

void RawImage::Populate(UiBuildContext& ctx) {
    if (RectTransform* rt = rectTransform()) {
        AddLocalQuad(ctx, texture.get(), rt->rect(), uvRect, DrawColor(ctx.alpha));
    }
}

// --- Text ------------------------------------------------------------------------------------

void Text::DescribeFields(FieldTable& t) {
    Graphic::DescribeFields(t);
    t.Add("text", &Text::text);
    t.Add("fontSize", &Text::fontSize, FieldRange::NotNegative());
    t.Add("alignment", &Text::alignment);
    t.Add("wrap", &Text::wrap);
    t.Add("lineSpacing", &Text::lineSpacing);
    t.Add("bold", &Text::bold);
    t.Add("font", &Text::font);
    t.Add("shadowColor", &Text::shadowColor);
    t.Add("shadowOffset", &Text::shadowOffset);
}

FontAtlas& Text::Atlas(float canvasScale) {
    std::shared_ptr<Font> f;
    if (!font.empty()) {
        f = Font::Load(font);
    } else {
        f = bold ? Font::DefaultBold() : Font::Default();
    }
    // Size 14 at scale 1.25 is 17.5, rounded to 18 pixels; the result is at least 1. layout()
    // repeats this formula for its key and its units, so the two have to change together.
    const int px =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * canvasScale)));
    return f->Atlas(px);
}

const TextLayout& Text::layout() {
    RectTransform* rt = rectTransform();
    const Vector2 box = rt ? rt->rect().size() : Vector2();
    // layout() can be called outside a build, with no canvas scale at hand, so it uses the one
    // stored by the last Populate.
    const float scale = _lastScale > 0 ? _lastScale : 1.0f;
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * scale)));
    // Each input of the layout has to be compared here and stored in _key, or a change to it would
    // leave the old glyphs in place. Colours and the shadow are absent because Populate applies
    // them to the finished quads.
    if (!_valid || _key.pixelSize != px || _key.fontSize != fontSize || _key.box.x != box.x ||
        _key.box.y != box.y || _key.alignment != alignment || _key.wrap != wrap ||
        _key.lineSpacing != lineSpacing || _key.bold != bold || _key.text != text ||
        _key.font != font) {
        _atlas = &Atlas(scale);
        _key = {text, fontSize, px, box, alignment, wrap, lineSpacing, bold, font};
        TextStyle style;
        style.alignment = alignment;
        style.wrap = wrap;
        style.lineSpacing = lineSpacing;
        // The atlas is rasterised at the rounded pixel size; lay out so glyphs keep the
        // asked size in canvas units.
        style.unitsPerPixel = static_cast<float>(fontSize) / static_cast<float>(px);
        LayoutText(text, *_atlas, style, box, _layout);
        _valid = true;
    }
    return _layout;
}

Vector2 Text::preferredSize() {
    const float scale = _lastScale > 0 ? _lastScale : 1.0f;
    FontAtlas& a = Atlas(scale);
    // Lays out into a local result, so the cached layout and its key stay untouched, and each call
    // does the full work again. Wrapping is off, so the zero-sized box forces no line breaks.
    TextStyle style;
    style.wrap = false;
    style.lineSpacing = lineSpacing;
    const int px = a.pixelSize();
    style.unitsPerPixel = static_cast<float>(fontSize) / static_cast<float>(px);
    TextLayout l;
    LayoutText(text, a, style, {0, 0}, l);
    return l.extent;
}

void Text::Populate(UiBuildContext& ctx) {
    if (text.empty()) {
        return;
    }
    RectTransform* rt = rectTransform();
    if (rt == nullptr) {
        return;
    }
    // Has to come before layout(), which takes its pixel size from this scale. That call also sets
    // _atlas, whose texture is used below.
    _lastScale = ctx.canvasScale;
    const TextLayout& l = layout();
    const Color c = DrawColor(ctx.alpha);
    if (c.a <= 0.0f) {
        return;
    }
    const Rect r = rt->rect();
    const Texture* tex = _atlas->texture();
    // The shadows all go in before the first glyph, so none covers a neighbouring letter.
    // Multiplying by c.a makes them fade with the text.
    if (shadowColor.a > 0.0f) {
        const Color sc(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * c.a);
        const float dx = shadowOffset.x;
        const float dy = shadowOffset.y;
        for (const TextGlyphQuad& g : l.glyphs) {
            AddLocalQuad(
                ctx, tex,
                Rect(g.rect.x + r.x + dx, g.rect.y + r.y + dy, g.rect.width, g.rect.height), g.uv,
                sc);
        }
    }
    // Glyph rectangles count from the box's bottom-left corner, while AddLocalQuad expects the
    // transform's own space, hence the shift by r.x and r.y.
    for (const TextGlyphQuad& g : l.glyphs) {
        AddLocalQuad(ctx, tex, Rect(g.rect.x + r.x, g.rect.y + r.y, g.rect.width, g.rect.height),
                     g.uv, c);
    }
}

}  // namespace engine
