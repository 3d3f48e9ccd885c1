/*
 * Shows one cell of an image sheet and, on each update call, advances the frame, the position and
 * the opacity. glideTo and fadeTo only record goals; update carries them out, marks the old and
 * new areas dirty and then lets Sprite::update hand them to the caller. Glide and fade share one
 * countdown, stepsLeft, so they finish together. The end-of-motion event goes out once that
 * countdown and any self-ending frame animation are over. paint and hitTest both turn the frame
 * number into a column and row of the sheet.
 */
#include "sprite/AnimateSprite.h"

#include "gfx/Component.h"
#include "gfx/Event.h"
#include "gfx/FancyHelper.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"

using lang::Rectangle;

AnimateSprite::AnimateSprite()
    : stepsLeft(0), sheetFrames(0), columns(0), rows(0), targetX(0), targetY(0),
      targetAlpha(0), frame(0), frameStep(0), frameDelay(0), loopPause(0), loopsLeft(0),
      delayExtra(0), looping(true), bounce(false), moving(false), listener(nullptr),
      tag(nullptr) {}

AnimateSprite::AnimateSprite(Image* image, int columns, int rows) : AnimateSprite() {
    setFrames(image, columns, rows);
}

AnimateSprite::~AnimateSprite() {
    if (tag) tag->release();
}

bool AnimateSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "AnimateSprite") || Sprite::isInstanceOf(name);
}

// setImage makes width and height those of the whole sheet, so the cell size is set after it. A
// 120x40 image with 4 columns and 2 rows gives 8 frames of 30x20.
void AnimateSprite::setFrames(Image* img, int c, int r) {
    setImage(img);
    // A sheet has at least one cell each way; zero would divide by zero.
    if (c < 1) c = 1;
    if (r < 1) r = 1;
    columns = c;
    rows = r;
    sheetFrames = c * r;
    width = img ? img->getWidth() / c : 0;
    height = img ? img->getHeight() / r : 0;
}

void AnimateSprite::setFrame(int n) {
    if (n >= sheetFrames) n = sheetFrames - 1;
    // Tested last, so an empty sheet, where the line above gives -1, ends at frame 0.
    if (n < 0) n = 0;
    if (n != frame) {
        frame = n;
        markDirty();
    }
}

void AnimateSprite::glideTo(int nx, int ny, int steps) {
    targetX = nx;
    targetY = ny;
    stepsLeft = steps;
    moving = true;
}

void AnimateSprite::fadeTo(int alpha, int steps) {
    targetAlpha = alpha;
    moving = true;
    // With -1 the fade ends together with a running glide; if none is running, the count becomes 1
    // and the next update applies the fade.
    if (steps != -1) stepsLeft = steps;
    if (stepsLeft == 0) stepsLeft = 1;
}

void AnimateSprite::setTag(lang::Object* t) {
    // Referenced before the old tag is released, so setting the same object again cannot destroy
    // it.
    if (t) t->addRef();
    if (tag) tag->release();
    tag = t;
}

void AnimateSprite::setLocation(int nx, int ny) {
    Sprite::setLocation(nx, ny);
    targetX = nx;
    targetY = ny;
}

void AnimateSprite::translate(int dx, int dy) {
    Sprite::translate(dx, dy);
    // At rest the target follows, or every later update would see the sprite
    // off its target and repaint it for ever. A running glide keeps its goal.
    if (stepsLeft == 0) {
        targetX = x.load();
        targetY = y.load();
    }
}

FancyHelper* AnimateSprite::effectForTarget() {
    bool fresh = effect == nullptr;
    FancyHelper* fx = getEffect();
    // An effect made for a shadow or a query starts fully opaque; the fade
    // target must agree, or the next glide would fade the sprite out.
    if (fresh) targetAlpha = fx->getAlphaScale();
    return fx;
}

void AnimateSprite::setBlend(int alpha, int red, int green, int blue) {
    Sprite::setBlend(alpha, red, green, blue);
    // Without this, update would find the opacity off its target and mark the sprite dirty on each
    // tick.
    targetAlpha = alpha;
}

bool AnimateSprite::setShadow(int dx, int dy, bool on) {
    effectForTarget()->setShadow(dx, dy, on);
    return true;
}

int AnimateSprite::getAlpha() { return effectForTarget()->getAlphaScale(); }

void AnimateSprite::sendEndOfMotion() {
    Component* l = listener;
    if (!l) return;
    Event* e = new Event(tag, this, Event::ANIMATION_END);
    l->action(e);
    e->release();
}

