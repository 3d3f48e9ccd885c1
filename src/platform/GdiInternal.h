// Shared between Gdi.cpp and Font.cpp only: the insides of device
// contexts, bitmaps and palettes, and the drawing surface of one call.
#pragma once
#include "platform/Gdi.h"
#include "platform/RectList.h"
#include "platform/Region.h"
#include "platform/WindowTarget.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace plat {

// Bitmaps, fonts and palettes are counted: a DC (and each state it has
// saved) holds a reference to what it has selected, so deleting an object
// that a DC still mentions never leaves a dangling pointer behind.
struct GdiObject {
    std::atomic<int> refs{1};
    std::atomic<bool> deleted{false};
    bool stock = false;   // never counted, never freed
    virtual ~GdiObject() = default;
};
inline void gdiAddRef(GdiObject* o) {
    if (o && !o->stock) o->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void gdiRelease(GdiObject* o) {
    if (o && !o->stock && o->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

struct Bitmap : GdiObject {
    int width = 0, height = 0;
    uint32_t* pixels = nullptr;   // freed by deleteBitmap; null for the stock bitmap
    Dc* selectedIn = nullptr;     // the one DC that has it selected (guarded by the selection lock)
    ~Bitmap() override;
};

struct PaletteData : GdiObject {};

// Font counting lives in Font.cpp, where FontData is defined.
void fontAddRef(Hfont f);
void fontRelease(Hfont f);

struct DcState {
    Bitmap* bitmap = nullptr;     // memory DCs: never null (stock at least)
    Hfont font = nullptr;         // null: the stock font
    PaletteData* palette = nullptr;
    Hrgn clip = nullptr;          // owned copy; null: no clip
    uint32_t textColor = 0x000000;
    uint32_t bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
};

enum class DcKind { Memory, Window, Screen };

struct Dc {
    DcKind kind = DcKind::Memory;
    Hwnd hwnd = nullptr;          // window DCs
    Hrgn limit = nullptr;         // window DCs from getDCEx: owned
    DcState state;
    std::vector<DcState> saved;
};

// The pixels one drawing call may touch, found and (for window DCs) locked
// for the call's lifetime. Coordinates are device coordinates.
class Surface {
public:
    // bound (may be null) limits the clip list to that rectangle.
    Surface(Dc* dc, const Rect* bound);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool ok() const { return pixels_ != nullptr; }
    // Disjoint rectangles where drawing may land, each inside the buffer.
    const std::vector<Rect>& clip() const { return clip_; }
    uint32_t* row(int y) const { return pixels_ + (long long)(y + offY_) * stride_ + offX_; }
    // Records pixels drawn (for presentation of window DCs).
    void changed(const Rect& r);
    const Bitmap* bitmap() const { return bitmap_; }

private:
    Dc* dc_;
    bool locked_ = false;
    WindowTarget wt_;
    uint32_t* pixels_ = nullptr;
    long long stride_ = 0;
    int offX_ = 0, offY_ = 0;     // device -> buffer
    const Bitmap* bitmap_ = nullptr;
    std::vector<Rect> clip_;
    Rect changed_{};
};

// The device area without any clip: bitmap rectangle, client rectangle.
Rect deviceArea(Dc* dc);

// A rectangle from 64-bit edges, cut to the int range the layer allows.
Rect clampedRect(long long left, long long top, long long right, long long bottom);

}  // namespace plat
