// Message boxes.
#pragma once
#include "platform/Messages.h"
#include "platform/Types.h"
#include <cstdint>

namespace plat {

// Shows text with caption and the buttons of type (MB_OK, MB_OKCANCEL,
// MB_YESNO; MB_DEFBUTTON2 makes the second button the default; MB_ICON*
// picks the look) and waits for the answer: IDOK, IDCANCEL, IDYES or IDNO.
// Escape, the close button or the window manager give IDCANCEL for
// OK/Cancel, IDNO for Yes/No and IDOK for OK. Any thread; owner may be null. A mouse capture
// is released first, and the box does not count as the program losing
// activation (Input.h).
// Without a display (or under the dummy or offscreen video driver) the
// caption and text go to standard error and the default button's answer is
// returned.
int messageBox(Hwnd owner, const char* text, const char* caption, uint32_t type);

}  // namespace plat
