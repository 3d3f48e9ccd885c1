// Writes settings in a loop, for the store's durability tests:
//   registry_writer <key path> <prefix> <count>
// writes <prefix>N (a number) and <prefix>Text (a long text naming N) for
// N = 0 .. count-1 and prints "done" at the end.
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer <key path> <prefix> <count>\n");
        return 2;
    }
    plat::Hkey key = plat::regCreateKey(argv[1]);
    if (!key) return 1;
    std::string prefix = argv[2];
    int count = std::atoi(argv[3]);
    for (int i = 0; i < count; i++) {
        int v = i;
        plat::regSetValue(key, (prefix + std::to_string(i)).c_str(), plat::REG_DWORD, &v, 4);
        std::string text = "value " + std::to_string(i) + " " + std::string(200, 'x');
        plat::regSetValue(key, (prefix + "Text").c_str(), plat::REG_SZ, text.c_str(), text.size() + 1);
    }
    plat::regCloseKey(key);
    std::printf("done\n");
    return 0;
}
