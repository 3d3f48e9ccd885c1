// libFuzzer target: arbitrary bytes as the daily record's file. A text the
// reader takes writes back to a text it takes again, unchanged from then on;
// the streaks and the share line work on whatever it took.
#include "game/DailyRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    DailyRecord r;
    if (!r.fromText(text)) {
        if (!r.empty()) std::abort();
        return 0;
    }
    std::string once = r.toText();
    DailyRecord again;
    if (!again.fromText(once) || again.toText() != once) std::abort();
    int today = r.empty() ? 0 : r.days().back().day;
    if (r.currentStreak(today) > r.bestStreak() || r.bestStreak() > int(r.days().size())) std::abort();
    (void)r.shareLine(today, today + 1);
    r.addGame(today, 1, 1);
    return 0;
}
