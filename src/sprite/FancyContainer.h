// A panel sprite holding other sprites: children sit relative to its
// top-left corner, are drawn clipped to it in the order they were added over
// an optional background, and their changes reach the canvas as part of the
// container's own dirty area.
#pragma once
#include "lang/Vector.h"
#include "sprite/Sprite.h"

class FancyContainer : public Sprite {
public:
    FancyContainer(int width, int height);
    ~FancyContainer() override;
    bool isInstanceOf(const char* name) override;

    // A fresh blank image of the panel's size; everything is repainted.
    void createBuffer();
    void invalidateAll();
    // False, and nothing changes, unless child is a Sprite. The container
    // keeps a reference.
    bool add(lang::Object* child);
    void removeAll();
    // Drawn opaque whatever its alpha byte.
    void setBackground(const lang::Color& c);
    void setBackground(lang::Color* c) { if (c) setBackground(*c); }
    bool hasBackgroundColor() const { return hasBackground; }
    uint32_t getBackgroundValue() const { return background; }

    int getChildCount();
    // Null past the end.
    Sprite* getChild(int i);
    // The area the children changed since the last paint, in container
    // coordinates.
    lang::Rectangle getChildArea();

    void paint(Graphics* g) override;
    bool update(int tick, lang::Rectangle* area) override;
    // Passed on to every child; the container's own look is unchanged.
    void setBlend(int alpha, int red, int green, int blue) override;

protected:
    std::atomic<uint32_t> background;
    std::atomic<bool> hasBackground;
    lang::Vector children;
    // Kept under the children's monitor.
    lang::Rectangle childArea;
};
