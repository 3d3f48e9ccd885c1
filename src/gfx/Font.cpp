#include "gfx/Font.h"

#include "gfx/CDC.h"
#include "platform/Gdi.h"
#include <cstring>

using lang::classNameIs;

Font::Font(const char* faceName, int st, int sz, int charSet, int outPrecision, int pitchAndFamily)
    : handle(nullptr), metrics(nullptr), face(faceName ? faceName : ""), style(st), size(sz) {
    // A negative height asks for the character (em) height, so size is in
    // pixels. Character set, precision and pitch are single-byte Latin-1
    // and the face's own on this system.
    (void)charSet;
    (void)outPrecision;
    (void)pitchAndFamily;
    handle = plat::createFont(face.text(), -size, (style & BOLD) ? plat::FW_BOLD : 0,
                              (style & ITALIC) != 0, (style & UNDERLINE) != 0);
}

Font::~Font() {
    if (handle) plat::deleteFont(handle);
    if (FontMetrics* m = metrics.load()) m->release();
}

bool Font::isInstanceOf(const char* name) {
    return classNameIs(name, "Font") || Object::isInstanceOf(name);
}

FontMetrics* Font::getFontMetrics() {
    FontMetrics* m = metrics.load();
    if (!m) {
        lang::SyncLock lock(this);
        m = metrics.load();
        if (!m) {
            m = new FontMetrics(this);
            metrics.store(m);
        }
    }
    m->addRef();
    return m;
}

namespace {

// The screen DC with the font selected; the stock font goes back in on the
// way out so the DC never keeps a font that may be deleted.
class MeasureDC {
public:
    explicit MeasureDC(Font* f) : dc(new CMainDC()) {
        if (f && f->getHandle()) plat::selectFont(dc->getHandle(), f->getHandle());
    }
    ~MeasureDC() {
        plat::selectFont(dc->getHandle(), plat::getStockFont());
        dc->release();
    }
    plat::Hdc handle() const { return dc->getHandle(); }
private:
    CMainDC* dc;
};

}  // namespace

FontMetrics::FontMetrics(Font* f) : font(f) {
    MeasureDC dc(f);
    plat::getTextMetrics(dc.handle(), &tm);
}

bool FontMetrics::isInstanceOf(const char* name) {
    return classNameIs(name, "FontMetrics") || Object::isInstanceOf(name);
}

int FontMetrics::stringWidth(lang::String* s) {
    if (!s || s->length() == 0) return 0;
    MeasureDC dc(font);
    plat::Size sz;
    plat::getTextExtentPoint32(dc.handle(), s->text(), s->length(), &sz);
    return sz.cx;
}

int FontMetrics::stringWidth(const char* s) {
    if (!s || !*s) return 0;
    MeasureDC dc(font);
    plat::Size sz;
    plat::getTextExtentPoint32(dc.handle(), s, int(std::strlen(s)), &sz);
    return sz.cx;
}
