// A scratch folder for a fuzzer's files: under $TMPDIR (scripts/fuzz.sh
// gives each run a private one, memory-backed where it can), removed when
// the fuzzer exits normally.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::string fuzzScratchDir(const char* tag) {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/quadrill-fuzz-" + tag + "-XXXXXX";
    if (!mkdtemp(&tmpl[0])) std::abort();
    static std::string made;
    made = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
    });
    return tmpl;
}
