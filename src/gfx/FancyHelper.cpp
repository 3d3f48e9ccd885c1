#include "gfx/FancyHelper.h"

#include "gfx/Image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

int blendTable[32][32][32];

namespace {
std::mutex tableLock;
std::atomic<bool> tableReady{false};

inline uint32_t blendAt(int level, uint32_t d, uint32_t s) {
    const int (*t)[32] = blendTable[level];
    uint32_t r = uint32_t(t[(d >> 19) & 31][(s >> 19) & 31]);
    uint32_t g = uint32_t(t[(d >> 11) & 31][(s >> 11) & 31]);
    uint32_t b = uint32_t(t[(d >> 3) & 31][(s >> 3) & 31]);
    return 0xFF000000u | (r << 19) | (g << 11) | (b << 3);
}

inline uint32_t scaleChannel(uint32_t c5, int scale) {
    int v = (int(c5) * scale) >> 7;
    return uint32_t(v < 0 ? 0 : v > 31 ? 31 : v);
}

// Works on a pixel whose channels are already five-bit values in the top
// bits of each byte (a blended pixel) or a raw source pixel: either way
// only the top five bits of each channel count.
inline uint32_t tint(uint32_t p, int rs, int gs, int bs) {
    uint32_t r = scaleChannel((p >> 19) & 31, rs);
    uint32_t g = scaleChannel((p >> 11) & 31, gs);
    uint32_t b = scaleChannel((p >> 3) & 31, bs);
    return 0xFF000000u | (r << 19) | (g << 11) | (b << 3);
}

struct Span { int x0, x1, y0, y1; };

// The destination rows and columns the source covers inside the clip.
bool clipSpan(int x, int y, int sw, int sh, int dw, int dh, const lang::Rectangle& clip, Span& s) {
    long long minX = std::max(clip.x, 0), minY = std::max(clip.y, 0);
    long long maxX = std::min<long long>((long long)clip.x + clip.width, dw);
    long long maxY = std::min<long long>((long long)clip.y + clip.height, dh);
    long long x0 = std::max<long long>(x, minX), x1 = std::min<long long>((long long)x + sw, maxX);
    long long y0 = std::max<long long>(y, minY), y1 = std::min<long long>((long long)y + sh, maxY);
    if (x0 >= x1 || y0 >= y1) return false;
    s = Span{int(x0), int(x1), int(y0), int(y1)};
    return true;
}
}  // namespace

void ensureBlendTable() {
    if (tableReady.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(tableLock);
    if (tableReady.load(std::memory_order_relaxed)) return;
    for (int level = 0; level < 32; level++)
        for (int d = 0; d < 32; d++)
            for (int s = 0; s < 32; s++)
                blendTable[level][d][s] = ((31 - level) * d + level * s) / 31;
    tableReady.store(true, std::memory_order_release);
}

FancyHelper::FancyHelper()
    : redScale(128), greenScale(128), blueScale(128), alphaScale(128), useAlpha(true),
      shadow(false), shadowDx(0), shadowDy(0), srcPixels(nullptr), srcWidth(0), srcHeight(0) {}

bool FancyHelper::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "FancyHelper") || Object::isInstanceOf(name);
}

void FancyHelper::setScales(int alpha, int red, int green, int blue) {
    ensureBlendTable();
    alphaScale = alpha;
    redScale = red;
    greenScale = green;
    blueScale = blue;
}

void FancyHelper::copySettings(FancyHelper* o) {
    if (!o) return;
    alphaScale = o->alphaScale;
    redScale = o->redScale;
    greenScale = o->greenScale;
    blueScale = o->blueScale;
    shadow = o->shadow;
    shadowDx = o->shadowDx;
    shadowDy = o->shadowDy;
}

void FancyHelper::resetSettings() {
    alphaScale = redScale = greenScale = blueScale = 128;
    shadow = false;
    shadowDx = shadowDy = 0;
}

void FancyHelper::setSource(Image* img) {
    ensureBlendTable();
    if (img && img->getPixels()) setSource(img->getPixels(), img->getWidth(), img->getHeight());
    else setSource(nullptr, 0, 0);
}

void FancyHelper::setSource(const uint32_t* px, int w, int h) {
    ensureBlendTable();
    srcPixels = px;
    srcWidth = px ? w : 0;
    srcHeight = px ? h : 0;
}

void FancyHelper::composite(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                            const lang::Rectangle& clip) {
    if (alphaScale == 0 || !dst || !srcPixels) return;
    if (shadow) drawShadow(dst, dstWidth, dstHeight, x + shadowDx, y + shadowDy, clip);
    Span s;
    if (!clipSpan(x, y, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) return;
    const int n = s.x1 - s.x0;
    const bool tinted = redScale != 128 || greenScale != 128 || blueScale != 128;

    if (!useAlpha && !tinted && alphaScale == 128) {
        for (int py = s.y0; py < s.y1; py++)
            std::memcpy(dst + (long long)py * dstWidth + s.x0,
                        srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x), size_t(n) * 4);
        return;
    }

    const int as = alphaScale, rs = redScale, gs = greenScale, bs = blueScale;
    for (int py = s.y0; py < s.y1; py++) {
        uint32_t* d = dst + (long long)py * dstWidth + s.x0;
        const uint32_t* p = srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x);
        if (!tinted && as == 128) {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int a = int(S >> 27);
                if (a == 31) d[i] = S;
                else if (a != 0) d[i] = blendAt(a, d[i], S);
            }
        } else if (!tinted) {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int l = (int(S >> 27) * as) >> 7;
                if (l >= 31) d[i] = S;
                else if (l > 0) d[i] = blendAt(l, d[i], S);
            }
        } else {
            for (int i = 0; i < n; i++) {
                uint32_t S = p[i];
                int l = (int(S >> 27) * as) >> 7;
                if (l >= 31) d[i] = tint(S, rs, gs, bs);
                else if (l > 0) d[i] = tint(blendAt(l, d[i], S), rs, gs, bs);
            }
        }
    }
}

void FancyHelper::drawShadow(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                             const lang::Rectangle& clip) {
    Span s;
    if (!clipSpan(x, y, srcWidth, srcHeight, dstWidth, dstHeight, clip, s)) return;
    const int n = s.x1 - s.x0;
    for (int py = s.y0; py < s.y1; py++) {
        uint32_t* d = dst + (long long)py * dstWidth + s.x0;
        const uint32_t* p = srcPixels + (long long)(py - y) * srcWidth + (s.x0 - x);
        for (int i = 0; i < n; i++) {
            int l = (int(p[i] >> 27) * alphaScale) >> 8;
            if (l <= 0) continue;
            if (l > 31) l = 31;   // opacity above 256 would index past the table
            d[i] = blendAt(l, d[i], 0);
        }
    }
}
