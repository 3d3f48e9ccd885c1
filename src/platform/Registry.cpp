#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

struct RegKey {
    std::string file;
};

namespace {

struct Value {
    int type = REG_NONE;
    std::string bytes;   // REG_DWORD: 4 bytes little-endian; REG_SZ: text without NUL
};
using Values = std::map<std::string, Value>;

const char kHeader[] = "# quadrill settings v1";

std::string configHome() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && x[0] == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

// "Software\Marbelton\Quadrill" -> "<config>/Marbelton/Quadrill". Components
// that could leave the folder are dropped.
std::string keyFile(const char* path) {
    std::string p = path ? path : "";
    std::string out = configHome();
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

std::string escape(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string o;
    for (unsigned char c : s) {
        if (c == '\\' || c == '=' || c < 32 || c >= 127) {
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

bool readAll(const std::string& file, std::string* text) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    text->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text->append(buf, n);
        if (text->size() > (1u << 20)) break;   // far larger than any real settings file
    }
    std::fclose(f);
    return true;
}

// Lines "name=d:<decimal>" and "name=s:<escaped text>". Lines that do not
// parse are skipped: a damaged file loses only what is damaged.
Values parse(const std::string& text) {
    Values v;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();   // a cut-off last line
        std::string line = text.substr(i, e - i);
        bool complete = e < text.size();
        i = e + 1;
        if (!complete || line.empty() || line[0] == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq + 2 >= line.size() || line[eq + 2] != ':') continue;
        std::string name;
        if (!unescape(line.substr(0, eq), &name) || name.empty()) continue;
        char kind = line[eq + 1];
        std::string body = line.substr(eq + 3);
        Value val;
        if (kind == 'd') {
            char* end = nullptr;
            errno = 0;
            long long n = std::strtoll(body.c_str(), &end, 10);
            if (body.empty() || *end || errno || n < INT32_MIN || n > UINT32_MAX) continue;
            uint32_t u = uint32_t(n);
            val.type = REG_DWORD;
            val.bytes.assign(reinterpret_cast<const char*>(&u), 4);
        } else if (kind == 's') {
            if (!unescape(body, &val.bytes)) continue;
            val.type = REG_SZ;
        } else {
            continue;
        }
        v[name] = val;
    }
    return v;
}

std::string format(const Values& v) {
    std::string o = std::string(kHeader) + "\n";
    for (auto& kv : v) {
        o += escape(kv.first);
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

Values load(const std::string& file) {
    std::string text;
    if (!readAll(file, &text)) return Values();
    return parse(text);
}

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
template <class Change>
int update(const std::string& file, Change change) {
    std::string lockPath = file + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return REG_FAILED;
    while (flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lock);
            return REG_FAILED;
        }
    }
    Values v = load(file);
    int result = change(v);
    if (result == REG_OK) {
        std::string tmp = file + ".tmp." + std::to_string(getpid());
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0 && writeFully(fd, format(v)) && fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (ok && std::rename(tmp.c_str(), file.c_str()) == 0) {
            int dir = ::open(dirOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                fsync(dir);
                ::close(dir);
            }
        } else {
            ::unlink(tmp.c_str());
            result = REG_FAILED;
        }
    }
    flock(lock, LOCK_UN);
    ::close(lock);
    return result;
}

bool isFile(const std::string& f) {
    struct stat st;
    return stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string regKeyFile(const char* path) { return keyFile(path); }

Hkey regOpenKey(const char* path) {
    std::string f = keyFile(path);
    if (!isFile(f)) return nullptr;
    return new RegKey{f};
}

Hkey regCreateKey(const char* path) {
    std::string f = keyFile(path);
    if (isFile(f)) return new RegKey{f};
    if (!mkdirs(dirOf(f))) return nullptr;
    int r = update(f, [](Values&) { return REG_OK; });
    if (r != REG_OK && !isFile(f)) return nullptr;
    return new RegKey{f};
}

void regCloseKey(Hkey key) { delete key; }

int regQueryValue(Hkey key, const char* name, int* type, void* data, size_t* size) {
    if (!key || !name) return REG_FAILED;
    Values v = load(key->file);
    auto it = v.find(name);
    if (it == v.end()) return REG_NOT_FOUND;
    const Value& val = it->second;
    size_t need = val.type == REG_SZ ? val.bytes.size() + 1 : val.bytes.size();
    if (type) *type = val.type;
    if (!size) return REG_OK;
    size_t have = *size;
    *size = need;
    if (!data) return REG_OK;
    if (have < need) return REG_MORE_DATA;
    std::memcpy(data, val.bytes.data(), val.bytes.size());
    if (val.type == REG_SZ) static_cast<char*>(data)[val.bytes.size()] = 0;
    return REG_OK;
}

int regSetValue(Hkey key, const char* name, int type, const void* data, size_t size) {
    if (!key || !name || !*name) return REG_FAILED;
    Value val;
    val.type = type;
    if (type == REG_DWORD) {
        if (size < 4 || !data) return REG_FAILED;
        val.bytes.assign(static_cast<const char*>(data), 4);
    } else if (type == REG_SZ) {
        const char* s = static_cast<const char*>(data);
        size_t n = 0;
        while (s && n < size && s[n]) n++;   // the text ends at its NUL
        val.bytes.assign(s ? s : "", n);
    } else {
        return REG_FAILED;
    }
    std::string n(name);
    return update(key->file, [&](Values& v) { v[n] = val; return REG_OK; });
}

int regDeleteValue(Hkey key, const char* name) {
    if (!key || !name) return REG_FAILED;
    std::string n(name);
    bool found = false;
    int r = update(key->file, [&](Values& v) {
        found = v.erase(n) > 0;
        return found ? REG_OK : REG_NOT_FOUND;
    });
    return r;
}

}  // namespace plat
