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
// or its current mode for ENUM_CURRENT_SETTINGS.
bool enumDisplaySettings(int index, DevMode* mode);

// With CDS_FULLSCREEN and a mode: switches the display to that size (the
// bits per pixel are taken as a wish; the frequency is the system's) for
// the program's top-level windows: the active one, or the first visible,
// or the first made. The switch counts only when the window really gets a
// client area of the asked size; anything else is undone and reported as
// DISP_CHANGE_FAILED. DISP_CHANGE_BADMODE when the display offers no mode
// of that size. A window that is hidden at the switch is switched (and
// checked) when it is shown; if the check fails then, it comes back
// windowed at its old place.
// With null: back to the desktop's mode; every switched window becomes
// windowed again at its place from before the switch.
// DISP_CHANGE_SUCCESSFUL. (flags other than CDS_FULLSCREEN are ignored:
// nothing is stored for later sessions.)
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

}  // namespace plat
