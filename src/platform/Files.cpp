/*
 * Finds the player's data folder and does the file work beneath it. The folder comes from the
 * environment, or from the password database when neither variable holds an absolute path. Writes
 * go through a temporary file that replaces the target only once its bytes are synced, while reads
 * accept regular files only and stop soon after a size limit. Failures come back as false or an
 * empty result, some with a reason text.
 */
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

std::string passwdHomeFolder() {
    long max = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size_t(max > 0 ? max : 16384));
    struct passwd pw, *found = nullptr;
    // ERANGE means the buffer was too small, so it doubles until it reaches 1 MiB. The found entry
    // points into buf, hence the copy into a string on return.
    while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    return found && found->pw_dir ? found->pw_dir : "";
}

std::string dataHomeFolder(const char* xdgDataHome, const char* home, const char* passwdHome) {
    // Only absolute paths count: a relative or empty value falls through to the next source, and
    // with none left the result is empty.
    if (xdgDataHome && xdgDataHome[0] == '/') return xdgDataHome;
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    if (passwdHome && passwdHome[0] == '/') return std::string(passwdHome) + "/.local/share";
    return "";
}

std::string playerDataFolder(const std::string& sub) {
    const char* x = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    bool needPasswd = !(x && x[0] == '/') && !(home && home[0] == '/');
    std::string pw = needPasswd ? passwdHomeFolder() : std::string();
    std::string base = dataHomeFolder(x, home, needPasswd ? pw.c_str() : nullptr);
    // A shared folder such as /tmp is no place for a player's files.
    if (base.empty()) return base;
    std::string out = base + "/Marbelton/Quadrill";
    if (!sub.empty()) out += "/" + sub;
    return out;
}

bool makeFolders(const std::string& dir) {
    size_t i = 0;
    while (i < dir.size()) {
        // Searching from i + 1 steps over the slash at i: "/a/b" gives "/a", then "/a/b".
        size_t j = dir.find('/', i + 1);
        if (j == std::string::npos) j = dir.size();
        std::string cur = dir.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = j;
    }
    struct stat st;
    // EEXIST is also what mkdir reports for a plain file, so the final stat confirms a directory.
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        // write may take only part of the bytes; the loop goes on from done.
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* why) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // Beside the target, so the rename stays within one file system; the process id keeps two
    // running programs apart.
    std::string tmp = path + ".tmp." + std::to_string(getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    // Saved at once, because close and unlink can overwrite errno.
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (why) *why = std::strerror(err);
        return false;
    }
    // Syncing the folder makes the rename itself durable. Its failure is ignored, as the new file
    // is already in place.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        ::close(d);
    }
    return true;
}

bool readFileLimited(const std::string& path, size_t limit, std::string* out, std::string* why) {
    out->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "not a regular file";
        return false;
    }
    char buf[65536];
    // An oversized file still returns true, with more than limit bytes in out: at limit 10, a
    // 20-byte file can arrive whole. Callers must compare the size themselves.
    while (out->size() <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why) *why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out->append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

std::vector<std::string> filesIn(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() < suffix.size() || n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        struct stat st;
        // lstat leaves out symlinks, even those to regular files. Names come in readdir's order,
        // unsorted.
        if (lstat((dir + "/" + n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(n);
    }
    closedir(d);
    return names;
}

unsigned currentProcessId() { return unsigned(getpid()); }

// A file that is already gone counts as removed.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace plat
