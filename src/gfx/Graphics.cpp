#include "gfx/Graphics.h"

#include "gfx/CDC.h"
#include "gfx/FancyHelper.h"
#include "gfx/Image.h"
#include "gfx/Region.h"
#include "platform/Font.h"
#include "platform/Region.h"

#if __has_include("gfx/Font.h")
#include "gfx/Font.h"
#define QUADRILL_HAVE_FONT 1
#endif

using lang::classNameIs;

namespace {
inline plat::Hdc handleOf(CDC* d) { return d ? d->getHandle() : nullptr; }
inline uint32_t rgbOf(const lang::Color& c) { return c.value & 0xFFFFFFu; }
}  // namespace

// ---- Graphics ----

Graphics::Graphics()
    : color(0u), dc(nullptr), savedState(0), palette(nullptr), blitDCBitmap(nullptr),
      font(nullptr), blitDC(nullptr), originX(0), originY(0) {}

Graphics::~Graphics() {
    // No SyncLock here: its addRef/release would delete us a second time.
    sync();
    if (dc) {
        plat::restoreDC(dc->getHandle(), savedState);
        dc->release();
        dc = nullptr;
    }
#ifdef QUADRILL_HAVE_FONT
    if (font) font->release();
#endif
    font = nullptr;
    if (blitDC) blitDC->release();
    blitDC = nullptr;
    if (palette) plat::deletePalette(palette);
    palette = nullptr;
    unsync();
}

bool Graphics::isInstanceOf(const char* name) {
    return classNameIs(name, "Graphics") || Object::isInstanceOf(name);
}

// ---- GraphicsW ----

GraphicsW::GraphicsW(CDC* d) { open(d, true); }

GraphicsW::GraphicsW(plat::Hwnd window) {
    CDC* d = new CDC(plat::getDC(window), window);
    open(d, true);
    d->release();   // open took its own reference
}

GraphicsW::GraphicsW(CDC* d, bool withPalette) { open(d, withPalette); }

void GraphicsW::open(CDC* d, bool withPalette) {
    dc = d;
    if (dc) dc->addRef();
    plat::Hdc h = handleOf(dc);
    savedState = plat::saveDC(h);
    if (withPalette && h) {
        palette = plat::createHalftonePalette(h);
        plat::selectPalette(h, palette, false);
        plat::realizePalette(h);
    }
}

GraphicsW::~GraphicsW() {}

bool GraphicsW::isInstanceOf(const char* name) {
    return classNameIs(name, "GraphicsW") || Graphics::isInstanceOf(name);
}

bool GraphicsW::drawImage(Image* img, int x, int y) {
    if (!img || !img->hasBitmap()) return false;
    CDC* s = getBlitDC();
    CDC* q = img->selectInto(s);
    plat::Hdc qh = handleOf(q);
    // The source may be the image's own DC, which another thread can be
    // blitting from at the same moment (the back buffer: the window's paint
    // and the render thread's copy): only read it. The palette stays on our
    // own DC; on 32-bit surfaces it changes no pixel.
    plat::bitBlt(handleOf(dc), x + originX, y + originY, img->getWidth(), img->getHeight(), qh, 0, 0);
    // Never leave the image's bitmap selected in a foreign DC.
    if (blitDCBitmap) plat::selectBitmap(handleOf(s), blitDCBitmap);
    return true;
}

void GraphicsW::clipRect(int x, int y, int w, int h) {
    x += originX;
    y += originY;
    plat::intersectClipRect(handleOf(dc), x, y, x + w, y + h);
}

void GraphicsW::excludeClipRect(int x, int y, int w, int h) {
    x += originX;
    y += originY;
    plat::excludeClipRect(handleOf(dc), x, y, x + w, y + h);
}

void GraphicsW::setClip(Region* r) {
    plat::selectClipRgn(handleOf(dc), r ? r->getHandle() : nullptr);
}

