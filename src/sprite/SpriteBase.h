// The interface the canvas and containers drive every sprite through.
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"

class Graphics;

class SpriteBase : public lang::Object {
public:
    bool isInstanceOf(const char* name) override;

    virtual void paint(Graphics* g) = 0;
    // Hands the area changed since the last call over into area; true when
    // there was one.
    virtual bool update(int tick, lang::Rectangle* area) = 0;
    virtual void setLocation(int x, int y) = 0;
    virtual void translate(int dx, int dy) = 0;
    virtual void setVisible(bool v) = 0;
    // Against the bounds of the last getBounds call.
    virtual bool inside(int px, int py) = 0;
    // Recomputes the bounds; the sprite keeps owning the rectangle.
    virtual lang::Rectangle* getBounds() = 0;
    virtual bool isVisible() = 0;
};
