#include "platform/Registry.h"

#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

// What an Hkey points to. regOpenKey and regCreateKey allocate it, and the caller owns it until
// regCloseKey.
struct RegKey {
    std::string file;
};

namespace {

// REG_NONE marks a value not filled in; regApply uses that state to mean "delete this name".
struct Value {
    int type = REG_NONE;
    std::string bytes;   // REG_DWORD: 4 bytes little-endian; REG_SZ: text without NUL
};
using Values = std::map<std::string, Value>;

const char kHeader[] = "# quadrill settings v1";

std::string configHome() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    bool needPasswd = !(x && x[0] == '/') && !(home && home[0] == '/');
    std::string pw = needPasswd ? passwdHomeFolder() : std::string();
    return regConfigFolder(x, home, needPasswd ? pw.c_str() : nullptr);
}

// "Software\Marbelton\Quadrill" -> "<config>/Marbelton/Quadrill". Components
// that could leave the folder are dropped.
std::string keyFile(const char* path) {
    std::string p = path ? path : "";
    std::string out = configHome();
    if (out.empty()) return out;
    size_t i = 0;
    bool first = true;
    while (i <= p.size()) {
        size_t j = p.find_first_of("\\/", i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        i = j + 1;
        if (first && (part == "Software" || part == "SOFTWARE")) { first = false; continue; }
        first = false;
        if (part.empty() || part == "." || part == "..") continue;
        out += "/" + part;
    }
    return out;
}

// Creates each leading part in turn: "/a/b" tries "/a" and then "/a/b". Parts that exist are
// accepted through EEXIST. On false, errno still holds mkdir's reason, which regCreateKey reports.
bool mkdirs(const std::string& dir) {
    std::string cur;
    size_t i = 0;
    while (i < dir.size()) {
        size_t j = dir.find('/', i + 1);
        if (j == std::string::npos) j = dir.size();
        cur = dir.substr(0, j);
        if (!cur.empty() && mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = j;
    }
    return true;
}

std::string dirOf(const std::string& f) { return f.substr(0, f.rfind('/')); }

// A name is the start of its line: a leading "#" would read as a comment.
std::string escape(const std::string& s, bool lineStart = false) {
    static const char hex[] = "0123456789abcdef";
    std::string o;
    for (unsigned char c : s) {
        bool comment = lineStart && o.empty() && c == '#';
        // Escaping "=" lets parse() split at the first "=" of a line, and escaping control bytes
        // keeps a newline in a text from ending its line. "a=b" is stored as "a\x3db". Bytes from
        // 127 up are escaped too, so the file is plain ASCII.
        if (c == '\\' || c == '=' || c < 32 || c >= 127 || comment) {
            o += "\\x";
            o += hex[c >> 4];
            o += hex[c & 15];
        } else {
            o += char(c);
        }
    }
    return o;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses escape(). The only escape it knows is "\x" with two hex digits; anything else, or one
// cut short, gives false. *out may then hold a partial result, so callers must drop it.
bool unescape(const std::string& s, std::string* out) {
    out->clear();
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') { *out += s[i]; continue; }
        if (i + 3 >= s.size() || s[i + 1] != 'x') return false;
        int a = hexDigit(s[i + 2]), b = hexDigit(s[i + 3]);
        if (a < 0 || b < 0) return false;
        *out += char(a * 16 + b);
        i += 3;
    }
    return true;
}

// Once per process: the player learns that settings and scores are not kept.
std::atomic<bool> unsavedReported{false};

void reportUnsavedLine(const std::string& line) {
    if (unsavedReported.exchange(true)) return;
    std::fprintf(stderr, "quadrill: %s\n", line.c_str());
}

void reportUnsaved(const std::string& file, const char* why) {
    reportUnsavedLine("settings cannot be saved in " + file + ": " + why);
}

const char kNotRegular[] = "not a regular file; playing with the default settings";

// The whole file, however large. A missing file is an empty store; false
// when it exists but could not be read whole, and must then not be
// written back. Only a regular file is read: opening a FIFO (or a device)
// would block, or read without end, with the store's lock held.
bool readAll(const std::string& file, std::string* text) {
    text->clear();
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reportUnsaved(file, kNotRegular);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) text->append(buf, size_t(n));
        else if (n == 0) break;
        else if (errno != EINTR) { ok = false; break; }
    }
    ::close(fd);
    return ok;
}

