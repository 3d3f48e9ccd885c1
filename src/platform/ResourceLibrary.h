// The resource library: a zip archive whose entry "TYPE/NAME" is the
// resource NAME of type TYPE. Loads are counted per file, like the
// original's library loader.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

struct Library;
using Hmodule = Library*;

// Opens (or counts one more load of) the library. A relative name is looked
// for in the data folder (plat::dataDirectory) first, then in the current
// directory. Null on failure; lastLibraryError() then tells why.
Hmodule loadLibrary(const char* name);
// Drops one load; the last one closes the archive and frees its resources.
void freeLibrary(Hmodule lib);

// The bytes of a resource, read whole on first use and kept until the
// library's last load goes. Null (and *size 0) when there is no such entry.
const unsigned char* loadResource(Hmodule lib, const char* type, const char* name, size_t* size);

// How many loads the library file behind `name` has now (0 when not loaded).
int libraryLoadCount(const char* name);

// Readable text of the calling thread's last loadLibrary failure.
std::string lastLibraryError();

}  // namespace plat
