// The compositor: draws a source image into destination pixels with
// per-pixel alpha, global opacity, per-channel tint and a drop shadow, at
// five bits per channel through a 32 x 32 x 32 blend table.
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"
#include <cstdint>

class Image;

// blendTable[level][dst][src] = ((31 - level) * dst + level * src) / 31.
extern int blendTable[32][32][32];
// Builds the table once per process; safe from any thread.
void ensureBlendTable();

class FancyHelper : public lang::Object {
public:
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

    void drawShadow(uint32_t* dst, int dstWidth, int dstHeight, int x, int y,
                    const lang::Rectangle& clip);
};
