#include "platform/Shell.h"
#include "platform/Process.h"

#include <cctype>
#include <cerrno>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {

// The one folder whose files a file: address may name: the game's data
// folder, where its own page ships.
std::string dataFolder() { return dataDirectory(); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower((unsigned char)c));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The local path of a file: address ("file:///p", "file://localhost/p",
// "file:/p"), percent-decoded; false for anything else.
bool filePath(const std::string& url, std::string* path) {
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return false;
        std::string host = rest.substr(2, slash - 2);
        for (char& c : host) c = char(std::tolower((unsigned char)c));
        if (!host.empty() && host != "localhost") return false;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;   // relative: relative to what?
    path->clear();
    for (size_t i = 0; i < rest.size(); i++) {
        char c = rest[i];
        if (c == '?' || c == '#') return false;
        if (c == '%') {
            if (i + 2 >= rest.size()) return false;
            int a = hexValue(rest[i + 1]), b = hexValue(rest[i + 2]);
            if (a < 0 || b < 0 || (a == 0 && b == 0)) return false;
            c = char(a * 16 + b);
            i += 2;
        }
        *path += c;
    }
    return true;
}

std::string resolved(const std::string& p) {
    char* r = realpath(p.c_str(), nullptr);
    if (!r) return std::string();
    std::string out(r);
    std::free(r);
    return out;
}

}  // namespace

bool isOpenableUrlIn(const char* url, const std::string& folder) {
    if (!url) return false;
    std::string s(url);
    // No control characters: nothing that a handler could read as more than one address.
    for (unsigned char c : s)
        if (c < 32 || c == 127) return false;
    std::string lower;
    for (char c : s.substr(0, 8)) lower += char(std::tolower((unsigned char)c));
    if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0) return true;
    if (lower.rfind("file:", 0) != 0) return false;
    // A file only inside the folder, after every "..", "." and link is resolved.
    std::string path;
    if (!filePath(s, &path)) return false;
    std::string file = resolved(path), dir = resolved(folder);
    if (file.empty() || dir.empty() || file.compare(0, dir.size() + 1, dir + "/") != 0) return false;
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isOpenableUrl(const char* url) { return isOpenableUrlIn(url, dataFolder()); }

bool openUrl(const char* url) {
    if (!isOpenableUrl(url)) return false;
    pid_t child;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url), nullptr};
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped in the background so the opener never stays behind as a zombie.
    std::thread([child] {
        int status;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace plat
