// The UI sprite atlas: HUD and menu icons drawn from simple vector shapes (distance fields,
// anti-aliased over one pixel), white on transparent so widgets tint them, plus rounded
// button and bar backgrounds with nine-slice borders. Writes sprites/icons.png and
// sprites/icons.json (named rectangles from the image's top-left, see engine/widgets/Sprite.h).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Generators.h"
#include "engine/render/Texture.h"

namespace assetgen {

namespace {

// Side of an icon's square cell in pixels. Shapes are drawn in coordinates from -32 to 32, so
// anything reaching further is cut at the cell's edge.
constexpr int kCell = 64;
// Fixes the atlas width at 512 pixels; more icons add rows. Inserting an entry moves those after
// it, which the rectangles in the JSON follow.
constexpr int kColumns = 8;
constexpr float kPi = 3.14159265f;

// A sample position or a polygon vertex.
struct P {
    float x;
    float y;
};

// Signed distances (negative inside), in cell pixels with y up and the cell's centre at 0.
float Circle(P p, float cx, float cy, float r) {
    return std::hypot(p.x - cx, p.y - cy) - r;
}
// hw and hh are half sizes that already include the rounding: the box is shrunk by round and grown
// back by it. round must therefore not exceed either half size.
float Box(P p, float cx, float cy, float hw, float hh, float round = 0.0f) {
    const float dx = std::fabs(p.x - cx) - hw + round;
    const float dy = std::fabs(p.y - cy) - hh + round;
    const float ox = std::max(dx, 0.0f);
    const float oy = std::max(dy, 0.0f);
    // Outside, the first term is the distance to the shrunken box; inside, it is zero and the
    // nearer side counts. At the centre of a box with half sizes 8 and 24 and round 2 this gives
    // -6 - 2 = -8.
    return std::hypot(ox, oy) + std::min(std::max(dx, dy), 0.0f) - round;
}
// A line of half-width r with round ends. The end points must differ, since the squared length is
// a divisor.
float Segment(P p, float ax, float ay, float bx, float by, float r) {
    const float px = p.x - ax;
    const float py = p.y - ay;
    const float dx = bx - ax;
    const float dy = by - ay;
    // Position of the nearest point along the line, 0 at a and 1 at b. The clamp is what ends the
    // stroke at its end points.
    const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h) - r;
}
// Convex polygon, counter-clockwise points.
float Polygon(P p, const std::vector<P>& v) {
    // The result is the largest distance over all edges, so the start value must lie below any
    // real one. A point is inside only when it is behind every edge, which is why the outline must
    // be convex.
    float d = -1e9f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const P a = v[i];
        // The modulo closes the outline from the last point to the first. Neighbouring points must
        // differ, because the edge length is a divisor below.
        const P b = v[(i + 1) % v.size()];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float len = std::hypot(ex, ey);
        // Outward normal of a counter-clockwise edge.
        d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
    }
    return d;
}
// Joins two shapes: a point is inside if it is inside either.
float Union(float a, float b) {
    return std::min(a, b);
}
// Removes b from a. Order matters when building an icon: a part added after a cut can fill the
// hole again.
float Cut(float a, float b) {
    return std::max(a, -b);
}
// Keeps a band centred on the outline, half of width to each side. A circle of radius 26 with
// width 5 covers radii 23.5 to 28.5.
float Ring(float d, float width) {
    return std::fabs(d) - width * 0.5f;
}

using Shape = std::function<float(P)>;

// One icon of the atlas. The name becomes its key in the JSON, so it must be unique; a repeated
// name would replace the earlier entry there.
struct Entry {
    std::string name;
    Shape shape;
    int w = 1;  // cells
    int h = 1;
    int border = 0;  // nine-slice border, pixels
};

