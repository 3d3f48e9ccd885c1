// Opening an address with the desktop's default handler.
#pragma once

namespace plat {

// Starts xdg-open with the address as its one argument (no shell). Only
// http:, https: and file: addresses are opened. True when it was started.
bool openUrl(const char* url);
// The check openUrl makes, for callers and tests.
bool isOpenableUrl(const char* url);

}  // namespace plat
