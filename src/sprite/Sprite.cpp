/*
 * Draws an image at a position and keeps track of the area that needs repainting. Setters such as
 * setLocation call markDirty before and after the change, which collects the old and new bounds in
 * dirtyArea; update hands that area to the caller and clears it, and paint draws. update also
 * copies visible into shown, so paint goes by the visibility of the last update. The monitor of
 * dirtyArea guards bounds and dirtyArea; nested calls enter it again, so it must be recursive.
 */
#include "sprite/Sprite.h"

#include "gfx/FancyHelper.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"

using lang::Rectangle;
using lang::SyncLock;

Sprite::Sprite()
    : image(nullptr), clipArea(nullptr), excludeArea(nullptr), shown(true), x(0), y(0),
      width(0), height(0), effect(nullptr), visible(true), dirty(false) {}

Sprite::~Sprite() {
    if (clipArea) clipArea->release();
    if (excludeArea) excludeArea->release();
    if (image) image->release();
    if (effect) effect->release();
}

bool Sprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "Sprite") || SpriteBase::isInstanceOf(name);
}

void Sprite::mergeArea(Rectangle& area, const Rectangle& r) {
    // The cleared 0,0,0,0 rectangle counts as nothing, not as a point at the origin that a union
    // would have to reach.
    if (area.width == 0 || area.height == 0)
        area = r;
    else if (r.width > 0 || r.height > 0)
        area.add(r);
}

void Sprite::addDirty(const Rectangle& r) {
    SyncLock s(&dirtyArea);
    if (dirtyArea.width == 0)
        dirtyArea = r;
    else
        mergeArea(dirtyArea, r);
    // Set under the monitor together with the area, so update cannot take one without the other.
    dirty = true;
}

void Sprite::markDirty() {
    if (!visible) return;
    // The bounds are computed and recorded in one step, so a concurrent
    // getBounds cannot change them in between.
    SyncLock s(&dirtyArea);
    Rectangle* r = getBounds();
    if (r->width > 0) addDirty(*r);
}

bool Sprite::update(int tick, Rectangle* area) {
    shown = visible.load();
    // Tested without the monitor, which keeps the idle case cheap; a mark that just misses this
    // test is picked up by the next update.
    if (!dirty) return false;
    SyncLock s(&dirtyArea);
    dirty = false;
    if (area) mergeArea(*area, dirtyArea);
    dirtyArea = Rectangle(0, 0, 0, 0);
    return true;
}

// The result points at the shared member and changes with the next call; boundsSnapshot returns a
// copy. A width or height of -1 gives an empty rectangle, which markDirty ignores.
Rectangle* Sprite::getBounds() {
    SyncLock s(&dirtyArea);
    int w = width, h = height;
    if (w != -1 && h != -1) {
        bounds = Rectangle(x, y, w, h);
        if (clipArea) bounds.intersect(*clipArea);
    } else {
        bounds = Rectangle(x, y, 0, 0);
    }
    return &bounds;
}

Rectangle Sprite::boundsSnapshot() {
    SyncLock s(&dirtyArea);
    return *getBounds();
}

Rectangle Sprite::getDirtyArea() {
    SyncLock s(&dirtyArea);
    return dirtyArea;
}

void Sprite::setLocation(int nx, int ny) {
    markDirty();
    x = nx;
    y = ny;
    markDirty();
}

void Sprite::translate(int dx, int dy) {
    markDirty();
    x += dx;
    y += dy;
    markDirty();
}

void Sprite::setVisible(bool v) {
    if (v == visible) return;
    // Only one of the two calls records anything: this one when hiding, the later one when
    // showing, since markDirty ignores a hidden sprite.
    markDirty();
    visible = v;
    markDirty();
}

bool Sprite::inside(int px, int py) {
    SyncLock s(&dirtyArea);
    // Uses the bounds last computed by getBounds. The right and bottom edges are outside: x 10
    // with width 5 covers 10 to 14.
    return px >= bounds.x && py >= bounds.y && px < bounds.x + bounds.width &&
           py < bounds.y + bounds.height;
}

