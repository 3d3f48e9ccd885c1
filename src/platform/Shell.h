// Opening an address with the desktop's default handler.
#pragma once
#include <string>

namespace plat {

// Starts xdg-open with the address as its one argument (no shell). Only
// http: and https: addresses, and file: addresses of a file inside the
// game's data folder (its own page), are opened. True when it was started.
bool openUrl(const char* url);
// The check openUrl makes, for callers and tests.
bool isOpenableUrl(const char* url);
// The same check with file: addresses limited to `folder`.
bool isOpenableUrlIn(const char* url, const std::string& folder);

}  // namespace plat
