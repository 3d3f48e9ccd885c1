// Player data larger than a setting (the daily record): whole small files
// under $XDG_DATA_HOME/Marbelton/Quadrill (default ~/.local/share/...),
// written atomically (temporary file, fsync, rename), so a crash mid-write
// leaves the last good file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Files.h"

namespace plat {


// Reads a whole file of at most maxBytes. Missing: false and *missing true;
// unreadable or larger: false and *missing false.
bool readDataFile(const std::string& path, size_t maxBytes, std::string* text, bool* missing);

// Creates the folders, writes path.tmp.<pid>, syncs it, renames it over
// path and syncs the folder. False (and the old file untouched) on failure.
bool writeDataFileAtomically(const std::string& path, const std::string& text);

// Renames path to path.damaged (path.damaged.2, ... when taken) and
// returns the new name; empty when it could not be moved.
std::string moveDataFileAside(const std::string& path);

// Seconds since 1970-01-01 00:00 UTC, from the system's real-time clock.
int64_t utcSecondsNow();

}  // namespace plat
