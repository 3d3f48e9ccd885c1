// Scratch folders for tests: made under $TMPDIR (GoogleTest's TempDir,
// /tmp without it) and removed with all they hold, so a run leaves nothing
// behind and parallel runs from other checkouts keep apart.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testutil {

// TMPDIR/quadrill-<tag>-XXXXXX, made private to this user; "" if it cannot be.
inline std::string makeScratchDir(const std::string& tag) {
    std::string tmpl = ::testing::TempDir() + "quadrill-" + tag + "-XXXXXX";
    return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

// Removes a scratch folder and everything below it (links are not followed).
inline void removeScratchDir(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// A scratch folder that lives as long as its holder.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) : path(makeScratchDir(tag)) {}
    ~ScratchDir() { removeScratchDir(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    bool ok() const { return !path.empty(); }
    const std::string path;
};

// A folder for the whole test process, removed at its exit.
inline const std::string& processScratchDir(const std::string& tag) {
    static const std::string dir = [&] {
        std::string d = makeScratchDir(tag);
        static std::string toRemove;
        toRemove = d;
        std::atexit([] { removeScratchDir(toRemove); });
        return d;
    }();
    return dir;
}

// A new empty folder inside the process's scratch folder, for each caller
// that wants one of its own; gone with the process's folder.
inline std::string freshScratchDir(const std::string& tag) {
    const std::string& base = processScratchDir(tag);
    if (base.empty()) return base;
    std::string tmpl = base + "/" + tag + "-XXXXXX";
    return mkdtemp(&tmpl[0]) ? tmpl : std::string();
}

}  // namespace testutil
