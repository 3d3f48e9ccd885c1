/*
 * Checks the daily game's record from the inside out: dates and seeds first, then the scoring and
 * streak rules, the text form, and last the file that holds it. The rule tests feed finished games
 * to a DailyRecord through addGame and read the result back with find, the streak calls and
 * shareLine. The store tests drive DailyStore through load, a change to its record and save, and
 * compare the bytes on disk. Each of those works in its own Scratch folder, so the tests share no
 * state.
 */
#include "game/DailyRecord.h"
#include "lang/Arrays.h"
#include "lang/Random.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// EXPECT_TRUE does not stop the test, so a date that fails to parse is reported and -1 goes on
// into the caller's checks.
int day(const char* date) {
    int d = -1;
    EXPECT_TRUE(DailyRecord::parseDate(date, &d)) << date;
    return d;
}

TEST(DailyDate, TextAndDayNumbersRoundTrip) {
    struct Case {
        const char* text;
        int day;
    } cases[] = {{"1970-01-01", 0}, {"2000-02-29", 11016}, {"2026-12-31", 20818}, {"2027-01-01", 20819},
                 {"9999-12-31", 2932896}};
    for (const Case& c : cases) {
        int d = -1;
        EXPECT_TRUE(DailyRecord::parseDate(c.text, &d)) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
        EXPECT_EQ(DailyRecord::dateText(c.day), c.text);
    }
    // 2026 is no leap year, and 1969-12-31 would be day -1, before the first day allowed.
    // "2026-01-+1" has the right length and would pass a number reader that accepts a sign.
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "26-01-01", "2026-01-01x",
                            "1969-12-31", "", "abcd-ef-gh", "2026-01-+1"}) {
        // The 7 is a marker: a refused date must leave the caller's value untouched.
        int d = 7;
        EXPECT_FALSE(DailyRecord::parseDate(bad, &d)) << bad;
        EXPECT_EQ(d, 7) << bad;
    }
}

TEST(DailyDate, UtcSecondsBelongToTheirDay) {
    int d = day("2026-12-31");
    // Widened before multiplying: 20818 * 86400 = 1798675200 still fits in 32 bits, but from day
    // 24856 on the product would not.
    int64_t midnight = int64_t(d) * 86400;
    EXPECT_EQ(DailyRecord::dayOfSeconds(midnight - 1), d - 1);
    EXPECT_EQ(DailyRecord::dayOfSeconds(midnight), d);
    EXPECT_EQ(DailyRecord::dayOfSeconds(midnight + 86399), d);
    EXPECT_EQ(DailyRecord::dayOfSeconds(midnight + 86400), d + 1);
    // One second before 1970 belongs to day -1. Plain integer division would round -1 / 86400
    // towards zero and give day 0, so the day has to be rounded down.
    EXPECT_EQ(DailyRecord::dayOfSeconds(-1), -1);
}

TEST(DailySeed, FixedByTheDateAloneAndDifferentPerDate) {
    EXPECT_EQ(DailyRecord::seedText(day("2026-12-31")), "quadrill-daily-2026-12-31");
    lang::IntArray* a = lang::Random::textWords("quadrill-daily-2026-12-31");
    lang::IntArray* b = lang::Random::textWords("quadrill-daily-2026-12-31");
    lang::IntArray* c = lang::Random::textWords("quadrill-daily-2027-01-01");
    ASSERT_EQ(a->length(), 256);
    int same = 0, differ = 0;
    for (int i = 0; i < 256; i++) {
        // Each comparison adds 0 or 1, so the two sums count equal words and differing words.
        same += (*a)[i] == (*b)[i];
        differ += (*a)[i] != (*c)[i];
    }
    EXPECT_EQ(same, 256);
    // Not 256, because two unrelated words may be equal by chance.
    EXPECT_GT(differ, 250);
    // The documented hash: FNV-1a 64 of "" is its offset basis; SplitMix64's
    // first output from that state, low word first.
    lang::IntArray* e = lang::Random::textWords("");
    // SplitMix64 adds its increment before it mixes, so the first output comes from the sum. The
    // sum and the products below rely on uint64_t wrapping round.
    uint64_t z = 0xCBF29CE484222325ull + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Compared as unsigned, so a word with its top bit set matches by its bits and not by its
    // sign.
    EXPECT_EQ(uint32_t((*e)[0]), uint32_t(z));
    EXPECT_EQ(uint32_t((*e)[1]), uint32_t(z >> 32));
    a->release();
    b->release();
    c->release();
    e->release();
}

