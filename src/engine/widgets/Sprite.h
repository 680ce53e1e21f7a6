// Sprites: a texture and a rectangle of it, with optional borders for nine-slice scaling.
//
// Resource paths: "Sprites/<atlas>#<name>" names one sprite of an atlas, "Sprites/<atlas>" the
// whole atlas image. An atlas is a PNG with a JSON of named rectangles, looked for in
// assets/ui/<atlas>.png|json first and then in the generated folder's sprites/ (assetgen's
// "sprites" generator writes sprites/icons.png and sprites/icons.json there). The JSON:
//     {"texture": "icons.png", "sprites": {"heart": {"rect": [x, y, w, h],
//                                                    "border": [left, bottom, right, top]}}}
// with rectangles in pixels from the image's top-left corner, as image tools show them.
#pragma once

#include <memory>
#include <string>

#include "engine/math/Math.h"

namespace engine {

class AssetDatabase;
class Texture;

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    Rect rect;       // pixels, from the texture's bottom-left (rows bottom first)
    Vector4 border;  // pixels kept unscaled when sliced: left, bottom, right, top

    // The rectangle as a texture window (0..1).
    Rect uv() const;
    Vector2 size() const { return rect.size(); }
    // A sprite covering a whole texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture,
                                               std::string name = {});
};

// Loads sprite atlases by resource path (see above); bad files are reported through the
// database and give nothing.
std::shared_ptr<Sprite> LoadSprite(AssetDatabase& db, const std::string& path);

}  // namespace engine
