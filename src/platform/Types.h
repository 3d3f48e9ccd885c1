// Basic types shared by every platform service.
#pragma once
#include <cstdint>

namespace plat {

struct Rect {   // left/top inclusive, right/bottom exclusive
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

struct Point { int x = 0, y = 0; };

// Opaque handles. Each is owned by exactly one wrapper object above the layer.
struct Window;   using Hwnd = Window*;      // windows, messages, input (Window.h)
struct Dc;       using Hdc = Dc*;           // device contexts (Gdi.h)
struct Bitmap;   using Hbitmap = Bitmap*;   // 32-bit top-down pixel buffers (Gdi.h)
struct RegionData; using Hrgn = RegionData*; // clip regions (Region.h)
struct FontData; using Hfont = FontData*;   // fonts (Font.h)
struct CursorData; using Hcursor = CursorData*;
struct IconData; using Hicon = IconData*;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

}  // namespace plat
