// Clip regions: sets of rectangles (on pixman).
#pragma once
#include "platform/Types.h"
#include <vector>

namespace plat {

enum RegionOp { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum RegionKind { NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3, REGION_ERROR = 0 };

Hrgn createRectRgn(int left, int top, int right, int bottom);
void deleteRgn(Hrgn r);
// dest = a op b (b ignored for RGN_COPY). dest may be a or b. Returns a RegionKind.
int combineRgn(Hrgn dest, Hrgn a, Hrgn b, int op);
int offsetRgn(Hrgn r, int dx, int dy);
bool rectInRegion(Hrgn r, const Rect& rc);   // true when any part of rc is inside
bool ptInRegion(Hrgn r, int x, int y);
int getRgnBox(Hrgn r, Rect* box);             // returns a RegionKind
void setRectRgn(Hrgn r, int left, int top, int right, int bottom);
std::vector<Rect> regionRects(Hrgn r);        // the region's disjoint rectangles, in band order
// The union of count rectangles (empty ones are skipped).
Hrgn createRectsRgn(const Rect* rects, int count);
Hrgn copyRgn(Hrgn r);                         // a new region equal to r (empty for null)
bool equalRgn(Hrgn a, Hrgn b);                // same set of pixels

// Coordinates are limited to +-2^29: rectangles are cut to that range, and
// an offset that would move a region beyond it fails (REGION_ERROR) and
// leaves the region as it was.

}  // namespace plat
