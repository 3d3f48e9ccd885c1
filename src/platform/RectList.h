// Rectangles and lists of rectangles whose union is an area: the window
// layer's invalid areas and dirty lists, and the drawing code's clips.
#pragma once
#include "platform/Types.h"

#include <cstddef>
#include <vector>

namespace plat {

// Intersection of two rectangles (the empty rectangle when they do not meet).
Rect intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one counts as nothing.
Rect unite(const Rect& a, const Rect& b);
bool contains(const Rect& r, int x, int y);
bool inside(const Rect& inner, const Rect& outer);

// The bounding box of the non-empty rectangles of a list (empty when none).
Rect boundingBox(const std::vector<Rect>& list);
// Removes cut from the area: every rectangle it meets becomes up to four.
void subtractRect(std::vector<Rect>& list, const Rect& cut);
// Adds r to the area, keeping the list short: rectangles covered by another
// go, and a list longer than maxRects becomes its bounding box.
constexpr std::size_t maxRects = 32;
void addArea(std::vector<Rect>& list, const Rect& r);

}  // namespace plat
