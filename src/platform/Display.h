// Display modes, full-screen switching, work area and colour depth.
//
// These start the window layer's thread (see Window.h) and must be called
// on the main thread.
#pragma once
#include "platform/Messages.h"
#include "platform/Types.h"
#include <cstdint>

namespace plat {

struct DevMode {
    uint32_t fields = 0;            // DM_* bits naming the valid members
    uint32_t bitsPerPel = 0;        // bits of pixel storage (32 for 24-bit colour in 4 bytes)
    uint32_t pelsWidth = 0, pelsHeight = 0;
    uint32_t displayFlags = 0;      // DM_GRAYSCALE, DM_INTERLACED (never set here)
    uint32_t displayFrequency = 0;  // Hz, 0 when unknown
};

// The index-th mode of the primary display (index 0, 1, ... until false),
// or its current mode for ENUM_CURRENT_SETTINGS. Every display offers a
// 640 by 480 mode at 32 bits per pixel, listed after its own modes when it
// has none of its own.
bool enumDisplaySettings(int index, DevMode* mode);

// With CDS_FULLSCREEN and a mode the display offers (by size; the bits per
// pixel are taken as a wish): the program's top-level window (the active
// one, or the first visible, or the first made) covers its screen, its
// client area shown scaled (see the view in Window.h). The monitor keeps
// its real mode: SDL's desktop full screen, or a borderless window over
// the display where no window manager would carry that out. The switch
// counts only when the window really covers the screen; anything else is
// undone and reported as DISP_CHANGE_FAILED, the window left where it
// was. DISP_CHANGE_BADMODE for a size the display does not offer. A window
// that is hidden at the switch is checked when it is shown; if the check
// fails then, it comes back windowed at its old place.
// With null: every switched window becomes windowed again at its place and
// view size from before the switch. DISP_CHANGE_SUCCESSFUL.
// (flags other than CDS_FULLSCREEN are ignored: nothing is stored for later
// sessions.)
int changeDisplaySettings(const DevMode* mode, uint32_t flags);
// True while a full-screen switch is in force.
bool isDisplaySwitched();

// The usable desktop area (screen minus panels) in screen coordinates.
bool getWorkArea(Rect* rc);
// SPI_GETWORKAREA with pv a Rect*. False for other actions.
bool systemParametersInfo(uint32_t action, uint32_t param, void* pv, uint32_t winIni);
// SM_CXSCREEN, SM_CYSCREEN: the primary display's size. 0 otherwise.
int getSystemMetrics(int index);

// The desktop's colour depth as bits of pixel storage per pixel (32 on an
// ordinary X11 desktop of depth 24), planes 1. 32 when no display is known.
int screenBitsPerPixel();
int screenPlanes();

// ---- test support ----
// Makes every full-screen switch fail as a desktop that refuses one would.
void refuseFullScreenForTesting(bool refuse);

}  // namespace plat
