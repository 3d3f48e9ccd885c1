// Cursors and icons.
//
// Handles can be made at any time, even during static initialisation: the
// SDL object behind one is made on the main thread when it is first shown.
// Where the video driver has no cursors (the dummy driver), showing one
// fails quietly and cursorError() tells why.
#pragma once
#include "platform/Messages.h"
#include "platform/Types.h"
#include <cstdint>
#include <string>

namespace plat {

// A system cursor (IDC_ARROW, IDC_WAIT, IDC_HAND, IDC_IBEAM, IDC_CROSS,
// IDC_SIZEALL, IDC_NO). The same handle for the same id; never destroyed.
// Null for an unknown id.
Hcursor loadCursor(int id);
// A cursor from a width x height picture (0xAARRGGBB, straight alpha,
// rows top first; copied) with its hot spot. Null for a size <= 0 or > 256,
// or a hot spot outside the picture.
Hcursor createCursor(int width, int height, int hotX, int hotY, const uint32_t* pixels);
// Frees a cursor made by createCursor (system cursors stay). If it is the
// one shown, the arrow comes back.
bool destroyCursor(Hcursor cursor);

// Shows the cursor over the program's windows (null hides it). Returns the
// previous one. From another thread the change is handed to the main thread.
Hcursor setCursor(Hcursor cursor);
Hcursor getCursor();
// The last reason the desktop could not show a cursor ("" when it could).
std::string cursorError();

// An icon from a width x height picture (0xAARRGGBB; copied). Null for a
// size <= 0 or > 1024. Set it on a top-level window with WM_SETICON.
Hicon createIcon(int width, int height, const uint32_t* pixels);
// Frees an icon; windows that show it keep their picture.
bool destroyIcon(Hicon icon);
bool iconSize(Hicon icon, int* width, int* height);

}  // namespace plat