// The position in this list decides the cell an icon is drawn into.
std::vector<Entry> Icons() {
    std::vector<Entry> e;
    e.push_back({"circle", [](P p) { return Circle(p, 0, 0, 28); }});
    e.push_back({"ring", [](P p) { return Ring(Circle(p, 0, 0, 26), 5); }});
    // A damage flash: ragged spatter round a clear middle, so a hit marks the screen without
    // hiding what lies under it.
    e.push_back({"splash", [](P p) {
                     struct Drop {
                         float angle, distance, radius;
                     };
                     // Distance minus radius is at least 15 for every drop, which keeps the middle
                     // open, and their sum is at most 31, which keeps the drops inside the cell.
                     static constexpr Drop kDrops[] = {
                         {0.2f, 22, 6}, {0.9f, 25, 4},  {1.5f, 20, 5},  {2.3f, 24, 7},
                         {2.9f, 26, 3}, {3.6f, 21, 5},  {4.2f, 25, 6},  {4.9f, 23, 4},
                         {5.6f, 22, 5}, {0.55f, 28, 2}, {3.25f, 28, 2}, {5.25f, 28, 2}};
                     float d = 1e9f;
                     for (const Drop& k : kDrops) {
                         d = Union(d, Circle(p, k.distance * std::cos(k.angle),
                                             k.distance * std::sin(k.angle), k.radius));
                     }
                     return d;
                 }});
    e.push_back({"heart", [](P p) {
                     return Union(Union(Circle(p, -12, 8, 14), Circle(p, 12, 8, 14)),
                                  Polygon(p, {{-25, 2}, {0, -26}, {25, 2}, {0, 14}}));
                 }});
    // The rim covers radii 24 to 28 and the inner band 18 to 22, leaving a clear gap of 2 pixels
    // between them.
    e.push_back({"coin", [](P p) {
                     const float rim = Ring(Circle(p, 0, 0, 26), 4);
                     const float mark = Box(p, 0, 0, 4, 14, 2);
                     return Union(Union(rim, mark), Cut(Circle(p, 0, 0, 22), Circle(p, 0, 0, 18)));
                 }});
    e.push_back({"shield", [](P p) {
                     const float top = Box(p, 0, 10, 22, 16, 4);
                     const float tip = Polygon(p, {{-22, 0}, {0, -28}, {22, 0}, {0, 10}});
                     return Cut(Union(top, tip), Box(p, 0, 6, 3, 14));
                 }});
    e.push_back({"wrench", [](P p) {
                     const float handle = Segment(p, -16, -16, 10, 10, 5.5f);
                     const float head = Circle(p, 14, 14, 12);
                     // The sample is taken relative to (20, 20) and turned by 45 degrees (0.7071
                     // is the square root of one half), so the notch lies square to the diagonal
                     // handle.
                     const float jaw =
                         Box(P{(p.x - 20 + p.y - 20) * 0.7071f, (p.y - 20 - (p.x - 20)) * 0.7071f},
                             0, 0, 6, 10);
                     return Cut(Union(handle, head), jaw);
                 }});
    e.push_back(
        {"medic", [](P p) { return Union(Box(p, 0, 0, 8, 24, 2), Box(p, 0, 0, 24, 8, 2)); }});
    e.push_back({"bullet", [](P p) {
                     const float body = Box(p, 0, -8, 8, 18, 1);
                     const float nose = Circle(p, 0, 8, 8);
                     const float tip = Polygon(p, {{-8, 8}, {8, 8}, {0, 26}});
                     return Union(Union(body, nose), tip);
                 }});
    e.push_back({"rocket", [](P p) {
                     const float body = Box(p, 0, -2, 7, 18, 3);
                     const float nose = Polygon(p, {{-7, 14}, {7, 14}, {0, 28}});
                     const float fins = Polygon(p, {{-16, -24}, {16, -24}, {7, -8}, {-7, -8}});
                     return Union(Union(body, nose), fins);
                 }});
    e.push_back({"pin", [](P p) {
                     const float head = Circle(p, 0, 8, 18);
                     const float tip = Polygon(p, {{-15, -2}, {0, -28}, {15, -2}});
                     return Cut(Union(head, tip), Circle(p, 0, 8, 7));
                 }});
    e.push_back({"gear", [](P p) {
                     const float a = std::atan2(p.y, p.x);
                     const float r = std::hypot(p.x, p.y);
                     // Eight teeth, one per period of the cosine, between radii 21 and 27. The
                     // value jumps at the tooth sides, so only the four samples per pixel soften
                     // those edges.
                     const float teeth = std::cos(a * 8) > 0.2f ? 27.0f : 21.0f;
                     return Cut(r - teeth, Circle(p, 0, 0, 9));
                 }});
    e.push_back({"crosshair", [](P p) {
                     float d = Ring(Circle(p, 0, 0, 18), 3);
                     d = Union(d, Box(p, 0, 20, 1.5f, 9));
                     d = Union(d, Box(p, 0, -20, 1.5f, 9));
                     d = Union(d, Box(p, 20, 0, 9, 1.5f));
                     d = Union(d, Box(p, -20, 0, 9, 1.5f));
                     return Union(d, Circle(p, 0, 0, 2.5f));
                 }});
    // Makes an arrow turned by angle, counter-clockwise. The sample is rotated the opposite way
    // and tested against the upward arrow: for -kPi / 2 the point (26, 0) maps to (0, 26), the
    // tip.
    auto arrow = [](float angle) {
        return [angle](P p) {
            const float c = std::cos(-angle);
            const float s = std::sin(-angle);
            const P q{p.x * c - p.y * s, p.x * s + p.y * c};
            return Union(Polygon(q, {{-22, 4}, {22, 4}, {0, 26}}), Box(q, 0, -10, 8, 15));
        };
    };
    e.push_back({"arrow_up", arrow(0)});
    e.push_back({"arrow_right", arrow(-kPi / 2)});
    e.push_back({"arrow_down", arrow(kPi)});
    e.push_back({"arrow_left", arrow(kPi / 2)});
    // Kept in a variable because two entries use it, "helicopter" and "heli"; an edit here changes
    // both.
    const Shape helicopter = [](P p) {
        // Scaling x by 0.8 stretches the circle sideways into an ellipse centred at x = 5, about
        // 16 wide and 13 high to each side.
        float d = Circle(P{p.x * 0.8f, p.y}, 4, -4, 13);   // cabin
        d = Union(d, Segment(p, -4, -2, -28, 2, 3.5f));    // tail boom
        d = Union(d, Box(p, -27, 6, 2.5f, 7, 1));          // tail fin
        d = Union(d, Box(p, 4, 13, 2, 4));                 // mast
        d = Union(d, Box(p, 4, 17, 27, 1.8f, 1.5f));       // rotor
        d = Union(d, Box(p, 4, -21, 16, 1.6f, 1.5f));      // skid
        d = Union(d, Segment(p, -4, -20, -2, -14, 1.6f));  // struts
        d = Union(d, Segment(p, 12, -20, 10, -14, 1.6f));
        // The window is cut last, so that none of the joined parts can cover it.
        return Cut(d, Box(p, 12, -2, 4, 5, 2));  // window
    };
    e.push_back({"helicopter", helicopter});
    e.push_back({"check", [](P p) {
                     return Union(Segment(p, -20, 0, -6, -14, 5), Segment(p, -6, -14, 22, 16, 5));
                 }});
    e.push_back({"close", [](P p) {
                     return Union(Segment(p, -18, -18, 18, 18, 5), Segment(p, -18, 18, 18, -18, 5));
                 }});
    e.push_back({"star", [](P p) {
                     const float a = std::atan2(p.y, p.x) + kPi / 2;
                     const float r = std::hypot(p.x, p.y);
                     // Position within one of five equal sectors, from 0 to 1. Adding 100 * kPi
                     // makes the angle positive for fmod and is a whole number of sectors, so it
                     // shifts nothing.
                     const float k = std::fmod(a + 100 * kPi, 2 * kPi / 5) / (2 * kPi / 5);
                     // The radius is 28 at the sector borders and 12 in the middle, with a linear
                     // change between them.
                     const float edge = 12 + 16 * std::fabs(k - 0.5f) * 2;
                     return r - edge;
                 }});
    e.push_back(
        {"pause", [](P p) { return Union(Box(p, -10, 0, 6, 22, 2), Box(p, 10, 0, 6, 22, 2)); }});
    e.push_back({"play", [](P p) { return Polygon(p, {{-16, -24}, {24, 0}, {-16, 24}}); }});
    e.push_back({"dot", [](P p) { return Circle(p, 0, 0, 10); }});
    // The gun's crosshair: four arms around an open centre, so the target stays visible.
    e.push_back({"aim_plus", [](P p) {
                     // Each arm runs from 6 to 28 pixels from the centre.
                     float d = Box(p, 0, 17, 2.5f, 11);
                     d = Union(d, Box(p, 0, -17, 2.5f, 11));
                     d = Union(d, Box(p, 17, 0, 11, 2.5f));
                     return Union(d, Box(p, -17, 0, 11, 2.5f));
                 }});
    // The rockets' crosshair: corner brackets of a square around a small cross.
    e.push_back({"aim_rect", [](P p) {
                     // This cut opens the left and right sides and the next one the top and
                     // bottom, leaving the corners. The cutters reach 30, just past the line's
                     // outer edge at 29.5. The cross is added afterwards, or the cuts would remove
                     // it.
                     float d = Cut(Ring(Box(p, 0, 0, 28, 28), 3), Box(p, 0, 0, 30, 14));
                     d = Cut(d, Box(p, 0, 0, 14, 30));
                     d = Union(d, Box(p, 0, 0, 1.8f, 9));
                     return Union(d, Box(p, 0, 0, 9, 1.8f));
                 }});
    // Backgrounds: white rounded shapes sliced by their borders.
    e.push_back({"button", [](P p) { return Box(p, 0, 0, 31, 31, 12); }, 1, 1, 16});
    // A nine-slice border has to contain the whole rounded corner, since the middle parts get
    // stretched. Here the outer corner ends 14 pixels from the cell's edge, within the border of
    // 16; the bar's ends exactly at its 15.
    e.push_back(
        {"button_outline", [](P p) { return Ring(Box(p, 0, 0, 29, 29, 11), 3); }, 1, 1, 16});
    e.push_back({"panel", [](P p) { return Box(p, 0, 0, 31, 31, 6); }, 1, 1, 10});
    e.push_back({"bar", [](P p) { return Box(p, 0, 0, 31, 31, 14); }, 1, 1, 15});
    e.push_back({"white", [](P p) { return Box(p, 0, 0, 32, 32); }, 1, 1, 0});
    // A stopwatch face: rim, crown, and the hands at ten past twelve.
    e.push_back({"clock", [](P p) {
                     // The rim's centre is lowered to y = -3 to make room for the crown, and both
                     // hands start from that same point.
                     const float rim = Ring(Circle(p, 0, -3, 23), 5);
                     const float crown = Box(p, 0, 25, 5, 4, 1);
                     const float minute = Segment(p, 0, -3, 0, 12, 2.5f);
                     const float hour = Segment(p, 0, -3, 9, 2, 2.5f);
                     return Union(Union(rim, crown), Union(minute, hour));
                 }});
    // The object list's kinds, named as the lower-case object types the HUD looks them up by.
    e.push_back({"heli", helicopter});
    e.push_back({"antiaircraft", [](P p) {
                     float d = Polygon(p, {{-22, -24}, {22, -24}, {13, -10}, {-13, -10}});  // base
                     d = Union(d, Circle(p, 0, -8, 10));              // turret
                     d = Union(d, Segment(p, -4, -6, 14, 22, 2.5f));  // barrels
                     return Union(d, Segment(p, 4, -8, 22, 16, 2.5f));
                 }});
    // Shared by "vehicle" and "tank", which get a cell each with the same picture.
    const Shape tank = [](P p) {
        float d = Box(p, 0, -8, 25, 8, 4);            // hull
        d = Union(d, Box(p, -3, 5, 12, 6, 3));        // turret
        d = Union(d, Segment(p, 6, 6, 28, 8, 2.5f));  // gun
        return Cut(d, Box(p, 0, -13, 20, 1.5f));      // track line
    };
    e.push_back({"vehicle", tank});
    e.push_back({"tank", tank});
    e.push_back({"robot", [](P p) {
                     float d = Box(p, 0, 2, 13, 13, 3);       // body
                     d = Union(d, Box(p, 0, 22, 8, 6, 2));    // head
                     d = Union(d, Box(p, -8, -19, 4, 8, 1));  // legs
                     d = Union(d, Box(p, 8, -19, 4, 8, 1));
                     // The eyes are joined first and cut in one go, after the head has been added.
                     return Cut(d, Union(Circle(p, -3, 22, 2), Circle(p, 3, 22, 2)));  // eyes
                 }});
    e.push_back({"ship", [](P p) {
                     float d = Polygon(p, {{-22, -18}, {20, -18}, {28, -6}, {-28, -6}});  // hull
                     d = Union(d, Box(p, -4, 2, 11, 8, 1));                               // cabin
                     return Union(d, Box(p, -4, 18, 1.5f, 9));                            // mast
                 }});
    e.push_back({"build", [](P p) {
                     // The roof's base at 4 overlaps the walls' top at 5, so no gap shows between
                     // them. The door reaches down to -25, the same as the walls, and so stands
                     // open at the bottom.
                     float d = Polygon(p, {{-26, 4}, {26, 4}, {0, 26}});  // roof
                     d = Union(d, Box(p, 0, -10, 19, 15));                // walls
                     return Cut(d, Box(p, 0, -16, 5, 9));                 // door
                 }});
    e.push_back({"tower", [](P p) {
                     float d = Box(p, 0, 20, 14, 6, 1);                  // cabin
                     d = Union(d, Segment(p, -10, 14, -16, -26, 2.5f));  // legs
                     d = Union(d, Segment(p, 10, 14, 16, -26, 2.5f));
                     return Union(d, Segment(p, -13, -6, 13, -6, 2));  // brace
                 }});
    e.push_back({"target", [](P p) {
                     // Bands at radii 22 to 26 and 12 to 16, with a solid dot of radius 5 inside.
                     const float rings =
                         Union(Ring(Circle(p, 0, 0, 24), 4), Ring(Circle(p, 0, 0, 14), 4));
                     return Union(rings, Circle(p, 0, 0, 5));
                 }});
    e.push_back({"block", [](P p) {
                     const float crate = Box(p, 0, 0, 22, 22, 3);
                     const float slats = Union(Box(p, 0, 8, 18, 1.5f), Box(p, 0, -8, 18, 1.5f));
                     return Cut(crate, slats);
                 }});
    return e;
}

}  // namespace