bool AnimateSprite::update(int tick, Rectangle* area) {
    FancyHelper* fx = effect;
    int curAlpha = fx ? fx->getAlphaScale() : int(targetAlpha);

    int period = frameDelay + delayExtra;
    // With frameDelay 3 and delayExtra 1 the frame moves on ticks 4, 8, 12. A zero period steps on
    // each tick instead of dividing by zero.
    bool step = frameStep != 0 && (frameDelay == 0 || period == 0 || tick % period == 0);
    bool changed = step || x != targetX || y != targetY || curAlpha != targetAlpha ||
                   stepsLeft > 0;
    if (changed) markDirty();

    int n = sheetFrames;
    if (step && n > 0) {
        int f = frame + frameStep;
        if (f >= n) {
            // One loop left means this pass was the last. With 4 frames, step 1 and loopsLeft 2,
            // the first wrap leaves 1 and the second overflow stops on frame 3 with frameStep 0.
            if (loopsLeft == 1) looping = false;
            if (bounce) {
                // Undoing the step before reversing shows the end frame for two steps: 2, 3, 3, 2.
                f -= frameStep;
                frameStep = -frameStep;
            } else if (looping) {
                if (loopPause != 0 && tick % loopPause != 0) {
                    f -= frameStep;  // hold the last frame, try again next tick
                } else {
                    if (loopsLeft > 0) loopsLeft--;
                    // The last counted loop takes the stopping branch instead, so the count is 0
                    // here only for an endless loop, which reports each wrap when it has a pause.
                    if (loopPause != 0 && loopsLeft == 0) sendEndOfMotion();
                    f %= n;
                }
            } else {
                f -= frameStep;
                frameStep = 0;
            }
        }
        if (f < 0) {
            if (loopsLeft == 1) looping = false;
            if (bounce) {
                f -= frameStep;
                frameStep = -frameStep;
            } else if (looping) {
                if (loopPause != 0 && tick % loopPause != 0) {
                    f -= frameStep;
                } else {
                    if (loopsLeft > 0) loopsLeft--;
                    if (loopPause != 0 && loopsLeft == 0) sendEndOfMotion();
                    f += n;
                }
            } else {
                f -= frameStep;
                frameStep = 0;
            }
        }
        setFrame(f);
    }

    // A frame animation that will end by itself keeps the motion running.
    bool busy = frameStep != 0 && !bounce && (!looping || loopsLeft > 0);

    if (changed) {
        int left = stepsLeft;
        // The last step copies the target, absorbing the rounding of the divisions below: 0 to 10
        // in 3 steps goes 3, 6, 10.
        if (left == 1) {
            x = targetX.load();
            y = targetY.load();
            if (fx)
                fx->setScales(targetAlpha, fx->getRedScale(), fx->getGreenScale(),
                              fx->getBlueScale());
            stepsLeft = 0;
        } else if (left > 0) {
            int cx = x, cy = y;
            x = cx + (targetX - cx) / left;
            y = cy + (targetY - cy) / left;
            if (fx)
                fx->setScales(curAlpha + (targetAlpha - curAlpha) / left, fx->getRedScale(),
                              fx->getGreenScale(), fx->getBlueScale());
            busy = true;
            stepsLeft = left - 1;
        }
        markDirty();
    }

    bool result = Sprite::update(tick, area);
    // The flag is cleared before the event, so a listener that starts a new glide from action
    // keeps the sprite moving.
    if (!busy && moving) {
        moving = false;
        sendEndOfMotion();
    }
    return result;
}

void AnimateSprite::paint(Graphics* g) {
    if (!image || !shown || !g) return;
    int c = columns > 0 ? int(columns) : 1;
    int f = frame;
    int col = f % c, row = f / c;
    int px = x, py = y, w = width, h = height;
    Graphics* d = g->create();
    d->clipRect(px, py, w, h);
    if (clipArea) d->clipRect(clipArea->x, clipArea->y, clipArea->width, clipArea->height);
    // The whole sheet is drawn shifted, with the clip leaving one cell. Frame 5 in 4 columns of
    // 30x20 cells is column 1, row 1, so the shift is -30,-20.
    int sx = px - col * w, sy = py - row * h;
    FancyHelper* compositor = effect ? d->getFancyHelper() : nullptr;
    if (compositor) {
        image->setCompositing(true);
        compositor->copySettings(effect);
        d->drawImage(image, sx, sy);
        compositor->resetSettings();
    } else {
        d->drawImage(image, sx, sy);
    }
    d->dispose();
    d->release();
}

bool AnimateSprite::hitTest(int px, int py) {
    if (!image) return false;
    const uint32_t* p = image->getPixels();
    int c = columns > 0 ? int(columns) : 1;
    int f = frame;
    int col = (px - getX()) + (f % c) * width;
    int row = (py - getY()) + (f / c) * height;
    int iw = image->getWidth(), ih = image->getHeight();
    if (!p || col < 0 || row < 0 || col >= iw || row >= ih) return false;
    return (p[size_t(row) * size_t(iw) + size_t(col)] & 0xFF000000u) != 0;
}

Sprite* AnimateSprite::clone() {
    AnimateSprite* s = new AnimateSprite();
    copyTo(s);
    return s;
}

void AnimateSprite::copyTo(Sprite* other) {
    Sprite::copyTo(other);
    // The name check guards the static_cast; a plain Sprite receives the base fields only.
    if (!other || other == this || !other->isInstanceOf("AnimateSprite")) return;
    AnimateSprite* o = static_cast<AnimateSprite*>(other);
    o->columns = columns.load();
    o->rows = rows.load();
    o->sheetFrames = sheetFrames.load();
    o->frame = frame.load();
    o->stepsLeft = stepsLeft.load();
    o->targetX = targetX.load();
    o->targetY = targetY.load();
    o->targetAlpha = targetAlpha.load();
    o->frameStep = frameStep.load();
    o->frameDelay = frameDelay.load();
    o->delayExtra = delayExtra.load();
    o->looping = looping.load();
    o->moving = moving.load();
    o->listener = listener;
    o->setTag(tag);
}
