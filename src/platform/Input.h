// Mouse capture, keyboard focus, activation, key state and translation.
//
// All of these belong to the main thread (the window layer's thread, see
// Window.h); setFocus fails when called elsewhere. The key state follows the
// keys as the main thread has read them from the queue.
#pragma once
#include "platform/Messages.h"
#include "platform/Types.h"
#include <cstdint>

namespace plat {

// ---- mouse capture ----
// While a window holds the capture, every mouse message goes to it, with
// client coordinates that may lie outside its client area (even outside
// the SDL window). Taking the capture from another window sends that one
// WM_CAPTURECHANGED (lParam: the new holder). Returns the previous holder.
Hwnd setCapture(Hwnd hwnd);
// Sends the holder WM_CAPTURECHANGED (lParam 0). True.
bool releaseCapture();
Hwnd getCapture();

// ---- keyboard focus ----
// Gives hwnd the keyboard focus: WM_KILLFOCUS to the old focus window, then
// WM_SETFOCUS to hwnd. Returns the previous focus window; null when called
// off the main thread, for a dead window, or when no window had the focus.
Hwnd setFocus(Hwnd hwnd);
Hwnd getFocus();

// ---- activation ----
// The active top-level window of this program (null when another program's
// window is active). Activation changes send WM_ACTIVATE: wParam WA_INACTIVE
// or WA_ACTIVE, lParam the window on the other side of the change, null
// when that window does not belong to this program (so
// getWindowThreadProcessId of it gives process 0). While a message box of
// this program is up, the box stands on the other side.
Hwnd getActiveWindow();
// Activates a top-level window (WM_ACTIVATE pair) and asks the desktop to
// raise it. Returns the previously active window. Main thread.
Hwnd setActiveWindow(Hwnd hwnd);

// ---- key state ----
// Bit 0x8000 set while the key is down; bit 0x0001 the toggle state (Caps
// Lock, Num Lock, Scroll Lock; for other keys it flips on each press).
// VK_SHIFT, VK_CONTROL and VK_MENU combine their left and right keys;
// VK_LBUTTON, VK_RBUTTON and VK_MBUTTON follow the mouse buttons.
int16_t getKeyState(int vk);
// 256 bytes: 0x80 down, 0x01 toggled, per virtual key.
bool getKeyboardState(uint8_t state[256]);

// Translates a key press into its character. scanCode and the key state
// describe the press (pass the lParam of WM_KEYDOWN, or just its scan code
// bits, and getKeyboardState).
//
// The character is, in this order:
//  1. the text the desktop produced for this key press (SDL text input:
//     keyboard layout, Shift, AltGr, dead keys), when the press being
//     handled is the most recent key press read from the queue and that
//     text is one character of Latin-1;
//  2. otherwise, from the layout's key (SDL_GetKeyFromScancode) and the
//     given state: Return 13, Escape 27, Backspace 8, Tab 9, Space 32;
//     Ctrl+letter its control code (1-26); letters upper case when exactly
//     one of Shift and Caps Lock is on, otherwise lower case; other
//     printable Latin-1 keys their unshifted character when Shift is up.
// Writes the character to out[0] and returns 1, or returns 0 when the key
// gives no character. flags is unused.
int toAscii(uint32_t vk, uint32_t scanCode, const uint8_t state[256], uint16_t* out, uint32_t flags);

// The cursor position in screen coordinates, as the latest mouse input
// reported it.
bool getCursorPos(Point* pt);

// The SDL scan code ↔ virtual-key mapping the layer uses (for tests and
// tools): the virtual key of an SDL key press.
uint32_t virtualKeyFromSdl(int sdlScancode, int sdlKeycode);

}  // namespace plat
