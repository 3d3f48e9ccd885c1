/*
 * Keeps whole data files for the player on top of the shared file helpers: reading tells a missing
 * file from an unusable one, and writing creates the folder first. A file can also be renamed out
 * of the way.
 */
#include "platform/DataFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::string folderOf(const std::string& f) {
    size_t slash = f.rfind('/');
    return slash == std::string::npos ? std::string(".") : f.substr(0, slash);
}

bool exists(const std::string& p) {
    // lstat also finds a dangling symlink, so that name counts as taken.
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

bool readDataFile(const std::string& path, size_t maxBytes, std::string* text, bool* missing) {
    struct stat st;
    *missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
    // The shared reader opens without blocking: a FIFO here must not hang.
    if (*missing || !readFileLimited(path, maxBytes, text, nullptr)) return false;
    // readFileLimited succeeds even when it has read past the limit, so the size decides here.
    return text->size() <= maxBytes;
}

bool writeDataFileAtomically(const std::string& path, const std::string& text) {
    return makeFolders(folderOf(path)) && writeFileAtomically(path, text, nullptr);
}

std::string moveDataFileAside(const std::string& path) {
    for (int i = 1; i < 1000; i++) {
        std::string to = path + ".damaged" + (i > 1 ? "." + std::to_string(i) : std::string());
        // rename would silently replace an earlier damaged copy.
        if (exists(to)) continue;
        if (std::rename(path.c_str(), to.c_str()) != 0) return std::string();
        return to;
    }
    return std::string();
}

int64_t utcSecondsNow() { return int64_t(std::time(nullptr)); }

}  // namespace plat
