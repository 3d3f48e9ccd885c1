// The program's own location, and the folder its data lives in.
#pragma once
#include <string>

namespace plat {

// Full path of the running program file ("" when it cannot be read).
std::string programPath();

// The data folder: everything the game reads "beside the program" (the
// resource library, image archives, loose pictures and sounds, its web
// page). The program's own folder when it holds Quadrill.dll (a build
// tree), else the installed data folder, found relative to the program
// (../share/quadrill for the default layout), so a moved install still
// finds its data. Canonical, without a trailing "/"; the program's folder
// when neither exists. Computed once.
const std::string& dataDirectory();

// The lookup behind dataDirectory, for a given program folder and data
// folder relative to it. Tests call it with folders of their own.
std::string findDataDirectory(const std::string& programDir, const std::string& relativeData);

// The data folder's relative place, as this program was configured.
const char* relativeDataDirectory();

// A file: address for a path ("/" kept, everything outside the unreserved
// characters percent-encoded).
std::string fileUrl(const std::string& path);

// Hands the heap's free pages back to the system: loading frees far more
// (file buffers, decoding) than the running game keeps.
void releaseFreeMemory();

}  // namespace plat
