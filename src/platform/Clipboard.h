// The desktop's clipboard (SDL's), for the daily board's share line.
#pragma once
#include <string>

namespace plat {

// Puts one line of text on the clipboard; from any thread (another
// thread's request is carried out on the main thread, so the caller must
// not hold a lock the main thread waits for). False without a display.
bool setClipboardText(const std::string& text);
// What the clipboard holds as text; empty when nothing or no display.
std::string clipboardText();

}  // namespace plat
