// The per-user settings store: one text file per key under
// $XDG_CONFIG_HOME (default ~/.config). Key "Software\Maker\App" is the
// file Maker/App there. Every write re-reads the file under a lock, writes a
// temporary file, syncs it and renames it over the old one, so two running
// copies lose nothing and a crash leaves the last good file. A damaged file
// reads as missing values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

struct RegKey;
using Hkey = RegKey*;

enum RegType { REG_NONE = 0, REG_SZ = 1, REG_DWORD = 4 };
enum RegResult { REG_OK = 0, REG_NOT_FOUND = 2, REG_MORE_DATA = 234, REG_FAILED = 1 };

// Opens an existing key; null when it does not exist.
Hkey regOpenKey(const char* path);
// Opens the key, creating it (and its folders) when needed; null on failure.
Hkey regCreateKey(const char* path);
void regCloseKey(Hkey key);

// Sane caps on what the store takes: a longer name or text is refused
// (REG_FAILED), so every file the store writes stays small enough to read
// back whole.
const size_t REG_MAX_NAME = 255;
const size_t REG_MAX_TEXT = 65535;

// Reads a value. On entry *size is the buffer's size; on return the value's
// size (REG_SZ includes its terminating NUL). REG_MORE_DATA when the buffer
// is too small (nothing copied).
int regQueryValue(Hkey key, const char* name, int* type, void* data, size_t* size);
// Writes a value durably. REG_SZ data is the text and its NUL.
int regSetValue(Hkey key, const char* name, int type, const void* data, size_t size);
int regDeleteValue(Hkey key, const char* name);

// One change of a group: type REG_DWORD (data: 4 bytes) or REG_SZ (data:
// the text, no NUL) sets the value; REG_NONE deletes it.
struct RegChange {
    std::string name;
    int type;
    std::string data;
};
// Applies every change in one update of the file: afterwards the file holds
// either all of them or (after a crash or failure) none.
int regApply(Hkey key, const std::vector<RegChange>& changes);

// Reads the key's values and applies the changes `decide` makes of them, in
// one update under the store's lock, so nothing another process writes
// meanwhile is lost. `decide` gets every value (as regValues gives them) and
// returns REG_OK to write its changes; any other result writes nothing and
// is returned. REG_FAILED without a call when the file cannot be read.
using RegDecision = std::function<int(const std::vector<RegChange>& values, std::vector<RegChange>* changes)>;
int regTransact(Hkey key, const RegDecision& decide);

// Every value of the key, sorted by name, as changes that would set them
// (enumeration, for tools and the fuzzer).
std::vector<RegChange> regValues(Hkey key);

// The file that holds a key (for tests and tools).
std::string regKeyFile(const char* path);

}  // namespace plat
