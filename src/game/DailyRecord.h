// The daily board's record: per UTC day the first try, the best game and
// the number of games, and the streaks computed from those days. Pure
// logic and the file's text form (docs/daily-file.md); DailyStore keeps it
// on disk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DailyDay {
    int day;            // days since 1970-01-01 (UTC)
    int firstScore, firstLevel;
    int bestScore, bestLevel;
    int games;
};

class DailyRecord {
public:
    // Calendar days, counted from 1970-01-01, for UTC seconds.
    static int dayOfSeconds(int64_t utcSeconds);
    static void civilDate(int day, int* year, int* month, int* dayOfMonth);
    // "YYYY-MM-DD"; false for anything else or a date that does not exist.
    static bool parseDate(const std::string& text, int* day);
    static std::string dateText(int day);
    // "quadrill-daily-YYYY-MM-DD": hashed into the day's generator state.
    static std::string seedText(int day);

    // A finished game of the day it started on. True when it is that day's
    // new best (the first game of a day always is).
    bool addGame(int day, int score, int level);
    // Null when no game was played that day.
    const DailyDay* find(int day) const;
    // Days in a row with a game, ending today; a streak is still alive
    // until a whole day passes without a game, so it may end yesterday.
    int currentStreak(int today) const;
    int bestStreak() const;
    // The line to share, for day's first try.
    std::string shareLine(int day, int today) const;
    const std::vector<DailyDay>& days() const { return list; }
    bool empty() const { return list.empty(); }

    std::string toText() const;
    // False (and this record left empty) for text that is not a whole
    // record: a bad header, line, date, number, order or duplicate day.
    bool fromText(const std::string& text);

    // Scores as the share line writes them: "48 210".
    static std::string groupDigits(int value);

    static const int kMaxDays = 100000;

private:
    std::vector<DailyDay> list;   // sorted by day, one entry per day
};

// The record in its file. A file that cannot be read whole is reported on
// standard error once, moved aside and read as an empty record; it is never
// written over.
class DailyStore {
public:
    // An empty path keeps the record in memory only (replays, tests).
    explicit DailyStore(const std::string& path);
    DailyRecord& record() { return rec; }
    // Reads the file (again); without a file the record stays as it is. A
    // damaged file is moved aside.
    void load();
    // Writes the file atomically; false on failure (reported).
    bool save();
    const std::string& path() const { return file; }
    // Where the last damaged file went; empty if none.
    const std::string& movedAside() const { return aside; }

    static const size_t kMaxBytes = 4 << 20;

private:
    std::string file;
    std::string aside;
    bool blocked = false;
    DailyRecord rec;
};
