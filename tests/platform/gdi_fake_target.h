// A stand-in for the window layer's framebuffers, so that window device
// contexts can be tested without a display. A test owns a FakeWindow and
// passes fake.hwnd() where a window handle is wanted.
#pragma once
#include "platform/WindowTarget.h"

#include <cstdint>
#include <mutex>
#include <vector>

struct FakeWindow {
    FakeWindow(int fbWidth, int fbHeight, int stride);
    ~FakeWindow();
    plat::Hwnd hwnd() { return reinterpret_cast<plat::Hwnd>(this); }

    // What lockWindowTarget reports (pixels and stride are filled in).
    plat::WindowTarget target;
    std::vector<uint32_t> pixels;      // exactly stride * fbHeight
    bool alive = true;

    // Bookkeeping the tests check.
    std::recursive_mutex lock;
    int lockDepth = 0;                 // locks currently held
    int locks = 0;                     // locks taken so far
    std::vector<plat::Rect> changes;   // non-empty rectangles given to unlock

    uint32_t at(int x, int y) const { return pixels[size_t(y) * target.stride + x]; }
};