// The rules over a sequence of days. Each step is one finished game (of the
// day it started on), then what the record says on the clock's day `today`.
TEST(DailyRecordRules, FirstTryBestAndStreaksOverASequenceOfDays) {
    // The steps build on one another: each expectation counts the games of all steps above it, so
    // inserting or reordering one changes the streaks that follow.
    struct Step {
        const char* what;
        const char* startDay;   // the game's start day
        int score, level;
        const char* today;      // the clock's day when the game ends
        bool newBest;
        int firstScore, bestScore, games;   // of the start day
        int current, best;                  // streaks on `today`
    } steps[] = {
        {"first game ever", "2026-12-20", 5000, 3, "2026-12-20", true, 5000, 5000, 1, 1, 1},
        {"second game, worse: first try stays, best stays", "2026-12-20", 3000, 2, "2026-12-20", false, 5000, 5000, 2, 1, 1},
        {"third game, better: best moves, first try stays", "2026-12-20", 9000, 4, "2026-12-20", true, 5000, 9000, 3, 1, 1},
        {"next day", "2026-12-21", 100, 1, "2026-12-21", true, 100, 100, 1, 2, 2},
        {"started before midnight, ended after: its start day", "2026-12-21", 400, 2, "2026-12-22", true, 100, 400, 2, 2, 2},
        {"a day in a row", "2026-12-22", 0, 1, "2026-12-22", true, 0, 0, 1, 3, 3},
        {"a gap of two days breaks the streak", "2026-12-25", 700, 2, "2026-12-25", true, 700, 700, 1, 1, 3},
        {"a tie is not a new best", "2026-12-25", 700, 3, "2026-12-25", false, 700, 700, 2, 1, 3},
        {"clock set back a day: a game of the day before", "2026-12-24", 50, 1, "2026-12-24", true, 50, 50, 1, 1, 3},
        {"clock right again: the filled day joins the runs", "2026-12-26", 60, 1, "2026-12-26", true, 60, 60, 1, 3, 3},
        {"a day after: the streak lives on until today is over", "2026-12-27", 10, 1, "2026-12-27", true, 10, 10, 1, 4, 4},
    };
    // One record lives through all the steps. When the 24th is filled in late, the days are 20,
    // 21, 22, 24, 25: the streak on the 24th is 1 because the 23rd is missing. The 26th then
    // completes 24, 25, 26, which makes 3.
    DailyRecord r;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        int start = day(s.startDay), today = day(s.today);
        // True means the game set its day's best. The first game of a day does so even with 0
        // points; later ones must beat the best, not equal it.
        EXPECT_EQ(r.addGame(start, s.score, s.level), s.newBest);
        const DailyDay* d = r.find(start);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->firstScore, s.firstScore);
        EXPECT_EQ(d->bestScore, s.bestScore);
        EXPECT_EQ(d->games, s.games);
        EXPECT_EQ(r.currentStreak(today), s.current);
        EXPECT_EQ(r.bestStreak(), s.best);
    }
    // The days stay in order, one entry each.
    for (size_t i = 1; i < r.days().size(); i++) EXPECT_LT(r.days()[i - 1].day, r.days()[i].day);
    // A whole day without a game ends the current streak; the best stays.
    EXPECT_EQ(r.currentStreak(day("2026-12-28")), 4);
    // The last game was on the 27th. On the 28th that is yesterday, so the 4 still stands; by the
    // 29th the whole 28th has gone by unplayed.
    EXPECT_EQ(r.currentStreak(day("2026-12-29")), 0);
    EXPECT_EQ(r.bestStreak(), 4);
    // First-try level is the first game's.
    EXPECT_EQ(r.find(day("2026-12-20"))->firstLevel, 3);
    // The level of the 9000-point game, while firstLevel above comes from the 5000-point one.
    EXPECT_EQ(r.find(day("2026-12-20"))->bestLevel, 4);
    // A skipped day between two played ones gets no entry of its own.
    EXPECT_EQ(r.find(day("2026-12-23")), nullptr);
}

