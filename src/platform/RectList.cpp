// Rectangles and lists of rectangles.
#include "platform/RectList.h"

#include <algorithm>

namespace plat {

// Computes with rectangles whose right and bottom edges are exclusive, and edits lists that stand
// for the union of their rectangles. intersect turns a miss into Rect{}, which subtractRect relies
// on to keep untouched entries, and unite ignores empty input, so boundingBox can start from an
// empty one.
Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top),
           std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.empty()) return Rect{};
    return r;
}

Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) return b.empty() ? Rect{} : b;
    if (b.empty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top),
                std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool contains(const Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top &&
           inner.right <= outer.right && inner.bottom <= outer.bottom;
}

Rect boundingBox(const std::vector<Rect>& list) {
    Rect b;
    for (const Rect& r : list) b = unite(b, r);
    return b;
}

void subtractRect(std::vector<Rect>& list, const Rect& cut) {
    if (cut.empty()) return;
    std::vector<Rect> out;
    out.reserve(list.size() + 4);
    for (const Rect& r : list) {
        Rect i = intersect(r, cut);
        if (i.empty()) {
            out.push_back(r);
            continue;
        }
        // The strips above and below take the full width and the side pieces only the cut's
        // height, so the pieces do not overlap. Cutting (3,3,6,6) from (0,0,10,10) leaves
        // (0,0,10,3), (0,6,10,10), (0,3,3,6) and (6,3,10,6).
        if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    list.swap(out);
}

void addArea(std::vector<Rect>& list, const Rect& r) {
    if (r.empty()) return;
    for (const Rect& e : list)
        if (inside(r, e)) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Rect& e) { return inside(e, r); }),
               list.end());
    list.push_back(r);
    // The 33rd rectangle collapses the list, so the area may then include places that were not
    // added.
    if (list.size() > maxRects) {
        Rect b = boundingBox(list);
        list.assign(1, b);
    }
}

}  // namespace plat
