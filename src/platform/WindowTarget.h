// The meeting point of the window layer and the drawing layer: where a
// window's pixels live. Each top-level window owns one framebuffer; child
// windows are rectangles inside it. The window layer implements these; the
// drawing layer's window device contexts use them from any thread.
#pragma once
#include "platform/Types.h"
#include <vector>

namespace plat {

struct WindowTarget {
    uint32_t* pixels = nullptr;   // top-level framebuffer, 0xAARRGGBB, rows top first
    int stride = 0;               // pixels per row
    int fbWidth = 0, fbHeight = 0;
    int originX = 0, originY = 0; // the window's client (0,0) in framebuffer pixels
    int clientWidth = 0, clientHeight = 0;
    // Where this window may draw, in framebuffer pixels: its client area
    // clipped by its ancestors, minus visible children when the window clips
    // its children. Empty when the window or an ancestor is hidden.
    std::vector<Rect> visible;
};

// Locks the framebuffer of hwnd's top-level window (a recursive lock, safe
// from any thread) and describes it. Returns false (and holds no lock) when
// hwnd is not a live window.
bool lockWindowTarget(Hwnd hwnd, WindowTarget& out);
// Unlocks, and queues `changed` (framebuffer pixels) for presentation by the
// main thread. An empty rectangle changes nothing on screen.
void unlockWindowTarget(Hwnd hwnd, const Rect& changed);

}  // namespace plat