// Lines "name=d:<decimal>" and "name=s:<escaped text>" after the header.
// Lines that do not parse are skipped: a damaged file loses only what is
// damaged. *damaged tells whether anything was skipped (a missing header, a
// line that does not parse, a cut-off last line).
Values parse(const std::string& text, bool* damaged = nullptr) {
    Values v;
    size_t i = 0;
    bool bad = !text.empty() && text.compare(0, sizeof kHeader, std::string(kHeader) + "\n") != 0;
    auto skip = [&bad] { bad = true; };
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();   // a cut-off last line
        std::string line = text.substr(i, e - i);
        bool complete = e < text.size();
        i = e + 1;
        if (!complete) { skip(); continue; }
        if (line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 2 >= line.size() || line[eq + 2] != ':') { skip(); continue; }
        std::string name;
        if (!unescape(line.substr(0, eq), &name) || name.empty()) { skip(); continue; }
        char kind = line[eq + 1];
        std::string body = line.substr(eq + 3);
        Value val;
        if (kind == 'd') {
            char* end = nullptr;
            errno = 0;
            long long n = std::strtoll(body.c_str(), &end, 10);
            if (body.empty() || *end || errno || n < INT32_MIN || n > UINT32_MAX) { skip(); continue; }
            uint32_t u = uint32_t(n);
            val.type = REG_DWORD;
            val.bytes.assign(reinterpret_cast<const char*>(&u), 4);
        } else if (kind == 's') {
            if (!unescape(body, &val.bytes)) { skip(); continue; }
            val.type = REG_SZ;
        } else {
            skip();
            continue;
        }
        v[name] = val;
    }
    if (damaged) *damaged = bad;
    return v;
}

// The map's order makes equal contents give equal files. A REG_DWORD is written as signed, so
// 4294967295 comes out as "-1", which parse() turns back into the same bytes. Its value must hold
// 4 bytes here; makeValue() and parse() both see to that.
std::string format(const Values& v) {
    std::string o = std::string(kHeader) + "\n";
    for (auto& kv : v) {
        o += escape(kv.first, true);
        if (kv.second.type == REG_DWORD) {
            int32_t n;
            std::memcpy(&n, kv.second.bytes.data(), 4);
            o += "=d:" + std::to_string(n) + "\n";
        } else {
            o += "=s:" + escape(kv.second.bytes) + "\n";
        }
    }
    return o;
}

Values load(const std::string& file, bool* whole = nullptr, bool* damaged = nullptr) {
    std::string text;
    bool ok = readAll(file, &text);
    if (whole) *whole = ok;
    if (damaged) *damaged = false;
    if (!ok) return Values();
    return parse(text, damaged);
}

// A file that did not parse as settings is kept as it is under a name of
// its own, "<file>.damaged" (or ".damaged.1" and on when that is taken), before
// the first write replaces it with what could be read of it. A hard link
// keeps the file in place until the write's rename.
bool keepAside(const std::string& file) {
    for (int n = 0; n < 10; n++) {
        std::string aside = file + ".damaged" + (n ? "." + std::to_string(n) : std::string());
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) continue;
        if (::link(file.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (std::rename(file.c_str(), aside.c_str()) != 0) break;
        }
        std::fprintf(stderr, "quadrill: %s is not a readable settings file: kept as %s, a new one is written\n",
                     file.c_str(), aside.c_str());
        return true;
    }
    reportUnsaved(file, "the damaged settings file cannot be kept aside");
    return false;
}

// Temporary files "<file>.tmp.<pid>" of writers that were killed mid-write.
// Called under the lock, so no live writer of ours is between its write and
// its rename; a file whose process still runs is left alone.
void removeStaleTemporaries(const std::string& file) {
    std::string dir = dirOf(file);
    // For "/c/Maker/App" the prefix is "App.tmp."; the + 1 skips the slash. The lock file
    // "App.lock" does not match it.
    std::string prefix = file.substr(dir.size() + 1) + ".tmp.";
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = n.substr(prefix.size());
        // At most nine digits, so the number fits a 32-bit pid_t without overflow.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        pid_t pid = pid_t(std::atol(digits.c_str()));
        // Our own number is skipped because update() opens that name with O_TRUNC and so reuses
        // any leftover.
        if (pid <= 0 || pid == getpid()) continue;
        // Signal 0 only asks whether the process exists. Any error but ESRCH, such as EPERM for
        // another user's process, does not prove it gone, so the file stays.
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        ::unlink((dir + "/" + n).c_str());
    }
    closedir(d);
}

