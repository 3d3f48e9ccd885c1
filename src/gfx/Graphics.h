// Drawing contexts: on a device context (GraphicsW) or on an Image
// (GraphicsI, which composites images with transparency).
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Gdi.h"
#include "platform/Types.h"

class CDC;
class Font;
class FancyHelper;
class Image;
class Region;

class Graphics : public lang::Object {
public:
    // Copies the whole image with its top-left at (x, y) + origin. False
    // only when the image has no bitmap.
    virtual bool drawImage(Image* img, int x, int y) = 0;
    virtual void clipRect(int x, int y, int w, int h) = 0;
    virtual void excludeClipRect(int x, int y, int w, int h) = 0;
    // Device coordinates (no origin); an empty or null region removes the clip.
    virtual void setClip(Region* r) = 0;
    // A new Region the caller owns: the clip, or the whole drawable area.
    virtual Region* getClip() = 0;
    // A new context on the same target; the caller owns it.
    virtual Graphics* create() = 0;
    // Undoes everything this context did to the target's state.
    virtual void dispose() = 0;
    virtual void fillRect(int x, int y, int w, int h) = 0;
    virtual void setColor(lang::Color* c) = 0;
    // y is the baseline, x the left edge.
    virtual void drawString(lang::String* s, int x, int y) = 0;
    virtual void setFont(Font* f) = 0;
    // Replaces (does not add to) the origin.
    virtual void setOrigin(int x, int y) = 0;
    virtual CDC* getBlitDC() = 0;
    // Null for window contexts.
    virtual FancyHelper* getFancyHelper() = 0;

    bool isInstanceOf(const char* name) override;

    void setColor(const lang::Color& c) { color = c; }
    void drawString(const lang::String& s, int x, int y) { drawString(const_cast<lang::String*>(&s), x, y); }
    const lang::Color& getColor() const { return color; }
    int getOriginX() const { return originX; }
    int getOriginY() const { return originY; }
    CDC* getDC() const { return dc; }          // null after dispose
    Font* getFont() const { return font; }

protected:
    Graphics();
    ~Graphics() override;

    lang::Color color;
    CDC* dc;                           // holds a reference
    int savedState;
    plat::Hpalette palette;
    plat::Hbitmap blitDCBitmap;
    Font* font;                        // holds a reference
    CDC* blitDC;                       // owns it
    int originX, originY;
};

class GraphicsW : public Graphics {
public:
    explicit GraphicsW(CDC* d);
    // A window DC of the window, released with the context.
    explicit GraphicsW(plat::Hwnd window);
    ~GraphicsW() override;
    bool isInstanceOf(const char* name) override;

    bool drawImage(Image* img, int x, int y) override;
    void clipRect(int x, int y, int w, int h) override;
    void excludeClipRect(int x, int y, int w, int h) override;
    void setClip(Region* r) override;
    Region* getClip() override;
    Graphics* create() override;
    void dispose() override;
    void fillRect(int x, int y, int w, int h) override;
    void setColor(lang::Color* c) override;
    void drawString(lang::String* s, int x, int y) override;
    void setFont(Font* f) override;
    void setOrigin(int x, int y) override;
    CDC* getBlitDC() override;
    FancyHelper* getFancyHelper() override;

    using Graphics::setColor;
    using Graphics::drawString;

protected:
    // For GraphicsI: target DC given, no palette.
    GraphicsW(CDC* d, bool withPalette);
    void open(CDC* d, bool withPalette);
};

class GraphicsI : public GraphicsW {
public:
    // h may be null: a compositor with default settings is made on first use.
    GraphicsI(Image* img, FancyHelper* h);
    ~GraphicsI() override;
    bool isInstanceOf(const char* name) override;

    bool drawImage(Image* img, int x, int y) override;
    Graphics* create() override;
    FancyHelper* getFancyHelper() override;

    Image* getImage() const { return image; }

private:
    Image* image;                // holds a reference
    FancyHelper* compositor;     // holds a reference
};
