#include "game/KeyMarkSprite.h"

#include "gfx/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

struct Rgba {
    float r, g, b, a;   // premultiplied
};

// Paints colour (straight, 0..1) with coverage a over dst.
void over(Rgba& dst, float r, float g, float b, float a) {
    if (a <= 0) return;
    float k = 1 - a;
    dst.r = r * a + dst.r * k;
    dst.g = g * a + dst.g * k;
    dst.b = b * a + dst.b * k;
    dst.a = a + dst.a * k;
}

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Signed distance from (px, py) to a rounded rectangle centred at the
// origin with half sizes hw, hh: negative inside.
float roundedBoxDistance(float px, float py, float hw, float hh, float rad) {
    float qx = std::fabs(px) - (hw - rad), qy = std::fabs(py) - (hh - rad);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rad;
}

}  // namespace

KeyMarkSprite::KeyMarkSprite(bool fill) : filled(fill), radius(-1), marked(0, 0, 0, 0) {}

bool KeyMarkSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "KeyMarkSprite") || Sprite::isInstanceOf(name);
}

Image* KeyMarkSprite::drawFrame(int w, int h, int rad, bool fill) {
    if (w <= 0 || h <= 0) return nullptr;
    int W = w + 2 * MARGIN, H = h + 2 * MARGIN;
    Image* img = new Image(W, H);
    uint32_t* px = img->getPixels();
    if (!px) return img;
    float hw = w / 2.0f, hh = h / 2.0f;
    float r = float(std::max(0, std::min(rad, std::min(w, h) / 2)));
    // The gold ring lies on the marked edge, ringed by a dark rim on both
    // sides; a soft glow of the same gold fades outward. The cursor's is
    // bolder: it sits among blocks as bright as the buttons, so its ring is
    // paler than any block and its rim inside the cell is a broad dark band
    // that reads on the yellow and the light blocks too.
    const float ringHalf = fill ? 1.6f : 1.25f, rimHalf = fill ? 2.7f : 2.4f;
    const float rimInside = fill ? 5.6f : rimHalf, rimAlpha = fill ? 0.94f : 0.85f;
    const float glowReach = fill ? 5.0f : 4.5f, glowAlpha = fill ? 0.75f : 0.6f;
    for (int y = 0; y < H; y++) {
        // Light at the top, deeper gold at the bottom, like the buttons.
        float t = clamp01(float(y - MARGIN) / float(std::max(1, h)));
        float gr = 1.0f, gg = (244 - 50 * t) / 255.0f, gb = (176 - 140 * t) / 255.0f;
        if (fill) {
            gg = (252 - 22 * t) / 255.0f;
            gb = (236 - 96 * t) / 255.0f;
        }
        for (int x = 0; x < W; x++) {
            float d = roundedBoxDistance(x + 0.5f - W / 2.0f, y + 0.5f - H / 2.0f, hw, hh, r);
            Rgba c{0, 0, 0, 0};
            if (fill && d < -rimInside) over(c, 1, 1, 1, 0.10f * clamp01(-rimInside - d));
            if (d > 0) {
                float g = clamp01(1 - d / (rimHalf + glowReach));
                over(c, 1, 210 / 255.0f, 74 / 255.0f, glowAlpha * g * g);
            }
            float rim = d < 0 ? clamp01(rimInside + 0.5f + d) : clamp01(rimHalf + 0.5f - d);
            over(c, 10 / 255.0f, 12 / 255.0f, 34 / 255.0f, rimAlpha * rim);
            over(c, gr, gg, gb, clamp01(ringHalf + 0.5f - std::fabs(d)));
            uint32_t a = uint32_t(std::lround(c.a * 255));
            uint32_t out = 0;
            if (a > 0) {
                auto ch = [&](float v) { return uint32_t(std::lround(clamp01(v / c.a) * 255)); };
                out = (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
            }
            px[size_t(y) * size_t(W) + size_t(x)] = out;
        }
    }
    img->setCompositing(true);
    return img;
}

void KeyMarkSprite::mark(const lang::Rectangle& r, int rad) {
    bool sameSize = image && r.width == marked.width && r.height == marked.height && rad == radius;
    if (!sameSize) {
        Image* img = drawFrame(r.width, r.height, rad, filled);
        setImage(img);
        if (img) img->release();
        radius = rad;
    }
    if (!sameSize || r.x != marked.x || r.y != marked.y) setLocation(r.x - MARGIN, r.y - MARGIN);
    marked = r;
}