Region* GraphicsW::getClip() {
    plat::Hrgn rgn = plat::createRectRgn(0, 0, 0, 0);
    plat::Hdc h = handleOf(dc);
    if (plat::getClipRgn(h, rgn) != 1) {
        plat::Rect box;
        plat::getClipBox(h, &box);
        plat::setRectRgn(rgn, box.left, box.top, box.right, box.bottom);
    }
    return new Region(rgn);
}

Graphics* GraphicsW::create() {
    GraphicsW* g = new GraphicsW(dc);
    g->setOrigin(originX, originY);
    return g;
}

void GraphicsW::dispose() {
    lang::SyncLock lock(this);
    if (dc) {
        plat::restoreDC(dc->getHandle(), savedState);
        dc->release();
        dc = nullptr;
    }
}

void GraphicsW::fillRect(int x, int y, int w, int h) {
    x += originX;
    y += originY;
    // The alpha byte of the colour never matters: fills are opaque.
    plat::fillRect(handleOf(dc), plat::Rect{x, y, x + w, y + h}, rgbOf(color));
}

void GraphicsW::setColor(lang::Color* c) {
    if (c) color = *c;
}

void GraphicsW::drawString(lang::String* s, int x, int y) {
    if (!s || s->length() == 0) return;
    plat::Hdc h = handleOf(dc);
    plat::setTextColor(h, rgbOf(color));
    plat::setTextAlign(h, plat::TA_BASELINE | plat::TA_LEFT);
    plat::setBkMode(h, plat::TRANSPARENT);
    plat::extTextOut(h, x + originX, y + originY, 0, nullptr, s->text(), s->length());
}

void GraphicsW::setFont(Font* f) {
#ifdef QUADRILL_HAVE_FONT
    if (!f) return;
    plat::selectFont(handleOf(dc), f->getHandle());
    f->addRef();
    if (font) font->release();
    font = f;
#else
    (void)f;
#endif
}

void GraphicsW::setOrigin(int x, int y) {
    originX = x;
    originY = y;
}

CDC* GraphicsW::getBlitDC() {
    if (!blitDC) {
        plat::Hdc h = plat::createCompatibleDC(nullptr);
        // A fresh memory DC holds the stock bitmap; remember it so each blit
        // can take the image's bitmap back out.
        blitDCBitmap = plat::getCurrentBitmap(h);
        blitDC = new CDC(h, nullptr);
    }
    return blitDC;
}

FancyHelper* GraphicsW::getFancyHelper() { return nullptr; }

// ---- GraphicsI ----

GraphicsI::GraphicsI(Image* img, FancyHelper* h)
    : GraphicsW(img ? img->getDC() : nullptr, false), image(img), compositor(h) {
    if (image) image->addRef();
    if (compositor) compositor->addRef();
}

GraphicsI::~GraphicsI() {
    // Give the DC its state back while the image (and its bitmap) still live.
    sync();
    if (dc) {
        plat::restoreDC(dc->getHandle(), savedState);
        dc->release();
        dc = nullptr;
    }
    unsync();
    if (image) image->release();
    image = nullptr;
    if (compositor) compositor->release();
    compositor = nullptr;
}

bool GraphicsI::isInstanceOf(const char* name) {
    return classNameIs(name, "GraphicsI") || GraphicsW::isInstanceOf(name);
}

bool GraphicsI::drawImage(Image* img, int x, int y) {
    if (!img || !img->isCompositing()) return GraphicsW::drawImage(img, x, y);
    plat::Rect box;
    plat::getClipBox(handleOf(dc), &box);
    lang::Rectangle clip(box.left, box.top, box.width(), box.height());
    plat::gdiFlush();
    // A disposed context, or a target without pixels, draws nothing.
    if (dc && image && image->getPixels()) {
        FancyHelper* h = getFancyHelper();
        h->setSource(img);
        h->composite(image->getPixels(), image->getWidth(), image->getHeight(),
                     x + originX, y + originY, clip);
    }
    return true;
}

Graphics* GraphicsI::create() {
    GraphicsI* g = new GraphicsI(image, compositor);
    g->setOrigin(originX, originY);
    return g;
}

FancyHelper* GraphicsI::getFancyHelper() {
    if (!compositor) compositor = new FancyHelper();
    return compositor;
}
