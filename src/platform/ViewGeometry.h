// Where a top-level window's picture (its client area, the framebuffer)
// lies in its view (the window on the desktop): scaled with the aspect
// kept, centred, black bars where the shapes differ. Pure arithmetic, no
// SDL: the presenter and the mouse mapping share it.
#pragma once
#include "platform/Types.h"

namespace plat {

struct View {
    int clientW = 0, clientH = 0;   // the picture's own size
    int windowW = 0, windowH = 0;   // the view in desktop units (mouse coordinates)
    int pixelW = 0, pixelH = 0;     // the view in pixels (larger than the window with HiDPI)
    Rect picture;                   // where the picture goes, in view pixels
    bool wholeFactor = true;        // scaled by a whole number: nearest neighbour stays sharp
};

View makeView(int clientW, int clientH, int windowW, int windowH, int pixelW, int pixelH);

// A mouse position in the view (desktop units) in client coordinates. A
// point on a bar, or outside the view, lands outside the client area, with
// signed coordinates.
Point viewToClient(const View& v, int x, int y);

// The largest whole k (at least 1) for which k times the client size fits
// in `fraction` of the area.
int fittingFactor(int clientW, int clientH, int areaW, int areaH, double fraction);

}  // namespace plat
