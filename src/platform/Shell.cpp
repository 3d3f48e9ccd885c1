#include "platform/Shell.h"

#include <cctype>
#include <cerrno>
#include <thread>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

bool isOpenableUrl(const char* url) {
    if (!url) return false;
    std::string s(url);
    std::string lower;
    for (char c : s.substr(0, 8)) lower += char(std::tolower((unsigned char)c));
    bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || lower.rfind("file:", 0) == 0;
    if (!scheme) return false;
    // No control characters: nothing that a handler could read as more than one address.
    for (unsigned char c : s)
        if (c < 32 || c == 127) return false;
    return true;
}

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
