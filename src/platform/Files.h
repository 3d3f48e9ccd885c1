// Player data files beyond the settings: where they live and how they are
// written (whole or not at all).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

// $XDG_DATA_HOME/Marbelton/Quadrill/<sub> (default ~/.local/share/...),
// without a trailing "/"; an XDG_DATA_HOME that is not absolute is ignored.
// "" when there is no home folder: nothing is saved then (never /tmp).
std::string playerDataFolder(const std::string& sub = std::string());
// The folder under which player data lives: xdgDataHome when absolute, else
// <home>/.local/share, the home being home when absolute, else passwdHome
// (the password database's entry); "" when there is none.
std::string dataHomeFolder(const char* xdgDataHome, const char* home, const char* passwdHome);
// The user's home in the password database; "" when there is no entry.
std::string passwdHomeFolder();

// Creates the folder and its parents (0700); true when it exists after.
bool makeFolders(const std::string& dir);

// Writes a temporary file beside path, fsyncs it, renames it over path and
// fsyncs the folder: a crash leaves the old file or the new one. False and
// the reason in *why on failure (the old file is then untouched).
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* why);

// Reads at most limit + 1 bytes (so a caller sees that a file is too
// large). False and the reason in *why when it cannot be read; a name that
// is not a regular file is refused (a FIFO would block).
bool readFileLimited(const std::string& path, size_t limit, std::string* out, std::string* why);

// The names (not paths) of the regular files in dir that end with suffix.
std::vector<std::string> filesIn(const std::string& dir, const std::string& suffix);

// This process's id (names of files that two running copies may write).
unsigned currentProcessId();

// Removes a file; false when it could not be removed (missing is true).
bool removeFile(const std::string& path);

}  // namespace plat
