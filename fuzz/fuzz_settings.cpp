// libFuzzer target: arbitrary bytes as a settings file. Load, write back
// (an update that changes nothing), load again: the same values; a file
// kept aside as damaged holds the bytes given; and a second write-back
// gives the same file byte for byte.
#include "fuzz_scratch.h"
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const char* kKey = "Software\\Fuzz\\Settings";

std::string fileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool same(const std::vector<plat::RegChange>& a, const std::vector<plat::RegChange>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].data != b[i].data) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every write-back syncs: scripts/fuzz.sh puts TMPDIR in memory where it can.
    static const std::string d = fuzzScratchDir("settings");
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static std::string path = plat::regKeyFile(kKey);
    static plat::Hkey key = plat::regCreateKey(kKey);
    if (!key) std::abort();
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::vector<plat::RegChange> first = plat::regValues(key);
    if (plat::regApply(key, {}) != plat::REG_OK) std::abort();
    // A file that did not parse was kept aside as it was, byte for byte.
    static std::string aside = path + ".damaged";
    if (access(aside.c_str(), F_OK) == 0) {
        if (fileText(aside) != std::string(reinterpret_cast<const char*>(data), size)) {
            std::fprintf(stderr, "the file kept aside is not the damaged one\n");
            std::abort();
        }
        std::remove(aside.c_str());
    }
    std::vector<plat::RegChange> second = plat::regValues(key);
    if (!same(first, second)) {
        std::fprintf(stderr, "values changed by a write-back: %zu before, %zu after\n", first.size(), second.size());
        std::abort();
    }
    std::string written = fileText(path);
    if (plat::regApply(key, {}) != plat::REG_OK) std::abort();
    if (fileText(path) != written) {
        std::fprintf(stderr, "a second write-back changed the file\n");
        std::abort();
    }
    return 0;
}
