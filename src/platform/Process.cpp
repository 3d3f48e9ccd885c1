#include "platform/Process.h"

#include <limits.h>
#include <unistd.h>

namespace plat {

std::string programPath() {
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(buf, size_t(n));
}

}  // namespace plat
