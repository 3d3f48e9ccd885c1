// The main of every test binary: sets the binary's environment (from its
// CMake declaration) before GoogleTest starts, so tests run alike under
// CTest and by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_env.h"

int main(int argc, char** argv) {
    for (const char* const* p = kTestEnv; *p; p++) {
        const char* eq = std::strchr(*p, '=');
        if (!eq) continue;
        std::string name(*p, size_t(eq - *p));
        setenv(name.c_str(), eq + 1, 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Leaks that are not ours: fontconfig keeps its configuration and caches for
// the life of the process. Read by LeakSanitizer in sanitizer builds only;
// weak, so a test binary can give its own list.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