// write() may take only part of the data, so the loop goes on from what was accepted; an
// interrupted call is simply repeated.
bool writeFully(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Applies one change to the file under an exclusive lock on a side file,
// re-reading first so another process's writes are kept.
// Applies one change to the file under an exclusive lock on a side file,
// re-reading first so another process's writes are kept.
template <class Change>
int update(const std::string& file, Change change) {
    std::string lockPath = file + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        reportUnsaved(file, std::strerror(errno));
        return REG_FAILED;
    }
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            reportUnsaved(file, std::strerror(errno));
            ::close(lock);
            return REG_FAILED;
        }
    }
    removeStaleTemporaries(file);
    bool whole = false, damaged = false;
    Values v = load(file, &whole, &damaged);
    // A file not read whole is never replaced by what was read of it.
    int result = whole ? change(v) : REG_FAILED;
    if (!whole) reportUnsaved(file, "the settings file cannot be read");
    if (result == REG_OK && damaged && !keepAside(file)) result = REG_FAILED;
    if (result == REG_OK) {
        std::string tmp = file + ".tmp." + std::to_string(getpid());
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && writeFully(fd, format(v)) && fsync(fd) == 0;
        int err = errno;
        if (fd >= 0) ::close(fd);
        if (ok && std::rename(tmp.c_str(), file.c_str()) == 0) {
            int dir = ::open(dirOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                fsync(dir);
                ::close(dir);
            }
        } else {
            if (ok) err = errno;
            ::unlink(tmp.c_str());
            reportUnsaved(file, std::strerror(err));
            result = REG_FAILED;
        }
    }
    flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

// A change as the store keeps it; false for what it refuses.
bool makeValue(const std::string& name, int type, const char* data, size_t size, Value* val) {
    // Lengths are counted in bytes before escaping, which can make a byte four characters long in
    // the file.
    if (name.empty() || name.size() > REG_MAX_NAME) return false;
    val->type = type;
    if (type == REG_DWORD) {
        if (size < 4 || !data) return false;
        // Only the first 4 bytes are kept; longer data is accepted.
        val->bytes.assign(data, 4);
    } else if (type == REG_SZ) {
        size_t n = 0;
        while (data && n < size && data[n]) n++;   // the text ends at its NUL
        if (n > REG_MAX_TEXT) return false;
        val->bytes.assign(data ? data : "", n);
    } else {
        return false;
    }
    return true;
}

// A settings file that is a link (into a dotfiles folder, say) is written
// through: the link's target, resolved once when the key opens, gets the
// writes, so the rename that replaces the file keeps the link. A target that
// does not exist yet is made, as the file itself would be.
std::string resolveLinks(const std::string& file) {
    std::string f = file;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(f.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return f;
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
        ssize_t n = readlink(f.c_str(), buf.data(), buf.size());
        if (n <= 0 || size_t(n) >= buf.size()) return f;
        std::string target(buf.data(), size_t(n));
        f = target[0] == '/' ? target : dirOf(f) + "/" + target;
    }
    return f;   // a loop of links: opening it fails, as it should
}

enum class FileState { MISSING, REGULAR, UNUSABLE };

// Only a regular file (or none yet) can be the store: anything else is named
// in one line and the game runs with its defaults.
FileState fileState(const std::string& f) {
    struct stat st;
    if (stat(f.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileState::MISSING;
        reportUnsaved(f, std::strerror(errno));
        return FileState::UNUSABLE;
    }
    if (S_ISREG(st.st_mode)) return FileState::REGULAR;
    reportUnsaved(f, kNotRegular);
    return FileState::UNUSABLE;
}

// The key's file, links resolved; "" (said once) without a home folder.
std::string openFile(const char* path) {
    std::string f = keyFile(path);
    if (f.empty()) {
        reportUnsavedLine(
            "settings cannot be saved: no home folder (HOME is not set and the password database has no entry); "
            "playing with the default settings");
        return f;
    }
    return resolveLinks(f);
}

}  // namespace

std::string regConfigFolder(const char* xdgConfigHome, const char* home, const char* passwdHome) {
    if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
    if (home && home[0] == '/') return std::string(home) + "/.config";
    if (passwdHome && passwdHome[0] == '/') return std::string(passwdHome) + "/.config";
    return "";
}

std::string regKeyFile(const char* path) { return keyFile(path); }

Hkey regOpenKey(const char* path) {
    std::string f = openFile(path);
    if (f.empty() || fileState(f) != FileState::REGULAR) return nullptr;
    return new RegKey{f};
}