// Draws each icon into its cell, records its rectangle, then writes the image and after it the
// JSON. If the image fails, it returns before the JSON is touched.
bool GenerateSprites(const std::filesystem::path& outRoot, std::string& error) {
    const std::filesystem::path outDir = outRoot / "sprites";
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    const std::vector<Entry> icons = Icons();
    // Rounds up, so a partly filled last row still gets its space: 42 icons need 6 rows, an atlas
    // of 512 by 384.
    const int rows = (static_cast<int>(icons.size()) + kColumns - 1) / kColumns;
    const int W = kColumns * kCell;
    const int H = rows * kCell;
    // Pixel rows from the top here; the PNG is written top row first.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4, 0);
    nlohmann::json sprites = nlohmann::json::object();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const Entry& e = icons[i];
        // Evaluated left to right: column times cell size, and below it row times cell size. Icon
        // 10 lands in column 2 of row 1, at (128, 64).
        const int cx = static_cast<int>(i) % kColumns * kCell;
        const int cy = static_cast<int>(i) / kColumns * kCell;
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                // Four samples per pixel, then one pixel of smoothing on the edge.
                float cover = 0.0f;
                // Samples sit at 0.25 and 0.75 in both directions: s % 2 picks the column and s /
                // 2 the row.
                for (int s = 0; s < 4; ++s) {
                    const float sx =
                        static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2);
                    const int row = s / 2;
                    const float sy = static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(row);
                    // Moves the origin to the cell's centre and turns y upwards, as the shapes
                    // expect. The first sample of a cell becomes (-31.75, 31.75).
                    const P p{sx - kCell * 0.5f, kCell * 0.5f - sy};
                    // Coverage is 0.5 on the outline, 1 from half a pixel inside and 0 from half a
                    // pixel outside.
                    cover += std::clamp(0.5f - e.shape(p), 0.0f, 1.0f);
                }
                // cover is a sum of four values up to 1, hence the quarter. A sum of 2 gives
                // 127.5, which rounds to 128.
                const auto a = static_cast<std::uint8_t>(std::lround(cover * 0.25f * 255.0f));
                const std::size_t o = (static_cast<std::size_t>(cy + y) * W + cx + x) * 4;
                // The colour is white even where alpha is zero, so that filtering at an icon's
                // edge does not mix in black.
                px[o] = px[o + 1] = px[o + 2] = 255;
                px[o + 3] = a;
            }
        }
        nlohmann::json s;
        // Measured from the image's top-left, matching px before the flip below.
        s["rect"] = {cx, cy, kCell, kCell};
        // The key is left out for plain icons.
        if (e.border > 0) {
            s["border"] = {e.border, e.border, e.border, e.border};
        }
        sprites[e.name] = s;
    }
    // Texture keeps rows bottom first: flip while copying.
    std::vector<std::uint8_t> bottomFirst(px.size());
    // Row y goes to H - 1 - y, so the top row becomes the last one.
    for (int y = 0; y < H; ++y) {
        std::copy_n(&px[static_cast<std::size_t>(y) * W * 4], W * 4,
                    &bottomFirst[static_cast<std::size_t>(H - 1 - y) * W * 4]);
    }
    auto tex = engine::Texture::FromPixels(W, H, std::move(bottomFirst));
    if (!tex->SavePng((outDir / "icons.png").string())) {
        error = "cannot write icons.png";
        return false;
    }
    nlohmann::json doc;
    doc["texture"] = "icons.png";
    doc["sprites"] = sprites;
    std::ofstream out(outDir / "icons.json");
    out << doc.dump(2) << "\n";
    // One test covers opening and writing, since output to a stream that failed to open leaves it
    // in a failed state.
    if (!out) {
        error = "cannot write icons.json";
        return false;
    }
    return true;
}

}  // namespace assetgen
