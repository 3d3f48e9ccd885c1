/*
 * Holds child sprites in a vector and acts for them as a small canvas. update runs each child,
 * gathers what changed in childArea, shifts that by the container's position and adds it to the
 * container's own dirty area; paint later draws the children and empties childArea. The children's
 * monitor guards both the walks and childArea. It is taken before the dirtyArea monitor, so code
 * holding a dirtyArea monitor must not then ask for it.
 */
#include "sprite/FancyContainer.h"

#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "gfx/Region.h"

using lang::Rectangle;
using lang::SyncLock;

FancyContainer::FancyContainer(int w, int h)
    : background(0), hasBackground(false), children(10) {
    width = w;
    height = h;
    createBuffer();
}

FancyContainer::~FancyContainer() {}

bool FancyContainer::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "FancyContainer") || Sprite::isInstanceOf(name);
}

void FancyContainer::createBuffer() {
    if (image) image->release();
    image = nullptr;
    int w = width, h = height;
    // Negative sizes become an empty image.
    Image* img = new Image(w > 0 ? w : 0, h > 0 ? h : 0);
    img->setCompositing(false);
    image = img;
    invalidateAll();
}

void FancyContainer::invalidateAll() {
    {
        // childArea is kept under the children's monitor, as the walks are.
        SyncLock s(&children);
        childArea = Rectangle(0, 0, width, height);
    }
    markDirty();
}

static Sprite* asSprite(lang::Object* o) {
    if (!o || !o->isInstanceOf("Sprite")) return nullptr;
    return dynamic_cast<Sprite*>(o);
}

bool FancyContainer::add(lang::Object* child) {
    Sprite* s = asSprite(child);
    if (!s) return false;
    children.addElement(s);
    // Child bounds are relative to the panel: a child at 5,5 in a panel at 100,50 dirties the
    // canvas at 105,55.
    Rectangle r = s->boundsSnapshot();
    r.x += x;
    r.y += y;
    addDirty(r);
    return true;
}

void FancyContainer::removeAll() {
    markDirty();
    children.removeAllElements();
    invalidateAll();
}

void FancyContainer::setBackground(const lang::Color& c) {
    hasBackground = true;
    background = c.value;
    markDirty();
}

Rectangle FancyContainer::getChildArea() {
    SyncLock s(&children);
    return childArea;
}

int FancyContainer::getChildCount() {
    SyncLock s(&children);
    return children.size();
}

Sprite* FancyContainer::getChild(int i) {
    SyncLock s(&children);
    if (i < 0 || i >= children.size()) return nullptr;
    return asSprite(children.elementAt(i));
}

void FancyContainer::setBlend(int alpha, int red, int green, int blue) {
    SyncLock s(&children);
    int n = children.size();
    for (int i = 0; i < n; i++) {
        Sprite* c = asSprite(children.elementAt(i));
        if (c) c->setBlend(alpha, red, green, blue);
    }
}

bool FancyContainer::update(int tick, Rectangle* area) {
    {
        SyncLock s(&children);
        bool changed = false;
        int n = children.size();
        for (int i = 0; i < n; i++) {
            Sprite* c = asSprite(children.elementAt(i));
            // update is called before the result is looked at, so no child is skipped once one has
            // changed. A child's motion listener runs here while the monitor is held.
            if (c && c->update(tick, &childArea)) changed = true;
        }
        // Children keep their flags straight while the panel is hidden, but
        // only a visible panel passes their areas on.
        if (changed && visible) {
            Rectangle r = childArea;
            r.x += x;
            r.y += y;
            addDirty(r);
        }
    }
    return Sprite::update(tick, area);
}

void FancyContainer::paint(Graphics* g) {
    if (!visible || !image || !g) return;
    int px = x, py = y, w = width, h = height;
    Graphics* d = g->create();
    d->clipRect(px, py, w, h);
    // Replaces the caller's origin: containers are top-level sprites.
    d->setOrigin(px, py);
    if (hasBackground) {
        lang::Color fill(background | 0xFF000000u);
        d->setColor(&fill);
        d->fillRect(0, 0, w, h);
    }
    Region* clip = d->getClip();
    // Child bounds are relative, so the clip is moved to match: with the panel at 100,50, a clip
    // at 105,55 becomes 5,5. With a null clip the children are drawn untested.
    if (clip) clip->translate(-px, -py);
    {
        SyncLock s(&children);
        int n = children.size();
        for (int i = 0; i < n; i++) {
            Sprite* c = asSprite(children.elementAt(i));
            if (!c) continue;
            Rectangle b = c->boundsSnapshot();
            if (!clip || clip->intersects(b)) c->paint(d);
        }
        // Cleared under the lock the drawing held, so an area added by a concurrent update cannot
        // fall between the two and be lost.
        childArea = Rectangle(0, 0, 0, 0);
    }
    if (clip) clip->release();
    d->setOrigin(0, 0);
    d->dispose();
    d->release();
}
