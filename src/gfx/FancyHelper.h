// The compositor: draws a source image into destination pixels with
// per-pixel alpha, global opacity, per-channel tint and a drop shadow, at
// five bits per channel. The rules are those of a 32 x 32 x 32 blend table;
// the fast paths reproduce the table's integer division with vector
// arithmetic, and the table version stays as the reference they match.
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"
#include <cstdint>

class Image;

// blendTable[level][dst][src] = ((31 - level) * dst + level * src) / 31.
extern int blendTable[32][32][32];
// Builds the table once per process; safe from any thread.
void ensureBlendTable();

// How composite() does its work. Auto takes the fastest the processor
// runs (AVX2, else SSSE3, else SSE2 on x86-64, else Portable); the others
// exist so that tests and benchmarks can hold each path against the
// reference.
enum class CompositePath { Auto, Reference, Portable, Sse2, Avx2, Ssse3 };

class FancyHelper : public lang::Object {
public:
    // Whether this processor (and this build) can run the path.
    static bool canUse(CompositePath p);
    // Makes every composite use p (Auto: back to the automatic choice).
    // False, and nothing changes, when the processor cannot run it.
    static bool forcePath(CompositePath p);
    // The path composite() takes now (never Auto).
    static CompositePath currentPath();
    static const char* pathName(CompositePath p);

    FancyHelper();
    bool isInstanceOf(const char* name) override;

    // Scales are in 1/128: 128 leaves a channel (or the opacity) unchanged.
    void setScales(int alpha, int red, int green, int blue);
    // Scales and shadow; not useAlpha nor the source.
    void copySettings(FancyHelper* o);
    void resetSettings();
    void setSource(Image* img);
    // The pixels must outlive the composite calls.
    void setSource(const uint32_t* pixels, int width, int height);
    // Draws the source with its top-left at (x, y) into dst, limited to clip.
    void composite(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                   const lang::Rectangle& clip);
    void composite(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                   lang::Rectangle* clip) { composite(dst, dstWidth, dstHeight, x, y, *clip); }
    // The same drawing, pixel by pixel through blendTable.
    void compositeReference(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                            const lang::Rectangle& clip);

    void setShadow(int dx, int dy, bool on) { shadowDx = dx; shadowDy = dy; shadow = on; }
    void setUseAlpha(bool on) { useAlpha = on; }
    int getAlphaScale() const { return alphaScale; }
    int getRedScale() const { return redScale; }
    int getGreenScale() const { return greenScale; }
    int getBlueScale() const { return blueScale; }
    bool getUseAlpha() const { return useAlpha; }
    bool hasShadow() const { return shadow; }
    int getShadowDx() const { return shadowDx; }
    int getShadowDy() const { return shadowDy; }

private:
    int redScale, greenScale, blueScale;
    int alphaScale;
    bool useAlpha;
    bool shadow;
    int shadowDx, shadowDy;
    const uint32_t* srcPixels;
    int srcWidth, srcHeight;

    void drawShadowReference(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                             const lang::Rectangle& clip);
};
