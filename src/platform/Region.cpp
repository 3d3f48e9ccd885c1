// Clip regions on pixman's 32-bit regions.
#include "platform/Region.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>

namespace plat {

// Keeps a clip region as one pixman region behind an Hrgn, and creates, combines, moves and
// queries such handles. The create and copy functions allocate a new handle that the caller
// releases with deleteRgn. Rectangles enter through setRect, which cuts them to kLimit, and
// offsetRgn refuses to leave that range, so later arithmetic stays within int. Functions that take
// a handle check it for null first.
struct RegionData {
    pixman_region32_t r;
};

namespace {

// Keeps every coordinate, and every width and height pixman computes from
// them, far from int overflow.
constexpr int64_t kLimit = int64_t(1) << 29;

int clampCoord(int64_t v) { return int(std::clamp<int64_t>(v, -kLimit, kLimit)); }

// Replaces the contents of r, which must already be initialised because its old storage is
// released first. Corners are ordered before clamping, and a rectangle wholly beyond the limit
// collapses to nothing: left 2^29 + 10 and right 2^29 + 20 both become 2^29, giving an empty
// region.
void setRect(pixman_region32_t* r, int left, int top, int right, int bottom) {
    // Swapped corners name the same rectangle.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int l = clampCoord(left), t = clampCoord(top);
    const int rr = clampCoord(right), b = clampCoord(bottom);
    pixman_region32_fini(r);
    if (rr <= l || b <= t)
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, l, t, unsigned(int64_t(rr) - l), unsigned(int64_t(b) - t));
}

// None of these kinds is 0, so a result can be told from REGION_ERROR even when the region is
// empty.
int kindOf(pixman_region32_t* r) {
    const int n = pixman_region32_n_rects(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

Hrgn createRectRgn(int left, int top, int right, int bottom) {
    auto* h = new RegionData;
    pixman_region32_init(&h->r);
    setRect(&h->r, left, top, right, bottom);
    return h;
}

Hrgn createRectsRgn(const Rect* rects, int count) {
    auto* h = new RegionData;
    pixman_region32_init(&h->r);
    for (int i = 0; rects && i < count; ++i) {
        const Rect& rc = rects[i];
        // Skipped before setRect, which would swap reversed corners and add a real rectangle.
        if (rc.empty()) continue;
        pixman_region32_t one;
        pixman_region32_init(&one);
        setRect(&one, rc.left, rc.top, rc.right, rc.bottom);
        pixman_region32_union(&h->r, &h->r, &one);
        pixman_region32_fini(&one);
    }
    return h;
}

Hrgn copyRgn(Hrgn r) {
    auto* h = new RegionData;
    pixman_region32_init(&h->r);
    if (r) pixman_region32_copy(&h->r, &r->r);
    return h;
}

void deleteRgn(Hrgn r) {
    if (!r) return;
    pixman_region32_fini(&r->r);
    delete r;
}

int combineRgn(Hrgn dest, Hrgn a, Hrgn b, int op) {
    if (!dest || !a) return REGION_ERROR;
    // RGN_COPY alone may come without b; the other operations read it.
    if (op != RGN_COPY && !b) return REGION_ERROR;
    bool ok = true;
    switch (op) {
    case RGN_AND: ok = pixman_region32_intersect(&dest->r, &a->r, &b->r); break;
    case RGN_OR: ok = pixman_region32_union(&dest->r, &a->r, &b->r); break;
    case RGN_DIFF: ok = pixman_region32_subtract(&dest->r, &a->r, &b->r); break;
    case RGN_COPY: ok = pixman_region32_copy(&dest->r, &a->r); break;
    case RGN_XOR: {
        // pixman has no xor: (a - b) + (b - a), built in temporaries because
        // dest may be a or b.
        pixman_region32_t ab, ba;
        pixman_region32_init(&ab);
        pixman_region32_init(&ba);
        ok = pixman_region32_subtract(&ab, &a->r, &b->r) &&
             pixman_region32_subtract(&ba, &b->r, &a->r) &&
             pixman_region32_union(&dest->r, &ab, &ba);
        pixman_region32_fini(&ab);
        pixman_region32_fini(&ba);
        break;
    }
    default: return REGION_ERROR;
    }
    if (!ok) return REGION_ERROR;
    return kindOf(&dest->r);
}

int offsetRgn(Hrgn r, int dx, int dy) {
    if (!r) return REGION_ERROR;
    if (pixman_region32_not_empty(&r->r)) {
        // The bounds are checked in 64 bits before anything moves, so a refused offset changes
        // nothing. With a right edge at 2^29, even dx = 1 fails. An empty region has nothing to
        // move and skips the check.
        const pixman_box32_t* e = pixman_region32_extents(&r->r);
        if (int64_t(e->x1) + dx < -kLimit || int64_t(e->x2) + dx > kLimit ||
            int64_t(e->y1) + dy < -kLimit || int64_t(e->y2) + dy > kLimit)
            return REGION_ERROR;
        pixman_region32_translate(&r->r, dx, dy);
    }
    return kindOf(&r->r);
}

bool rectInRegion(Hrgn r, const Rect& rc) {
    if (!r) return false;
    // Corners are ordered and clamped as in setRect, so a rectangle is tested in the form in which
    // it would have been stored. One with no width or height left meets nothing.
    int left = rc.left, top = rc.top, right = rc.right, bottom = rc.bottom;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    pixman_box32_t box{clampCoord(left), clampCoord(top), clampCoord(right), clampCoord(bottom)};
    if (box.x2 <= box.x1 || box.y2 <= box.y1) return false;
    return pixman_region32_contains_rectangle(&r->r, &box) != PIXMAN_REGION_OUT;
}

bool ptInRegion(Hrgn r, int x, int y) {
    if (!r) return false;
    return pixman_region32_contains_point(&r->r, x, y, nullptr);
}

int getRgnBox(Hrgn r, Rect* box) {
    if (!r) {
        // The box is written even on failure, so the caller does not read stale values. A null box
        // asks for the kind alone.
        if (box) *box = Rect{};
        return REGION_ERROR;
    }
    const int kind = kindOf(&r->r);
    if (box) {
        if (kind == NULLREGION) {
            *box = Rect{};
        } else {
            const pixman_box32_t* e = pixman_region32_extents(&r->r);
            *box = Rect{e->x1, e->y1, e->x2, e->y2};
        }
    }
    return kind;
}

void setRectRgn(Hrgn r, int left, int top, int right, int bottom) {
    if (r) setRect(&r->r, left, top, right, bottom);
}

std::vector<Rect> regionRects(Hrgn r) {
    std::vector<Rect> out;
    if (!r) return out;
    int n = 0;
    // The pointer refers to the region's own storage, so the boxes are copied out before the
    // region can change.
    const pixman_box32_t* boxes = pixman_region32_rectangles(&r->r, &n);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) out.push_back(Rect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return out;
}

bool equalRgn(Hrgn a, Hrgn b) {
    // A null handle equals nothing, not even another null.
    if (!a || !b) return false;
    return pixman_region32_equal(&a->r, &b->r);
}

}  // namespace plat
