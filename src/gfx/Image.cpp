/*
 * Holds a picture as a DIB section, filled from encoded bytes, from a named asset or left blank,
 * and lends it to drawing code through a memory DC. Loading reads the whole asset and passes it to
 * decode, which picks a decoder by signature. Failures throw nothing to the caller: the image just
 * has no bitmap. flush drops the bitmap and DC, and reload can bring back the pixels of a named
 * image.
 */
#include "gfx/Image.h"

#include "gfx/CDC.h"
#include "gfx/Decoders.h"
#include "gfx/Graphics.h"
#include "lang/Exception.h"
#include "lang/Streams.h"

#include <climits>
#include <cstring>
#include <vector>

Image::Image(const unsigned char* bytes, int length)
    : bitmap(nullptr), savedBitmap(nullptr), dc(nullptr), pixels(nullptr), height(0), width(0),
      compositing(false) {
    decode(bytes, length);
}

Image::Image(const lang::String& n)
    : bitmap(nullptr), savedBitmap(nullptr), dc(nullptr), pixels(nullptr), height(0), width(0),
      compositing(false), name(n) {
    load();
}

Image::Image(int w, int h)
    : bitmap(nullptr), savedBitmap(nullptr), dc(nullptr), pixels(nullptr), height(0), width(0),
      compositing(false) {
    bitmap = plat::createDIBSection(w, h, &pixels);
    if (bitmap) {
        width = w;
        height = h;
    }
}

Image::~Image() { flush(); }

bool Image::isInstanceOf(const char* n) {
    return lang::classNameIs(n, "Image") || Object::isInstanceOf(n);
}

void Image::decode(const unsigned char* bytes, int length) {
    // The signature tests below read up to six bytes, so shorter input must stop here.
    if (!bytes || length < 7) return;
    plat::Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    bool transparent = false;
    if (std::memcmp(bytes, "GIF89a", 6) == 0 || std::memcmp(bytes, "GIF87a", 6) == 0)
        decodeGif(bytes, length, &bmp, &px, &transparent);
    else if (bytes[0] == 137 && bytes[1] == 80 && bytes[2] == 78 && bytes[3] == 71)
        decodePng(bytes, length, &bmp, &px, &transparent);
    else
        decodeJpeg(bytes, length, &bmp, &px, &transparent);
    // The decoders' return values are ignored: a bitmap that was handed back is kept even if
    // decoding stopped early, as with a truncated GIF.
    if (!bmp) return;
    bitmap = bmp;
    pixels = px;
    compositing = transparent && pixels;
    plat::BitmapInfo info;
    if (plat::getBitmapInfo(bitmap, &info)) {
        width = info.width;
        height = info.height;
    }
}

void Image::load() {
    if (name.length() == 0) return;
    std::vector<unsigned char> buffer(2048);
    int count = 0;
    lang::InputStream* in = nullptr;
    try {
        in = lang::openAsset(name);
        for (;;) {
            int n = in->read(buffer.data(), count, int(buffer.size()) - count);
            if (n <= 0) break;
            count += n;
            // Growing as soon as the buffer is full keeps the next read's length above zero; a
            // zero-length read would pass for the end of the data. A 5000-byte file takes the
            // buffer from 2048 to 4096 to 8192.
            if (count == int(buffer.size())) {
                // Files past 1 GiB are not pictures we can hold.
                if (buffer.size() > size_t(INT_MAX / 2)) throw new lang::Exception("Image too large");
                buffer.resize(buffer.size() * 2);
            }
        }
        in->close();
        in->release();
        in = nullptr;
    } catch (lang::Exception* e) {
        e->release();
        if (in) in->release();
        return;
    }
    decode(buffer.data(), count);
}

// The context takes its own reference to the image, so the image outlives it.
Graphics* Image::getGraphics() { return new GraphicsI(this, nullptr); }

CDC* Image::getDC() {
    if (!dc) {
        plat::Hdc h = plat::createCompatibleDC(nullptr);
        // The DC's initial bitmap is kept so that flush can put it back.
        savedBitmap = plat::selectBitmap(h, bitmap);
        dc = new CDC(h, nullptr);
    }
    return dc;
}

// A bitmap can be selected into only one DC at a time, hence the own DC wins. When d comes back
// instead, the caller must select its former bitmap again after use.
CDC* Image::selectInto(CDC* d) {
    if (dc) return dc;
    if (d) plat::selectBitmap(d->getHandle(), bitmap);
    return d;
}

void Image::flush() {
    compositing = false;
    if (dc) {
        // GDI does not delete a bitmap that is still selected in a DC, so it is swapped out before
        // the deletion below.
        if (savedBitmap) plat::selectBitmap(dc->getHandle(), savedBitmap);
        dc->release();
        dc = nullptr;
    }
    savedBitmap = nullptr;
    if (bitmap) plat::deleteBitmap(bitmap);
    bitmap = nullptr;
    // The pixels belong to the DIB section and went with it; only the pointer needs clearing.
    pixels = nullptr;
}

void Image::reload() {
    // Images built from bytes or a size have no name, so they stay empty after a flush.
    if (bitmap || name.length() == 0) return;
    load();
}

void Image::setCompositing(bool on) {
    if (pixels) compositing = on;
}
