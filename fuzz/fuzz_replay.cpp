// libFuzzer target: arbitrary bytes as a replay file. A file that reads is
// written again and must read back to the same bytes; one that does not
// must say why in one line.
#include "game/GameRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    GameRecord r;
    replayfile::Header h;
    std::string error;
    if (!replayfile::read(bytes, "", &r, &h, &error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    std::string again = replayfile::write(r, h.program, h.data);
    GameRecord r2;
    replayfile::Header h2;
    if (!replayfile::read(again, "", &r2, &h2, &error)) std::abort();
    if (replayfile::write(r2, h2.program, h2.data) != again) std::abort();
    return 0;
}
