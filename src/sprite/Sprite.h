// The image sprite every other sprite is built on: position, size, the
// visible/shown pair, clip and exclusion areas, drawing effects, and the
// dirty area that tells the canvas what to repaint.
#pragma once
#include "sprite/SpriteBase.h"
#include <atomic>

class FancyHelper;
class Image;

class Sprite : public SpriteBase {
public:
    Sprite();
    ~Sprite() override;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    bool isInstanceOf(const char* name) override;

    void paint(Graphics* g) override;
    bool update(int tick, lang::Rectangle* area) override;
    void setLocation(int x, int y) override;
    void translate(int dx, int dy) override;
    void setVisible(bool v) override;
    bool inside(int px, int py) override;
    lang::Rectangle* getBounds() override;
    bool isVisible() override;

    virtual int getX();
    virtual int getY();
    virtual int getWidth();
    virtual int getHeight();
    // A new sprite of the same look at (0, 0); the caller owns it.
    virtual Sprite* clone();
    // Look and visibility, not position, effect or dirty state.
    virtual void copyTo(Sprite* other);
    // r may be null (no clip); the sprite keeps its own copy.
    virtual void setClipArea(lang::Rectangle* r);
    virtual void setExcludeArea(lang::Rectangle* r);
    // Takes a reference; the size becomes the image's.
    virtual void setImage(Image* img);
    // True on a pixel with a non-zero alpha byte.
    virtual bool hitTest(int px, int py);
    // Scales in 1/128 (128 = unchanged).
    virtual void setBlend(int alpha, int red, int green, int blue);
    virtual bool setShadow(int dx, int dy, bool on);
    virtual int getAlpha();
    // Frees the bitmap while the sprite is hidden...
    virtual void flushImage();
    // ...and brings it back from the image's name.
    virtual void reloadImage();

    void markDirty();
    void addDirty(const lang::Rectangle& r);
    void addDirty(lang::Rectangle* r) { if (r) addDirty(*r); }
    // Made with default settings on first use.
    FancyHelper* getEffect();

    // A copy of the bounds taken under the dirty-area monitor, for painters
    // and hit tests on another thread than the one moving the sprite.
    lang::Rectangle boundsSnapshot();
    // A copy of the area not yet handed over.
    lang::Rectangle getDirtyArea();
    bool isDirty() const { return dirty; }
    bool isShown() const { return shown; }
    Image* getImage() const { return image; }
    FancyHelper* peekEffect() const { return effect; }
    const lang::Rectangle* getClipArea() const { return clipArea; }
    const lang::Rectangle* getExcludeArea() const { return excludeArea; }

    // Merges r into area: an empty area takes r, otherwise it grows to the
    // union when r has a size.
    static void mergeArea(lang::Rectangle& area, const lang::Rectangle& r);

protected:
    Image* image;                  // holds a reference
    lang::Rectangle* clipArea;     // owned
    lang::Rectangle* excludeArea;  // owned
    // Scalars are atomic: the input thread moves sprites while the render
    // thread updates and paints them, and only the dirty area is locked.
    std::atomic<bool> shown;
    std::atomic<int> x, y;
    std::atomic<int> width, height;  // -1: no size
    // Written by getBounds under dirtyArea's monitor; overrides of getBounds
    // hold that monitor too (lang::SyncLock on &dirtyArea).
    lang::Rectangle bounds;
    FancyHelper* effect;           // holds a reference
    std::atomic<bool> visible;
    std::atomic<bool> dirty;
    lang::Rectangle dirtyArea;     // its own monitor guards it
};
