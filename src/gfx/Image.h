// The only bitmap type: 32-bit 0xAARRGGBB pixels, rows top first, straight
// alpha, in a DIB section that the drawing layer and the compositor share.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Gdi.h"
#include <cstdint>

class CDC;
class Graphics;

class Image : public lang::Object {
public:
    // Decodes an in-memory GIF, PNG or JPEG file (picked by signature).
    Image(const unsigned char* bytes, int length);
    // "+name": resource of type FILE in the resource library; otherwise a file.
    explicit Image(const lang::String& name);
    // Blank: every pixel 0 (transparent black).
    Image(int width, int height);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    bool isInstanceOf(const char* name) override;

    // A new GraphicsI on this image; the caller owns it.
    Graphics* getGraphics();
    // The image's own memory DC with its bitmap selected, made on first use.
    CDC* getDC();
    // The own DC if there is one, otherwise d with the bitmap selected in it.
    CDC* selectInto(CDC* d);
    // Frees the pixels; width, height and name stay.
    void flush();
    // Loads the named picture again after a flush.
    void reload();
    // Only takes effect while there are pixels.
    void setCompositing(bool on);

    bool isCompositing() const { return compositing; }
    bool hasBitmap() const { return bitmap != nullptr; }
    uint32_t* getPixels() const { return pixels; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    const lang::String& getName() const { return name; }
    plat::Hbitmap getBitmap() const { return bitmap; }

private:
    plat::Hbitmap bitmap;
    plat::Hbitmap savedBitmap;
    CDC* dc;                 // owns it
    uint32_t* pixels;
    int height;
    int width;
    bool compositing;
    lang::String name;

    void decode(const unsigned char* bytes, int length);
    void load();
};
