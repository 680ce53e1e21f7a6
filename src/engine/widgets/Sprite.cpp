/*
 * Resolves sprite paths to pieces of a texture. LoadSprite splits a path into an atlas name and an
 * optional sprite name, and LoadAtlas finds the atlas's JSON, loads its image and builds the named
 * sprites. Problems with the document as a whole yield null, while a bad sprite entry is reported
 * and left out, so the others still load. Sprites share ownership of the atlas texture and store
 * their rectangles in pixels; uv turns those into texture fractions.
 */
#include "engine/widgets/Sprite.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/render/Texture.h"

namespace engine {

namespace fs = std::filesystem;

Rect Sprite::uv() const {
    // Without a usable size there is nothing to divide by, so the whole texture window is
    // returned.
    if (!texture || texture->width() <= 0 || texture->height() <= 0) {
        return Rect(0, 0, 1, 1);
    }
    const auto w = static_cast<float>(texture->width());
    const auto h = static_cast<float>(texture->height());
    return Rect(rect.x / w, rect.y / h, rect.width / w, rect.height / h);
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    if (texture) {
        s->rect =
            Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
    }
    // Moved last, because the size above is read through the same pointer.
    s->texture = std::move(texture);
    return s;
}

namespace {

struct Atlas {
    std::shared_ptr<Texture> texture;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> sprites;
};

// Reads exactly n numbers into out. On failure out may be partly filled, so callers must use it
// only when this returns true.
bool ReadRect(const nlohmann::json& j, std::size_t n, float* out) {
    if (!j.is_array() || j.size() != n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

std::shared_ptr<Atlas> LoadAtlas(AssetDatabase& db, const std::string& name) {
    // A pure cache of what is in use, by the database's folder and the name: two databases
    // with atlases of the same name each get their own.
    static std::map<std::string, std::weak_ptr<Atlas>> cache;
    const std::string cacheKey = (db.root() / name).string();
    if (auto it = cache.find(cacheKey); it != cache.end()) {
        if (auto a = it->second.lock()) {
            return a;
        }
    }
    // Searched in order: an atlas in the database's ui folder wins over a generated one of the
    // same name.
    const fs::path candidates[] = {db.root() / "ui", fs::path(RS_GENERATED_DIR) / "sprites"};
    fs::path json;
    for (const fs::path& dir : candidates) {
        if (fs::exists(dir / (name + ".json"))) {
            json = dir / (name + ".json");
            break;
        }
    }
    if (json.empty()) {
        db.Report({"Sprites/" + name, "",
                   "no sprite atlas " + name + ".json in assets/ui or the generated sprites"});
        return nullptr;
    }
    std::string text;
    if (!db.ReadFile(json, text)) {
        return nullptr;
    }
    // The flags turn off exceptions, so bad JSON comes back as a discarded value, and allow
    // comments in the file.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false, true);
    if (doc.is_discarded() || !doc.is_object()) {
        db.Report({json.string(), "", "expected a JSON object {\"texture\", \"sprites\"}"});
        return nullptr;
    }
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        // Unknown keys are rejected, so a misspelt one is reported instead of being silently
        // ignored.
        if (key != "texture" && key != "sprites") {
            db.Report({json.string(), "/" + key, "expected only \"texture\" and \"sprites\""});
            return nullptr;
        }
    }
    auto atlas = std::make_shared<Atlas>();
    const auto tex = doc.find("texture");
    if (tex == doc.end() || !tex->is_string()) {
        db.Report({json.string(), "/texture", "expected the atlas image's file name"});
        return nullptr;
    }
    atlas->texture = Texture::Load((json.parent_path() / tex->get<std::string>()).string());
    atlas->texture->filterMode = FilterMode::Bilinear;
    atlas->texture->wrapMode = WrapMode::Clamp;
    const auto H = static_cast<float>(atlas->texture->height());
    const auto sprites = doc.find("sprites");
    if (sprites == doc.end() || !sprites->is_object()) {
        db.Report({json.string(), "/sprites", "expected an object of named sprites"});
        return nullptr;
    }
    for (const auto& [key, value] : sprites->items()) {
        float r[4] = {};
        // Stays all zero when the entry has no border, which is optional.
        float b[4] = {};
        if (!value.is_object() || !value.contains("rect") || !ReadRect(value["rect"], 4, r)) {
            db.Report(
                {json.string(), "/sprites/" + key + "/rect", "expected [x, y, width, height]"});
            continue;
        }
        if (r[2] < 0.0f || r[3] < 0.0f) {
            db.Report({json.string(), "/sprites/" + key + "/rect",
                       "expected [x, y, width, height] with a width and height not below 0"});
            continue;
        }
        // Evaluated left to right: the minimum is taken only once all four numbers have been read.
        if (value.contains("border") &&
            (!ReadRect(value["border"], 4, b) || *std::min_element(b, b + 4) < 0.0f)) {
            db.Report({json.string(), "/sprites/" + key + "/border",
                       "expected [left, bottom, right, top], none below 0"});
            continue;
        }
        std::string unknown;
        for (const auto& [entry, v] : value.items()) {
            (void)v;
            // Keeps just the first unexpected entry, so a sprite gets one report however many it
            // has.
            if (unknown.empty() && entry != "rect" && entry != "border") {
                unknown = entry;
            }
        }
        if (!unknown.empty()) {
            db.Report({json.string(), "/sprites/" + key + "/" + unknown,
                       "expected only \"rect\" and \"border\""});
            continue;
        }
        auto s = std::make_shared<Sprite>();
        s->name = key;
        s->texture = atlas->texture;
        // The file measures y down from the image's top, the sprite up from its bottom. With an
        // image 256 high, y 16 and height 32 become 256 - 16 - 32 = 208.
        s->rect = Rect(r[0], H - r[1] - r[3], r[2], r[3]);
        s->border = Vector4(b[0], b[1], b[2], b[3]);
        atlas->sprites[key] = s;
    }
    cache[cacheKey] = atlas;
    return atlas;
}

}  // namespace

std::shared_ptr<Sprite> LoadSprite(AssetDatabase& db, const std::string& path) {
    constexpr std::string_view prefix = "Sprites/";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (path.rfind(prefix, 0) != 0) {
        db.Report({path, "", "a sprite path starts with \"Sprites/\""});
        return nullptr;
    }
    const std::string rest = path.substr(prefix.size());
    const std::size_t hash = rest.find('#');
    // "Sprites/hud#heart" gives the atlas "hud" and the sprite "heart". Without a '#', hash is
    // npos and substr takes the whole rest as the atlas name.
    const std::string atlasName = rest.substr(0, hash);
    auto atlas = LoadAtlas(db, atlasName);
    if (!atlas) {
        return nullptr;
    }
    if (hash == std::string::npos) {
        // No sprite was named, so a new sprite covering the whole atlas image is made, without a
        // border.
        return Sprite::FromTexture(atlas->texture, atlasName);
    }
    const std::string name = rest.substr(hash + 1);
    if (auto it = atlas->sprites.find(name); it != atlas->sprites.end()) {
        return it->second;
    }
    db.Report({path, "", "the atlas \"" + atlasName + "\" has no sprite \"" + name + "\""});
    return nullptr;
}

}  // namespace engine
