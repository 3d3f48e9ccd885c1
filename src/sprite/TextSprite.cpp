/*
 * Draws one line of text by one of two routes, picked in paint by whether an image exists. setText
 * measures the text and calls renderGlyphs, which builds the image unless smoothing, an outline or
 * empty text rules it out; without an image, paint draws strings. x is an anchor whose meaning
 * depends on alignment, so painting and bounds both go through alignedX.
 */
#include "sprite/TextSprite.h"

#include "gfx/CDC.h"
#include "gfx/Font.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "platform/Font.h"
#include <vector>

using lang::Rectangle;
using lang::SyncLock;

// Null colours fall back to white text on black. The desktop's smoothing setting is sampled once,
// here.
TextSprite::TextSprite(Font* f, lang::Color* tc, lang::Color* oc, bool out, bool box)
    : alignment(LEFT), font(f), metrics(nullptr), textColor(tc ? *tc : lang::white),
      outlineColor(oc ? *oc : lang::black), outlined(out), boxed(box),
      systemSmoothing(plat::getFontSmoothing()) {
    font->addRef();
    metrics = font->getFontMetrics();
}

TextSprite::~TextSprite() {
    metrics->release();
    font->release();
}

bool TextSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "TextSprite") || Sprite::isInstanceOf(name);
}

void TextSprite::setText(const char* chars) {
    lang::String s(chars ? chars : "");
    setText(&s);
}

void TextSprite::setText(lang::String* s) {
    // Marked before the size changes, so the old text's area is repainted too.
    markDirty();
    if (s)
        text = *s;
    else
        text = "";
    width = metrics->stringWidth(&text) + 4;
    height = metrics->getHeight() + 2;
    renderGlyphs();
    markDirty();
}

int TextSprite::alignedX() {
    int ax = x;
    if (alignment == CENTER)
        ax -= width / 2;
    else if (alignment == RIGHT)
        ax -= width;
    return ax;
}

Rectangle* TextSprite::getBounds() {
    SyncLock s(&dirtyArea);
    if (text.length() > 0)
        bounds = Rectangle(alignedX(), y - height + 2, width, height);
    else
        bounds = Rectangle(x, y, 0, 0);
    return &bounds;
}

void TextSprite::flushImage() {
    if (image) image->release();
    image = nullptr;
}

void TextSprite::reloadImage() {
    if (!image) renderGlyphs();
}

void TextSprite::renderGlyphs() {
    if (systemSmoothing || outlined || text.length() == 0) return;
    const int w = width, h = height;
    Image* target = image;
    bool made = false;
    // An image of the right size is redrawn in place; otherwise a new one is made and swapped in
    // at the end.
    if (!target || target->getWidth() != w || target->getHeight() != h || !target->getPixels()) {
        target = new Image(w, h);
        target->setCompositing(true);
        made = true;
        if (!target->getPixels()) {
            target->release();
            return;
        }
    }
    uint32_t* px = target->getPixels();
    const uint32_t fill = textColor.value & 0x00FFFFFFu;
    // Starts as the text colour with alpha 0, so glyphs only have to add alpha bits.
    for (int i = 0; i < w * h; i++) px[i] = fill;

    CMainDC* dc = new CMainDC();
    plat::Hdc hdc = dc->getHandle();
    if (font->getHandle()) plat::selectFont(hdc, font->getHandle());
    std::vector<uint8_t> buffer(900);
    const int ascent = metrics->getAscent();
    int penX = 0;
    bool failed = false;
    for (int i = 0; i < text.length(); i++) {
        unsigned ch = static_cast<unsigned char>(text[i]);
        plat::GlyphMetrics gm;
        // A call without a buffer returns the bytes needed.
        uint32_t need = plat::getGlyphOutline(hdc, ch, plat::GGO_GRAY8_BITMAP, &gm, 0, nullptr);
        if (need == plat::GDI_ERROR) {
            failed = true;
            break;
        }
        if (need == 0) {   // blank glyph: only the pen moves
            penX += gm.cellIncX;
            continue;
        }
        if (need > buffer.size()) buffer.resize(need);
        uint32_t got = plat::getGlyphOutline(hdc, ch, plat::GGO_GRAY8_BITMAP, &gm,
                                             uint32_t(buffer.size()), buffer.data());
        if (got == 0 || got == plat::GDI_ERROR) continue;
        // Glyph rows are padded to four bytes: 5 columns take 8.
        const int pitch = int((gm.blackBoxX + 3) & ~3u);
        const int rows = int(gm.blackBoxY);
        const int cols = int(gm.blackBoxX);
        const int left = penX + gm.glyphOrigin.x;
        // The glyph's origin is measured up from the baseline: ascent 12 and origin 9 start at row
        // 3.
        const int top = ascent - gm.glyphOrigin.y;
        for (int r = 0; r < rows; r++) {
            int ty = top + r;
            if (ty < 0 || ty >= h) continue;
            // Stops before a row that would reach past the bytes returned.
            if (size_t(r) * size_t(pitch) + size_t(cols) > got) break;
            const uint8_t* src = buffer.data() + size_t(r) * size_t(pitch);
            uint32_t* dst = px + size_t(ty) * size_t(w);
            for (int c = 0; c < cols; c++) {
                int tx = left + c;
                if (tx < 0 || tx >= w) continue;
                int v = src[c];
                if (v > 64) v = 64;
                // Alpha bits only; overlapping glyphs combine by OR.
                if (v > 0) dst[tx] |= levelBits(v);
            }
        }
        penX += gm.cellIncX;
    }
    plat::selectFont(hdc, plat::getStockFont());
    dc->release();

    if (!made) return;
    // After a failed glyph the new image is dropped and the previous one stays in use.
    if (failed) {
        target->release();
        return;
    }
    Image* old = image;
    image = target;
    if (old) old->release();
}

void TextSprite::paint(Graphics* g) {
    if (!g || text.length() == 0 || !shown) return;
    const int ax = alignedX();
    if (image) {
        g->drawImage(image, ax, y - metrics->getHeight());
        return;
    }
    const int d = metrics->getDescent();
    g->setFont(font);
    g->setColor(&outlineColor);
    // Four copies on the corners of a 2-pixel square surround the text drawn at its centre. An
    // outline takes precedence over the box.
    if (outlined) {
        g->drawString(&text, ax + 2, y - d + 2);
        g->drawString(&text, ax, y - d + 2);
        g->drawString(&text, ax + 2, y - d);
        g->drawString(&text, ax, y - d);
    } else if (boxed) {
        Rectangle b = *getBounds();
        g->fillRect(b.x, b.y, b.width, b.height);
    }
    g->setColor(&textColor);
    g->drawString(&text, ax + 1, y - d + 1);
}
