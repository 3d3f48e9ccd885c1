#include "platform/Process.h"

#include <limits.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Set by the build from the install layout (bin to share/quadrill, or
// games to share/games/quadrill); relative, so no build or install path
// is compiled in.
#ifndef QUADRILL_RELATIVE_DATADIR
#define QUADRILL_RELATIVE_DATADIR "../share/quadrill"
#endif

namespace plat {

namespace {

bool isFile(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string canonical(const std::string& p) {
    char* r = realpath(p.c_str(), nullptr);
    if (!r) return p;
    std::string s(r);
    free(r);
    return s;
}

}  // namespace

std::string programPath() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(buf, size_t(n));
}

const char* relativeDataDirectory() { return QUADRILL_RELATIVE_DATADIR; }

std::string findDataDirectory(const std::string& programDir, const std::string& relativeData) {
    // The build tree keeps the data beside the program.
    if (isFile(programDir + "/Quadrill.dll")) return canonical(programDir);
    std::string installed = relativeData.empty() || relativeData[0] == '/' ? relativeData
                                                                            : programDir + "/" + relativeData;
    if (!installed.empty() && isFile(installed + "/Quadrill.dll")) return canonical(installed);
    // Neither: the program's folder, so errors name the place looked first.
    return programDir;
}

const std::string& dataDirectory() {
    static const std::string dir = [] {
        std::string exe = programPath();
        size_t slash = exe.rfind('/');
        std::string programDir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
        if (programDir.empty()) programDir = "/";
        return findDataDirectory(programDir, relativeDataDirectory());
    }();
    return dir;
}

std::string fileUrl(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

void releaseFreeMemory() { malloc_trim(0); }

}  // namespace plat
