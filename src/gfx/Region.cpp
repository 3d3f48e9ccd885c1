/*
 * Keeps the union of the added rectangles in one owned platform handle, created by the first add
 * and freed by clear() or the destructor. While that handle is null, translate() does nothing.
 */
#include "gfx/Region.h"

#include "platform/Region.h"

Region::Region() : hrgn(nullptr) {}

Region::Region(plat::Hrgn handle) : hrgn(handle) {}

Region::~Region() { clear(); }

bool Region::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "Region") || Object::isInstanceOf(name);
}

void Region::add(lang::Rectangle* r) {
    if (r) add(r->x, r->y, r->width, r->height);
}

void Region::add(const lang::Rectangle& r) { add(r.x, r.y, r.width, r.height); }

// The first piece becomes the region itself; later ones are merged in and freed. Position 10,20
// with size 30,40 gives corners 10,20 and 40,60.
void Region::add(int x, int y, int w, int h) {
    plat::Hrgn piece = plat::createRectRgn(x, y, x + w, y + h);
    if (!hrgn) {
        hrgn = piece;
        return;
    }
    plat::combineRgn(hrgn, hrgn, piece, plat::RGN_OR);
    plat::deleteRgn(piece);
}

void Region::clear() {
    if (hrgn) plat::deleteRgn(hrgn);
    // Nulling lets clear() run again, or add() start afresh.
    hrgn = nullptr;
}

bool Region::intersects(lang::Rectangle* r) {
    // Tested before r, so even a null rectangle gets true here.
    if (!hrgn) return true;
    if (!r) return false;
    return intersects(*r);
}

bool Region::intersects(const lang::Rectangle& r) {
    if (!hrgn) return true;
    return plat::rectInRegion(hrgn, plat::Rect{r.x, r.y, r.x + r.width, r.y + r.height});
}

void Region::translate(int dx, int dy) {
    if (hrgn) plat::offsetRgn(hrgn, dx, dy);
}