TEST(DailyRecordRules, ShareLine) {
    DailyRecord r;
    // Four days in a row, which the 31st extends to the streak of 5 in the line below.
    for (const char* d : {"2026-12-27", "2026-12-28", "2026-12-29", "2026-12-30"}) r.addGame(day(d), 10, 1);
    r.addGame(day("2026-12-31"), 48210, 7);
    // Better than the first game, yet it must not show: the line shares the first try's score and
    // level.
    r.addGame(day("2026-12-31"), 99999, 9);
    EXPECT_EQ(r.shareLine(day("2026-12-31"), day("2026-12-31")),
              "Quadrill daily 2026-12-31: 48 210 (first try), level 7, streak 5");
    EXPECT_EQ(r.shareLine(day("2027-01-05"), day("2027-01-05")), "Quadrill daily 2027-01-05: not played yet");
    struct Case {
        int v;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1 000"}, {48210, "48 210"}, {1234567, "1 234 567"}, {-1200, "-1 200"}};
    for (const Case& c : cases) EXPECT_EQ(DailyRecord::groupDigits(c.v), c.text);
}

TEST(DailyRecordFile, TextRoundTripsAndDamageIsRefused) {
    DailyRecord r;
    r.addGame(day("2026-12-30"), 48210, 7);
    r.addGame(day("2026-12-30"), 50000, 8);
    r.addGame(day("2026-12-31"), 0, 1);
    std::string text = r.toText();
    // After the date come first score, first level, best score, best level and number of games.
    // The two games of the 30th thus share one line, ending in 2.
    EXPECT_EQ(text, "# quadrill daily v1\n2026-12-30 48210 7 50000 8 2\n2026-12-31 0 1 0 1 1\n");
    DailyRecord back;
    ASSERT_TRUE(back.fromText(text));
    EXPECT_EQ(back.toText(), text);
    const char* damaged[] = {
        "",                                                    // no header
        "# quadrill daily v2\n",                               // unknown version
        "# quadrill daily v1\n2026-12-30 1 1 1 1 1",           // cut short mid-line
        "# quadrill daily v1\n2026-12-30 1 1 1 1\n",           // a field missing
        "# quadrill daily v1\n2026-12-30 1 1 1 1 1 1\n",       // one too many
        "# quadrill daily v1\n2026-02-30 1 1 1 1 1\n",         // no such date
        "# quadrill daily v1\n2026-12-30 -1 1 1 1 1\n",        // negative score
        "# quadrill daily v1\n2026-12-30 5 1 4 1 1\n",         // best below first try
        "# quadrill daily v1\n2026-12-30 1 0 1 1 1\n",         // level 0
        "# quadrill daily v1\n2026-12-30 1 1 1 1 0\n",         // no games
        "# quadrill daily v1\n2026-12-30 1 1 1 1 1\n2026-12-30 1 1 1 1 1\n",   // a day twice
        "# quadrill daily v1\n2026-12-31 1 1 1 1 1\n2026-12-30 1 1 1 1 1\n",   // out of order
        "# quadrill daily v1\n2026-12-30 99999999999 1 1 1 1\n",               // too big
        "# quadrill daily v1\n2026-12-30  1 1 1 1\n",          // doubled space
    };
    for (const char* d : damaged) {
        DailyRecord x;
        // The record starts with a game in it, so the check for empty below proves that a refused
        // text also clears what was there before.
        x.addGame(1, 1, 1);
        EXPECT_FALSE(x.fromText(d)) << d;
        EXPECT_TRUE(x.empty()) << d;
    }
    DailyRecord none;
    // A header with no days is a valid, empty record.
    EXPECT_TRUE(none.fromText("# quadrill daily v1\n"));
    EXPECT_TRUE(none.empty());
}

// A scratch folder under TMPDIR that goes away with the test.
struct Scratch {
    // Empty if the folder could not be made. ASSERT macros cannot be used in a constructor, so
    // each test checks this first, and the destructor then has nothing to remove.
    std::string path;
    Scratch() {
        const char* t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && *t ? t : "/tmp") + "/quadrill-daily-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        buf.push_back('\0');
        path = mkdtemp(buf.data()) ? buf.data() : "";
    }
    ~Scratch() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
};

