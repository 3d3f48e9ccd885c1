// The marks of keyboard play: the cell cursor on the board and the focus
// frame around a button. One glowing gold frame, drawn to the size of what
// it marks in the buttons' own hover colours, so that it reads as the same
// family; a dark rim keeps it visible on the gold and yellow pictures too.
// The cell cursor's ring is paler, with a broad dark band inside the cell,
// so that it reads over blocks of every colour.
#pragma once
#include "lang/Geometry.h"
#include "sprite/Sprite.h"

class KeyMarkSprite : public Sprite {
public:
    // The frame reaches this far outside the rectangle it marks.
    enum : int { MARGIN = 8 };

    // filled: a faint light over the inside (the cell cursor).
    explicit KeyMarkSprite(bool filled);
    bool isInstanceOf(const char* name) override;

    // Puts the frame around r (screen coordinates) with corners of the
    // given radius. The picture is drawn again only when its size or
    // corners change; an unchanged mark records no dirty area.
    void mark(const lang::Rectangle& r, int radius);
    // The rectangle marked last, (0, 0, 0, 0) before the first mark.
    const lang::Rectangle& getMarked() const { return marked; }

    // The frame's picture for a w x h rectangle: (w + 2 MARGIN) x
    // (h + 2 MARGIN) straight-alpha pixels. Null for an empty rectangle.
    static Image* drawFrame(int w, int h, int radius, bool filled);

private:
    bool filled;
    int radius;
    lang::Rectangle marked;
};