Hkey regCreateKey(const char* path) {
    std::string f = openFile(path);
    if (f.empty()) return nullptr;
    FileState state = fileState(f);
    if (state == FileState::REGULAR) return new RegKey{f};
    if (state == FileState::UNUSABLE) return nullptr;
    if (!mkdirs(dirOf(f))) {
        reportUnsaved(dirOf(f), std::strerror(errno));
        return nullptr;
    }
    int r = update(f, [](Values&) { return REG_OK; });
    if (r != REG_OK && fileState(f) != FileState::REGULAR) return nullptr;
    return new RegKey{f};
}

void regCloseKey(Hkey key) { delete key; }

int regQueryValue(Hkey key, const char* name, int* type, void* data, size_t* size) {
    if (!key || !name) return REG_FAILED;
    Values v = load(key->file);
    auto it = v.find(name);
    if (it == v.end()) return REG_NOT_FOUND;
    const Value& val = it->second;
    // Text is stored without its NUL, so "abc" needs 4 bytes; a REG_DWORD also needs 4.
    size_t need = val.type == REG_SZ ? val.bytes.size() + 1 : val.bytes.size();
    if (type) *type = val.type;
    if (!size) return REG_OK;
    size_t have = *size;
    *size = need;
    // Null data with a size pointer asks for the size alone. A buffer of 3 for "abc" gives
    // REG_MORE_DATA with *size set to 4, so the caller can allocate and ask again.
    if (!data) return REG_OK;
    if (have < need) return REG_MORE_DATA;
    std::memcpy(data, val.bytes.data(), val.bytes.size());
    if (val.type == REG_SZ) static_cast<char*>(data)[val.bytes.size()] = 0;
    return REG_OK;
}

int regSetValue(Hkey key, const char* name, int type, const void* data, size_t size) {
    if (!key || !name) return REG_FAILED;
    Value val;
    std::string n(name);
    if (!makeValue(n, type, static_cast<const char*>(data), size, &val)) return REG_FAILED;
    return update(key->file, [&](Values& v) { v[n] = val; return REG_OK; });
}

namespace {

// Changes as the store keeps them; false when it refuses one of them.
bool makeChanges(const std::vector<RegChange>& changes, std::vector<std::pair<std::string, Value>>* vals) {
    for (const RegChange& c : changes) {
        Value val;
        if (c.type == REG_NONE) {
            if (c.name.empty()) return false;
        } else if (!makeValue(c.name, c.type, c.data.data(), c.data.size(), &val)) {
            return false;
        }
        vals->emplace_back(c.name, val);
    }
    return true;
}

void applyChanges(const std::vector<std::pair<std::string, Value>>& vals, Values* v) {
    for (auto& nv : vals) {
        if (nv.second.type == REG_NONE) v->erase(nv.first);
        else (*v)[nv.first] = nv.second;
    }
}

std::vector<RegChange> listed(const Values& v) {
    std::vector<RegChange> out;
    for (auto& kv : v) out.push_back(RegChange{kv.first, kv.second.type, kv.second.bytes});
    return out;
}

}  // namespace

std::vector<RegChange> regValues(Hkey key) {
    if (!key) return std::vector<RegChange>();
    return listed(load(key->file));
}

int regApply(Hkey key, const std::vector<RegChange>& changes) {
    if (!key) return REG_FAILED;
    std::vector<std::pair<std::string, Value>> vals;
    if (!makeChanges(changes, &vals)) return REG_FAILED;
    return update(key->file, [&](Values& v) {
        applyChanges(vals, &v);
        return REG_OK;
    });
}

int regTransact(Hkey key, const RegDecision& decide) {
    if (!key || !decide) return REG_FAILED;
    return update(key->file, [&](Values& v) {
        std::vector<RegChange> changes;
        int r = decide(listed(v), &changes);
        if (r != REG_OK) return r;
        std::vector<std::pair<std::string, Value>> vals;
        if (!makeChanges(changes, &vals)) return int(REG_FAILED);
        applyChanges(vals, &v);
        return int(REG_OK);
    });
}

int regDeleteValue(Hkey key, const char* name) {
    if (!key || !name) return REG_FAILED;
    std::string n(name);
    bool found = false;
    int r = update(key->file, [&](Values& v) {
        found = v.erase(n) > 0;
        // REG_NOT_FOUND makes update() skip the write, so deleting an absent name does not rewrite
        // the file.
        return found ? REG_OK : REG_NOT_FOUND;
    });
    return r;
}

}  // namespace plat