// A file that cannot be opened gives "", the same as an empty one; use exists to tell them apart.
std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// True for folders and FIFOs as well as for plain files.
bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

TEST(DailyStoreFile, SavesAtomicallyAndReadsBack) {
    Scratch dir;
    ASSERT_FALSE(dir.path.empty());
    // Neither folder exists yet, so save has to create both.
    std::string file = dir.path + "/deep/folder/daily.txt";
    DailyStore a(file);
    a.load();   // missing: empty, nothing moved
    EXPECT_TRUE(a.record().empty());
    EXPECT_TRUE(a.movedAside().empty());
    a.record().addGame(day("2026-12-31"), 1234, 3);
    ASSERT_TRUE(a.save());
    EXPECT_EQ(slurp(file), "# quadrill daily v1\n2026-12-31 1234 3 1234 3 1\n");
    // No temporary file left beside it.
    EXPECT_FALSE(exists(file + ".tmp." + std::to_string(getpid())));
    // A second store on the same path, so the values can only have come from the disk.
    DailyStore b(file);
    b.load();
    ASSERT_NE(b.record().find(day("2026-12-31")), nullptr);
    EXPECT_EQ(b.record().find(day("2026-12-31"))->bestScore, 1234);
}

TEST(DailyStoreFile, DamagedFileIsKeptAsideWithOneMessageAndAFreshRecordFollows) {
    Scratch dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/daily.txt";
    const std::string junk = "# quadrill daily v1\n2026-12-30 12 1 1";   // truncated
    {
        std::ofstream f(file, std::ios::binary);
        f << junk;
    }
    DailyStore s(file);
    testing::internal::CaptureStderr();
    s.load();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.record().empty());
    EXPECT_EQ(s.movedAside(), file + ".damaged");
    // Counts line ends, so the message must be exactly one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_EQ(slurp(file + ".damaged"), junk);
    // The damaged file is moved, not copied, which leaves its old name free for the next save.
    EXPECT_FALSE(exists(file));
    // The next game starts a fresh record; the damaged one stays aside.
    s.record().addGame(day("2026-12-31"), 77, 2);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(slurp(file), "# quadrill daily v1\n2026-12-31 77 2 77 2 1\n");
    EXPECT_EQ(slurp(file + ".damaged"), junk);
    // A second damaged file does not replace the first one aside.
    {
        std::ofstream f(file, std::ios::binary);
        f << "garbage\n";
    }
    testing::internal::CaptureStderr();
    // The first name aside is now taken, so this load has to pick the next one, ".damaged.2".
    s.load();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.movedAside(), file + ".damaged.2");
    EXPECT_EQ(slurp(file + ".damaged"), junk);
    EXPECT_EQ(slurp(file + ".damaged.2"), "garbage\n");
}

TEST(DailyStoreFile, ANonFileOrHugeFileIsNotReadAsARecord) {
    Scratch dir;
    ASSERT_FALSE(dir.path.empty());
    std::string file = dir.path + "/daily.txt";
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);   // a folder where the file should be
    DailyStore s(file);
    testing::internal::CaptureStderr();
    s.load();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.record().empty());
    EXPECT_EQ(s.movedAside(), file + ".damaged");
    std::string big = dir.path + "/big.txt";
    {
        std::ofstream f(big, std::ios::binary);
        f << "# quadrill daily v1\n";
        // With the 20 bytes of the header, the file is 20 bytes over kMaxBytes.
        f << std::string(DailyStore::kMaxBytes, '\n');
    }
    DailyStore h(big);
    testing::internal::CaptureStderr();
    h.load();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(h.record().empty());
    EXPECT_EQ(h.movedAside(), big + ".damaged");
    // A FIFO is not waited on (a blocking open would hang until a writer came).
    std::string fifo = dir.path + "/fifo.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DailyStore q(fifo);
    // If load blocked on the FIFO, SIGALRM would end the process after ten seconds instead of
    // letting the run hang.
    alarm(10);
    testing::internal::CaptureStderr();
    q.load();
    testing::internal::GetCapturedStderr();
    // Cancels the alarm, which would otherwise go off during a later test.
    alarm(0);
    EXPECT_TRUE(q.record().empty());
    EXPECT_EQ(q.movedAside(), fifo + ".damaged");
}

}  // namespace
