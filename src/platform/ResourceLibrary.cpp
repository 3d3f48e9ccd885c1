/*
 * Serves resources out of zip archives and shares one open archive among all loads of the same
 * resolved path. loadLibrary finds or adds an entry in a process-wide table, and freeLibrary
 * removes it when its count reaches zero. loadResource unpacks an entry once and then answers from
 * the library's cache. One mutex guards the table, the counts, the caches and all reading from the
 * archives. Pointers to resource bytes belong to the library, so callers must stop using them
 * before the last freeLibrary.
 */
#include "platform/ResourceLibrary.h"
#include "platform/Process.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace plat {

struct Library {
    std::string path;
    zip_t* archive = nullptr;
    int loads = 0;
    // Keyed by "TYPE/NAME". Map nodes do not move when others are added, so pointers already
    // handed out stay valid as the cache grows.
    std::map<std::string, std::vector<unsigned char>> cache;
};

namespace {

std::mutex& tableLock() {
    static std::mutex m;
    return m;
}

std::map<std::string, Library*>& table() {
    static std::map<std::string, Library*> t;
    return t;
}

// One per thread, so a failure elsewhere cannot replace the text. A successful load does not clear
// it.
thread_local std::string lastError;

// Resources larger than this are refused: the archive is outside input.
const zip_uint64_t kMaxResource = 64u * 1024u * 1024u;

bool isFile(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The result is also the table key, so loadLibrary and libraryLoadCount must both go through here
// to mean the same library. An absolute name is taken as it is.
std::string resolve(const char* name) {
    std::string n(name);
    if (!n.empty() && n[0] == '/') return n;
    std::string beside = dataDirectory() + "/" + n;
    if (isFile(beside)) return beside;
    return n;
}

}  // namespace

Hmodule loadLibrary(const char* name) {
    if (!name || !*name) {
        lastError = "The resource library has no name.";
        return nullptr;
    }
    std::string path = resolve(name);
    // Held from the lookup to the insertion, so two threads loading the same file cannot both open
    // it.
    std::lock_guard<std::mutex> g(tableLock());
    auto it = table().find(path);
    if (it != table().end()) {
        it->second->loads++;
        return it->second;
    }
    if (!isFile(path)) {
        lastError = "The resource library " + path + " could not be found.";
        return nullptr;
    }
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        lastError = "The resource library " + path + " could not be opened: " + zip_error_strerror(&ze) + ".";
        zip_error_fini(&ze);
        return nullptr;
    }
    Library* lib = new Library;
    lib->path = path;
    lib->archive = z;
    lib->loads = 1;
    table()[path] = lib;
    return lib;
}

void freeLibrary(Hmodule lib) {
    if (!lib) return;
    std::lock_guard<std::mutex> g(tableLock());
    auto it = table().find(lib->path);
    if (it == table().end() || it->second != lib) return;
    if (--lib->loads > 0) return;
    table().erase(it);
    // The archive is only read, so it is closed without writing anything back.
    zip_discard(lib->archive);
    delete lib;
}

const unsigned char* loadResource(Hmodule lib, const char* type, const char* name, size_t* size) {
    if (size) *size = 0;
    if (!lib || !type || !name) return nullptr;
    std::string entry = std::string(type) + "/" + name;
    std::lock_guard<std::mutex> g(tableLock());
    auto c = lib->cache.find(entry);
    if (c != lib->cache.end()) {
        if (size) *size = c->second.size();
        return c->second.data();
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known and within the limit before the buffer is allocated from it; exactly
    // 64 MiB still passes.
    if (zip_stat(lib->archive, entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxResource)
        return nullptr;
    zip_file_t* f = zip_fopen(lib->archive, entry.c_str(), 0);
    if (!f) return nullptr;
    std::vector<unsigned char> data(st.size);
    zip_uint64_t got = 0;
    // zip_fread may return less than asked. Zero or a negative count ends the loop early, and the
    // size check below then rejects the entry.
    while (got < st.size) {
        zip_int64_t n = zip_fread(f, data.data() + got, st.size - got);
        if (n <= 0) break;
        got += zip_uint64_t(n);
    }
    zip_fclose(f);
    if (got != st.size) return nullptr;   // damaged entry: treat as missing
    // Cached only once read in full, so a failed read leaves no entry and a later call tries
    // again.
    auto& slot = lib->cache[entry];
    slot.swap(data);
    if (size) *size = slot.size();
    // A zero-length resource still has an address.
    static const unsigned char empty = 0;
    return slot.empty() ? &empty : slot.data();
}

int libraryLoadCount(const char* name) {
    if (!name) return 0;
    std::string path = resolve(name);
    std::lock_guard<std::mutex> g(tableLock());
    auto it = table().find(path);
    return it == table().end() ? 0 : it->second->loads;
}

std::string lastLibraryError() { return lastError; }

}  // namespace plat