bool Sprite::isVisible() { return visible; }
int Sprite::getX() { return x; }
int Sprite::getY() { return y; }
int Sprite::getWidth() { return width; }
int Sprite::getHeight() { return height; }

Sprite* Sprite::clone() {
    Sprite* s = new Sprite();
    copyTo(s);
    return s;
}

// The copy keeps its own position, effect and dirty state. Rectangles are duplicated, while the
// image is shared by reference.
void Sprite::copyTo(Sprite* other) {
    if (!other || other == this) return;
    other->shown = shown.load();
    other->visible = visible.load();
    other->width = width.load();
    other->height = height.load();
    // The reference is taken first, in case both sprites already share the image.
    if (image) image->addRef();
    if (other->image) other->image->release();
    other->image = image;
    if (other->clipArea) other->clipArea->release();
    other->clipArea = clipArea ? new Rectangle(*clipArea) : nullptr;
    if (other->excludeArea) other->excludeArea->release();
    other->excludeArea = excludeArea ? new Rectangle(*excludeArea) : nullptr;
}

void Sprite::setClipArea(Rectangle* r) {
    markDirty();
    {
        // getBounds reads clipArea under this monitor.
        SyncLock s(&dirtyArea);
        if (!r) {
            if (clipArea) clipArea->release();
            clipArea = nullptr;
        } else if (clipArea) {
            *clipArea = *r;
        } else {
            clipArea = new Rectangle(*r);
        }
    }
    markDirty();
}

void Sprite::setExcludeArea(Rectangle* r) {
    if (!r) {
        if (excludeArea) excludeArea->release();
        excludeArea = nullptr;
    } else if (excludeArea) {
        *excludeArea = *r;
    } else {
        excludeArea = new Rectangle(*r);
    }
}

void Sprite::setImage(Image* img) {
    markDirty();
    if (img) img->addRef();
    if (image) image->release();
    image = img;
    // A null image leaves nothing to draw and no size.
    width = img ? img->getWidth() : 0;
    height = img ? img->getHeight() : 0;
    markDirty();
}

bool Sprite::hitTest(int px, int py) {
    if (!image) return false;
    const uint32_t* p = image->getPixels();
    int col = px - getX(), row = py - getY();
    int iw = image->getWidth(), ih = image->getHeight();
    // The caller should have tested inside; a point off the image is a miss,
    // not a read out of bounds.
    if (!p || col < 0 || row < 0 || col >= iw || row >= ih) return false;
    return (p[size_t(row) * size_t(iw) + size_t(col)] & 0xFF000000u) != 0;
}

FancyHelper* Sprite::getEffect() {
    // Made on first use; paint skips the compositor while it is null.
    if (!effect) effect = new FancyHelper();
    return effect;
}

void Sprite::setBlend(int alpha, int red, int green, int blue) {
    getEffect()->setScales(alpha, red, green, blue);
    markDirty();
}

bool Sprite::setShadow(int dx, int dy, bool on) {
    getEffect()->setShadow(dx, dy, on);
    return true;
}

int Sprite::getAlpha() { return getEffect()->getAlphaScale(); }

void Sprite::flushImage() {
    if (image) image->flush();
}

void Sprite::reloadImage() {
    if (image && !image->hasBitmap() && image->getName().length() > 0) image->reload();
}

void Sprite::paint(Graphics* g) {
    if (!image || !shown || !g) return;
    Graphics* d = g;
    if (clipArea || excludeArea) {
        // A separate Graphics keeps these clips out of the caller's; without them g itself is used
        // and must not be released below.
        d = g->create();
        if (clipArea) d->clipRect(clipArea->x, clipArea->y, clipArea->width, clipArea->height);
        if (excludeArea)
            d->excludeClipRect(excludeArea->x, excludeArea->y, excludeArea->width,
                               excludeArea->height);
    }
    FancyHelper* compositor = effect ? d->getFancyHelper() : nullptr;
    if (compositor) {
        image->setCompositing(true);
        compositor->copySettings(effect);
        d->drawImage(image, x, y);
        // The settings would otherwise stay on the helper for whatever is drawn next.
        compositor->resetSettings();
    } else {
        d->drawImage(image, x, y);
    }
    if (d != g) {
        d->dispose();
        d->release();
    }
}
