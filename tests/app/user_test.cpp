#include "app/User.h"
#include "lang/Exception.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "scratch_dir.h"

using lang::String;

namespace {

const char* kKey = "Software\\Marbelton\\Quadrill";

// Each test gets a fresh $XDG_CONFIG_HOME under $TMPDIR, removed after it.
class Store : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override {
        home = testutil::makeScratchDir("user");
        ASSERT_FALSE(home.empty());
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    void TearDown() override { testutil::removeScratchDir(home); }
    std::string file() { return plat::regKeyFile(kKey); }
    std::string contents() {
        std::ifstream f(file());
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void storeScores(std::initializer_list<std::pair<int, int>> indexScore) {
        plat::Hkey k = plat::regCreateKey(kKey);
        for (auto& p : indexScore) {
            int32_t v = p.second;
            std::string i = std::to_string(p.first);
            plat::regSetValue(k, ("SCORE" + i).c_str(), plat::REG_DWORD, &v, 4);
            std::string name = "P" + i;
            plat::regSetValue(k, ("SCORENAME" + i).c_str(), plat::REG_SZ, name.c_str(), name.size() + 1);
            int32_t level = p.first + 1;
            plat::regSetValue(k, ("LEVEL" + i).c_str(), plat::REG_DWORD, &level, 4);
        }
        plat::regCloseKey(k);
    }
    bool stored(const char* name) {
        plat::Hkey k = plat::regOpenKey(kKey);
        int type = 0;
        size_t size = 0;
        bool found = plat::regQueryValue(k, name, &type, nullptr, &size) == plat::REG_OK;
        plat::regCloseKey(k);
        return found;
    }
};

// The writer is built beside this test.
std::string binDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

TEST_F(Store, EmptyKeyGivesEmptyTableAndDefaults) {
    User u;
    u.open("Quadrill");
    EXPECT_EQ(u.getScore(0), -1);
    EXPECT_STREQ(u.getScoreName(0)->text(), "");
    EXPECT_EQ(u.getScoreLevel(0), 0);
    EXPECT_EQ(u.getInt("MIXBUFFER", -1), -1);
    EXPECT_EQ(file(), home + "/Marbelton/Quadrill");
    try {
        u.getScore(-1);
        FAIL();
    } catch (lang::Exception* e) {
        EXPECT_STREQ(e->toString().text(), "Index out of range");
        e->release();
    }
}

TEST_F(Store, ValuesRoundTripWithTheirTypes) {
    User u;
    u.open("Quadrill");
    u.setInt("VOLUMEFX", 200);
    u.setInt("NEG", -7);
    u.setString("NAME", "Ann = \"B\"\\\r\nC\xe9");
    u.setString("FULLSCREEN", "1");   // a string where a number is expected
    u.flush();

    User again;
    again.open("Quadrill");
    EXPECT_EQ(again.getInt("VOLUMEFX", 255), 200);
    EXPECT_EQ(again.getInt("NEG", 0), -7);
    EXPECT_STREQ(again.getString("NAME", "").text(), "Ann = \"B\"\\\r\nC\xe9");
    EXPECT_EQ(again.getInt("FULLSCREEN", 42), 42);
    EXPECT_STREQ(again.getString("VOLUMEFX", "x").text(), "\xc8");   // a number's bytes up to the first NUL
    EXPECT_STREQ(again.getString("MISSING", "dflt").text(), "dflt");
    again.deleteValue("VOLUMEFX");
    EXPECT_EQ(again.getInt("VOLUMEFX", 255), 255);

    std::string longText(1500, 'a');
    again.setString("LONG", longText.c_str());
    EXPECT_STREQ(again.getString("LONG", "short").text(), "short");   // longer than the buffer
}

TEST_F(Store, TableOrderingAndFullTable) {
    storeScores({{0, 500}, {1, 300}, {2, 300}});
    User u;
    u.open("Quadrill");
    EXPECT_EQ(u.addScore("Eve", 4, 300), 3);   // equal scores do not displace
    EXPECT_STREQ(u.getScoreName(1)->text(), "P1");
    EXPECT_STREQ(u.getScoreName(2)->text(), "P2");
    EXPECT_STREQ(u.getScoreName(3)->text(), "Eve");
    EXPECT_EQ(u.addScore("Top", 9, 900), 0);

    for (int i = 0; i < 5; i++) u.addScore("Low", 1, 100 - i);
    ASSERT_EQ(u.scoreCount(), 10);
    u.flush();
    std::string before = contents();
    EXPECT_EQ(u.addScore("Worst", 1, 1), -1);
    u.flush();
    EXPECT_EQ(contents(), before);             // nothing written
    EXPECT_EQ(u.addScore("Best", 12, 5000), 0);
    EXPECT_EQ(u.scoreCount(), 11);             // memory keeps the eleventh
    u.flush();

    User reread;
    reread.open("Quadrill");
    ASSERT_EQ(reread.scoreCount(), 10);
    int expect[] = {5000, 900, 500, 300, 300, 300, 100, 99, 98, 97};
    for (int i = 0; i < 10; i++) EXPECT_EQ(reread.getScore(i), expect[i]) << i;
    EXPECT_STREQ(reread.getScoreName(0)->text(), "Best");
    EXPECT_EQ(reread.getScoreLevel(0), 12);
    EXPECT_STREQ(reread.getScoreName(1)->text(), "Top");
}

TEST_F(Store, CompactionAndClearingEveryIndex) {
    storeScores({{0, 800}, {2, 600}, {9, 100}});
    User u;
    u.open("Quadrill");
    ASSERT_EQ(u.scoreCount(), 3);
    EXPECT_EQ(u.getScore(1), 600);
    EXPECT_STREQ(u.getScoreName(1)->text(), "P2");
    EXPECT_EQ(u.getScoreLevel(1), 3);
    EXPECT_EQ(u.getScore(2), 100);

    u.clearScores();
    EXPECT_EQ(u.scoreCount(), 0);
    u.flush();
    for (const char* v : {"SCORE0", "SCORE2", "SCORE9", "SCORENAME2", "LEVEL9"}) EXPECT_FALSE(stored(v)) << v;
    User later;
    later.open("Quadrill");
    EXPECT_EQ(later.scoreCount(), 0);   // no old score comes back
}

TEST_F(Store, DamagedFileReadsAsMissingValues) {
    User u;
    u.open("Quadrill");
    u.setInt("STARTLEVEL", 4);
    u.setInt("VOLUMEFX", 77);
    u.flush();
    std::string good = contents();
    struct { const char* what; std::string bytes; } cases[] = {
        {"garbage", std::string("\x00\xff\x13garbage\n=\n==d:\nSCORE0=d:12x\n", 31)},
        {"cut mid-line", good.substr(0, good.size() - 3)},
        {"bad escapes", "# quadrill settings v1\nSTARTLEVEL=s:\\x4\nVOLUMEFX=d:99999999999\n"},
        {"empty", ""},
    };
    for (auto& c : cases) {
        { std::ofstream f(file(), std::ios::binary | std::ios::trunc); f << c.bytes; }
        User d;
        d.open("Quadrill");
        EXPECT_EQ(d.scoreCount(), 0) << c.what;
        EXPECT_EQ(d.getInt("VOLUMEFX", 255), 255) << c.what;   // the last line was the one cut
        d.setInt("AFTER", 1);   // a damaged file can still be written
        d.flush();
        User check;
        check.open("Quadrill");
        EXPECT_EQ(check.getInt("AFTER", 0), 1) << c.what;
    }
    // A cut-off file keeps every complete line.
    { std::ofstream f(file(), std::ios::binary | std::ios::trunc); f << good.substr(0, good.size() - 3); }
    User d;
    d.open("Quadrill");
    EXPECT_EQ(d.getInt("STARTLEVEL", 1), 4);
}

namespace {

// The file as the store writes it: a header, then complete lines only.
bool wellFormed(const std::string& text, int* lines) {
    if (text.rfind("# quadrill settings v1\n", 0) != 0) return false;
    if (text.back() != '\n') return false;
    *lines = 0;
    std::istringstream in(text.substr(text.find('\n') + 1));
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.size() < eq + 3 || line[eq + 2] != ':') return false;
        (*lines)++;
    }
    return true;
}

pid_t spawnWriter(const std::string& prefix, int count) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string exe = binDir() + "/registry_writer";
        std::string n = std::to_string(count);
        execl(exe.c_str(), exe.c_str(), kKey, prefix.c_str(), n.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

}  // namespace

TEST_F(Store, KilledWriterNeverLeavesATornFile) {
    std::mt19937 rng(1234);
    int lastLines = 0;
    for (int run = 0; run < 40; run++) {
        std::string before = contents();
        pid_t pid = spawnWriter("R" + std::to_string(run) + "_", 400);
        // Once the writer has written (slow starts under sanitizers), kill it
        // at a random point of the writes that follow.
        for (int i = 0; i < 2000 && contents() == before; i++) usleep(500);
        usleep(std::uniform_int_distribution<int>(0, 20000)(rng));
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        std::string text = contents();
        if (text.empty()) continue;   // killed before the first write
        int lines = 0;
        ASSERT_TRUE(wellFormed(text, &lines)) << "run " << run << ":\n" << text.substr(0, 400);
        EXPECT_GE(lines, lastLines) << "run " << run;   // never loses what earlier runs wrote
        lastLines = lines;
    }
    EXPECT_GT(lastLines, 0);
}

TEST_F(Store, TwoWritersAtOnceLoseNothing) {
    { plat::Hkey k = plat::regCreateKey(kKey); plat::regCloseKey(k); }
    const int n = 60;
    pid_t a = spawnWriter("A", n), b = spawnWriter("B", n);
    int sa, sb;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    User u;
    u.open("Quadrill");
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(u.getInt(String("A") + String(i), -1), i) << i;
        EXPECT_EQ(u.getInt(String("B") + String(i), -1), i) << i;
    }
    EXPECT_STREQ(u.getString("AText", "").text(), (String("value ") + String(n - 1) + " " + std::string(200, 'x').c_str()).text());
}

// A file the store did not read whole must never be written back. Files of
// every size the store can write (and larger ones written by hand) are read
// whole: a change to one value keeps every other.
TEST_F(Store, LargeFilesAreReadWholeAndKeepEveryValue) {
    { plat::Hkey k = plat::regCreateKey(kKey); plat::regCloseKey(k); }
    // As the store writes them: sorted names, escaped text. 300 KB of
    // Latin-1 bytes make a 1.2 MB line, before SCORENAME0 and the volumes.
    std::string big(300 << 10, '\xe9');
    std::string escaped;
    for (size_t i = 0; i < big.size(); i++) escaped += "\\xe9";
    std::string text = "# quadrill settings v1\nLEVEL0=d:3\nSCORE0=d:500\nAAAA=s:" + escaped +
                       "\nSCORENAME0=s:Ann\nSTARTLEVEL=d:1\nVOLUMEFX=d:40\nVOLUMEMUSIC=d:50\n";
    { std::ofstream f(file(), std::ios::binary | std::ios::trunc); f << text; }
    User u;
    u.open("Quadrill");
    EXPECT_STREQ(u.getScoreName(0)->text(), "Ann");
    u.setInt("STARTLEVEL", 4);
    u.flush();
    User again;
    again.open("Quadrill");
    EXPECT_EQ(again.getInt("STARTLEVEL", 0), 4);
    EXPECT_STREQ(again.getScoreName(0)->text(), "Ann");
    EXPECT_EQ(again.getScore(0), 500);
    EXPECT_EQ(again.getInt("VOLUMEFX", 0), 40);
    EXPECT_EQ(again.getInt("VOLUMEMUSIC", 0), 50);
    EXPECT_NE(contents().find("AAAA=s:" + escaped + "\n"), std::string::npos);

    // What the store takes is capped: longer names and texts are refused and
    // change nothing; at the cap they are kept.
    plat::Hkey k = plat::regOpenKey(kKey);
    ASSERT_TRUE(k);
    std::string before = contents();
    std::string longText(plat::REG_MAX_TEXT + 1, 'x'), longName(plat::REG_MAX_NAME + 1, 'N');
    int v = 1;
    EXPECT_EQ(plat::regSetValue(k, "T", plat::REG_SZ, longText.c_str(), longText.size() + 1), plat::REG_FAILED);
    EXPECT_EQ(plat::regSetValue(k, longName.c_str(), plat::REG_DWORD, &v, 4), plat::REG_FAILED);
    EXPECT_EQ(plat::regApply(k, {{"A", plat::REG_DWORD, std::string(4, '\0')}, {"T", plat::REG_SZ, longText}}),
              plat::REG_FAILED);
    EXPECT_EQ(contents(), before);
    longText.pop_back();
    longName.pop_back();
    EXPECT_EQ(plat::regSetValue(k, "T", plat::REG_SZ, longText.c_str(), longText.size() + 1), plat::REG_OK);
    EXPECT_EQ(plat::regSetValue(k, longName.c_str(), plat::REG_DWORD, &v, 4), plat::REG_OK);
    plat::regCloseKey(k);
    // A name far longer than the store takes still enters the table, cut.
    User w;
    w.open("Quadrill");
    EXPECT_EQ(w.addScore(String(big.c_str()), 2, 900), 0);
    w.flush();
    User z;
    z.open("Quadrill");
    EXPECT_EQ(z.getScore(0), 900);
    EXPECT_EQ(z.getScore(1), 500);
}

// A value whose name starts with "#" would read back as a comment line and
// vanish at the next write.
TEST_F(Store, NamesStartingWithHashSurviveTheNextWrite) {
    User u;
    u.open("Quadrill");
    u.setInt("#HASH", 7);
    u.setString("#TEXT", "#kept");
    u.setInt("MID#DLE", 8);
    u.flush();
    u.setInt("OTHER", 1);   // a rewrite of the file
    u.flush();
    User again;
    again.open("Quadrill");
    EXPECT_EQ(again.getInt("#HASH", -1), 7);
    EXPECT_STREQ(again.getString("#TEXT", "").text(), "#kept");
    EXPECT_EQ(again.getInt("MID#DLE", -1), 8);
    EXPECT_EQ(again.getInt("OTHER", -1), 1);
    // Still a file the earlier format reads: one escaped "#", header first.
    EXPECT_NE(contents().find("\n\\x23HASH=d:7\n"), std::string::npos) << contents();
    EXPECT_NE(contents().find("\nMID#DLE=d:8\n"), std::string::npos) << contents();
}

// Temporary files of writers killed mid-write go at the next write; those
// of a process that still runs stay.
TEST_F(Store, StaleTemporaryFilesAreRemovedOnTheNextWrite) {
    User u;
    u.open("Quadrill");
    u.setInt("A", 1);
    u.flush();
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    int status;
    waitpid(gone, &status, 0);
    std::string dead = file() + ".tmp." + std::to_string(gone);
    std::string alive = file() + ".tmp." + std::to_string(getppid());
    std::string other = file() + ".tmp.x1";
    for (const std::string& f : {dead, alive, other}) std::ofstream(f) << "half a file";
    u.setInt("B", 2);
    u.flush();
    EXPECT_NE(access(dead.c_str(), F_OK), 0) << "a dead writer's file stays";
    EXPECT_EQ(access(alive.c_str(), F_OK), 0) << "a running process's file went";
    EXPECT_EQ(access(other.c_str(), F_OK), 0) << "a file that is not ours went";
    std::remove(alive.c_str());
    std::remove(other.c_str());
}

namespace {

// Runs the store's writer in a fresh process (its once-only report still
// unused) and returns what it printed, standard error included. A writer
// that hangs is stopped after 20 s (status 124).
std::string writerOutput(int* status) {
    std::string cmd = "timeout -k 2 20 " + binDir() + "/registry_writer 'Software\\Marbelton\\Quadrill' W 5 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

}  // namespace

// A settings folder that cannot be made: one line on standard error, and
// the game goes on with its defaults and the table in memory.
TEST_F(Store, UnsavableSettingsAreReportedOnce) {
    // A file where the folder should be.
    { std::ofstream f(home + "/Marbelton"); f << "not a folder"; }
    {
        User u;
        u.open("Quadrill");
        u.setInt("A", 1);
        EXPECT_EQ(u.addScore("Ann", 1, 10), 0);
        u.flush();
        EXPECT_EQ(u.getScore(0), 10);
        EXPECT_EQ(u.getInt("VOLUMEFX", 255), 255);
    }
    int status = 0;
    std::string err = writerOutput(&status);
    EXPECT_NE(status, 0);   // the writer cannot open the key
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("settings cannot be saved in " + home + "/Marbelton"), std::string::npos) << err;
}

// The file opens but no write can take the lock: still one line for the
// whole run, however many writes fail (in a fresh process, whose once-only
// report is still unused).
TEST_F(Store, FailingWritesAreReportedOnce) {
    { plat::Hkey k = plat::regCreateKey(kKey); plat::regCloseKey(k); }
    std::remove((file() + ".lock").c_str());
    ASSERT_EQ(mkdir((file() + ".lock").c_str(), 0700), 0) << "a folder where the lock file goes";
    int status = 0;
    std::string err = writerOutput(&status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.substr(err.size() - 5), "done\n");   // the writer goes on
    err = err.substr(0, err.size() - 5);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("settings cannot be saved in " + file()), std::string::npos) << err;
    rmdir((file() + ".lock").c_str());
}

namespace {

// first < 0: each score one more than the best stored.
pid_t spawnScoreWriter(int count, int first = -1, int step = 1) {
    pid_t pid = fork();
    if (pid == 0) {
        std::string exe = binDir() + "/score_writer";
        std::string n = std::to_string(count), f = std::to_string(first), s = std::to_string(step);
        if (first < 0) execl(exe.c_str(), exe.c_str(), n.c_str(), (char*)nullptr);
        else execl(exe.c_str(), exe.c_str(), n.c_str(), f.c_str(), s.c_str(), (char*)nullptr);
        _exit(127);
    }
    return pid;
}

// The stored table is one the writer made: consecutive scores from the
// best down, each with its own name and level, as many as were added.
std::string mixedTable() {
    User u;
    u.open("Quadrill");
    int n = u.scoreCount();
    if (n == 0) return "";
    int best = u.getScore(0);
    int expectCount = std::min(best - 1000 + 1, 10);
    if (n != expectCount) return "entries: " + std::to_string(n) + " for best " + std::to_string(best);
    for (int i = 0; i < n; i++) {
        int s = u.getScore(i);
        if (s != best - i || std::string(u.getScoreName(i)->text()) != "N" + std::to_string(s) ||
            u.getScoreLevel(i) != s % 50)
            return "entry " + std::to_string(i) + ": " + std::to_string(s) + " " + u.getScoreName(i)->text() +
                   " level " + std::to_string(u.getScoreLevel(i)) + " under best " + std::to_string(best);
    }
    return "";
}

}  // namespace

// Two copies of the game on one settings file, adding scores at the same
// time: the stored table is the ten best of all they added, not one copy's
// table written over the other's.
TEST_F(Store, TwoCopiesAddingScoresLoseNone) {
    const int n = 30;
    pid_t a = spawnScoreWriter(n, 1000, 2), b = spawnScoreWriter(n, 1001, 2);
    int sa, sb;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
    User u;
    u.open("Quadrill");
    ASSERT_EQ(u.scoreCount(), 10);
    int best = 1000 + 2 * n - 1;   // the last of the odd ones
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(u.getScore(i), best - i) << i;
        EXPECT_STREQ(u.getScoreName(i)->text(), ("N" + std::to_string(best - i)).c_str()) << i;
        EXPECT_EQ(u.getScoreLevel(i), (best - i) % 50) << i;
    }
}

// A copy that adds a score sees the scores another copy added since it
// started, and its table leaves no stale entry under a higher index.
TEST_F(Store, AddingAScoreReadsTheStoredTable) {
    storeScores({{0, 800}, {2, 600}, {9, 100}});
    User mine;
    mine.open("Quadrill");
    ASSERT_EQ(mine.scoreCount(), 3);
    {
        User other;
        other.open("Quadrill");
        EXPECT_EQ(other.addScore("Other", 5, 700), 1);
        other.flush();
    }
    EXPECT_EQ(mine.addScore("Mine", 6, 650), 2);
    ASSERT_EQ(mine.scoreCount(), 5);
    int expect[] = {800, 700, 650, 600, 100};
    for (int i = 0; i < 5; i++) EXPECT_EQ(mine.getScore(i), expect[i]) << i;
    EXPECT_STREQ(mine.getScoreName(1)->text(), "Other");
    EXPECT_FALSE(stored("SCORE9"));
    User again;
    again.open("Quadrill");
    ASSERT_EQ(again.scoreCount(), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(again.getScore(i), expect[i]) << i;
    EXPECT_STREQ(again.getScoreName(2)->text(), "Mine");
    EXPECT_EQ(again.getScoreLevel(2), 6);
}

// SIGKILL at random points while the game writes score tables: the stored
// table is always entirely one the game wrote, never half old, half new.
// QUADRILL_KILL_RUNS sets the number of runs (1000 for a long check).
TEST_F(Store, KilledDuringTableWritesLeavesOneWholeTable) {
    const char* env = std::getenv("QUADRILL_KILL_RUNS");
    int runs = env ? std::atoi(env) : 60;
    std::mt19937 rng(99);
    int best = -1, kills = 0;   // -1: no table yet
    for (int run = 0; run < runs; run++) {
        std::string before = contents();
        pid_t pid = spawnScoreWriter(100000);
        // Once the writer has written (slow starts under sanitizers), kill it
        // at a random point of the table writes that follow.
        for (int i = 0; i < 4000 && contents() == before; i++) usleep(250);
        usleep(std::uniform_int_distribution<int>(0, 4000)(rng));
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) kills++;
        std::string mixed = mixedTable();
        ASSERT_EQ(mixed, "") << "run " << run;
        User u;
        u.open("Quadrill");
        EXPECT_GE(u.getScore(0), best) << "run " << run << " lost a table";
        best = u.getScore(0);
    }
    EXPECT_EQ(kills, runs);
    EXPECT_GT(best, 1000);
    // At most the last run's temporary file is left: each writer removes
    // the ones of writers killed before it.
    int temporaries = 0;
    std::string dir = file().substr(0, file().rfind('/'));
    std::string cmd = "ls -1 '" + dir + "' | grep -c '\\.tmp\\.' > '" + home + "/count'";
    (void)std::system(cmd.c_str());
    std::ifstream(home + "/count") >> temporaries;
    EXPECT_LE(temporaries, 1);
    std::printf("%d runs, every one killed, best score %d, %d temporary file(s) left\n", runs, best, temporaries);
}

namespace {

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The writer's lines before its "done".
std::string reportOf(const std::string& out) {
    const std::string done = "done\n";
    if (out.size() >= done.size() && out.compare(out.size() - done.size(), done.size(), done) == 0)
        return out.substr(0, out.size() - done.size());
    return out;
}

}  // namespace

// A file that does not parse as settings is kept aside, byte for byte, with
// one line, before the first write; a good one (or an empty one) is not.
TEST_F(Store, DamagedFileIsKeptAsideBeforeTheFirstWrite) {
    std::mt19937 rng(4096);
    std::string random(4096, '\0');
    for (char& c : random) c = char(rng());
    const std::string head = "# quadrill settings v1\n";
    struct {
        const char* what;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"4 KiB of random bytes", random, true},
        {"no header", "STARTLEVEL=d:4\n", true},
        {"a line that does not parse", head + "STARTLEVEL=d:4\nnonsense\n", true},
        {"a number that does not parse", head + "STARTLEVEL=d:4\nVOLUMEFX=d:x1\n", true},
        {"a cut-off last line", head + "STARTLEVEL=d:4\nVOLUMEFX=d:7", true},
        {"another version", "# quadrill settings v9\nSTARTLEVEL=d:4\n", true},
        {"a good file", head + "STARTLEVEL=d:4\n", false},
        {"a good file with a comment and a blank line", head + "# mine\n\nSTARTLEVEL=d:4\n", false},
        {"an empty file", "", false},
    };
    { plat::Hkey k = plat::regCreateKey(kKey); plat::regCloseKey(k); }
    std::string aside = file() + ".damaged";
    for (auto& c : cases) {
        std::remove(aside.c_str());
        writeFile(file(), c.bytes);
        int status = 0;
        std::string err = reportOf(writerOutput(&status));
        EXPECT_EQ(status, 0) << c.what;
        User u;
        u.open("Quadrill");
        EXPECT_EQ(u.getInt("W4", -1), 4) << c.what;   // the writes went on
        if (c.bytes.find("STARTLEVEL=d:4\n") != std::string::npos) {
            EXPECT_EQ(u.getInt("STARTLEVEL", 1), 4) << c.what;   // what parsed is kept
        }
        if (!c.damaged) {
            EXPECT_FALSE(exists(aside)) << c.what;
            EXPECT_EQ(err, "") << c.what;
            continue;
        }
        ASSERT_TRUE(exists(aside)) << c.what;
        EXPECT_TRUE(readFile(aside) == c.bytes) << c.what << ": the file kept aside is not the damaged one";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(aside), std::string::npos) << c.what << ": " << err;
        // Once: the next run finds a good file.
        EXPECT_EQ(reportOf(writerOutput(&status)), "") << c.what;
        EXPECT_FALSE(exists(aside + ".1")) << c.what;
    }
    // An earlier damaged file is never written over.
    writeFile(aside, "the first damage");
    writeFile(file(), random);
    int status = 0;
    std::string err = reportOf(writerOutput(&status));
    EXPECT_EQ(readFile(aside), "the first damage");
    EXPECT_TRUE(readFile(aside + ".1") == random);
    EXPECT_NE(err.find(aside + ".1"), std::string::npos) << err;
}

// A settings file that is a link (a dotfiles folder) stays a link: the
// writes reach its target, which is made when it does not exist yet.
TEST_F(Store, LinkedSettingsFileIsWrittenThrough) {
    std::string dir = home + "/Marbelton";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/dotfiles").c_str(), 0700), 0);
    struct {
        const char* what;
        std::string link;     // what the settings file links to
        std::string target;   // the file that must get the values
        std::string before;   // the target's contents, "" for none
    } cases[] = {
        {"an absolute link", home + "/dotfiles/abs", home + "/dotfiles/abs", "# quadrill settings v1\nSTARTLEVEL=d:8\n"},
        {"a relative link", "../dotfiles/rel", home + "/dotfiles/rel", "# quadrill settings v1\nSTARTLEVEL=d:8\n"},
        {"a link to a file not made yet", "../dotfiles/new/Quadrill", home + "/dotfiles/new/Quadrill", ""},
        {"a link to a link", home + "/dotfiles/hop", home + "/dotfiles/abs", ""},
    };
    ASSERT_EQ(symlink("abs", (home + "/dotfiles/hop").c_str()), 0);
    for (auto& c : cases) {
        std::remove(file().c_str());
        ASSERT_EQ(symlink(c.link.c_str(), file().c_str()), 0) << c.what;
        if (!c.before.empty()) writeFile(c.target, c.before);
        {
            User u;
            u.open("Quadrill");
            if (!c.before.empty()) {
                EXPECT_EQ(u.getInt("STARTLEVEL", 1), 8) << c.what;
            }
            u.setInt("VOLUMEFX", 66);
            EXPECT_GE(u.addScore(c.what, 3, 500), 0) << c.what;
            u.flush();
        }
        struct stat st;
        ASSERT_EQ(lstat(file().c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what << ": the link became a file";
        char buf[4096];
        ssize_t n = readlink(file().c_str(), buf, sizeof buf);
        EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), c.link) << c.what;
        std::string text = readFile(c.target);
        EXPECT_NE(text.find("\nVOLUMEFX=d:66\n"), std::string::npos) << c.what << ":\n" << text;
        EXPECT_NE(text.find(std::string("=s:") + c.what + "\n"), std::string::npos) << c.what << ":\n" << text;
        if (!c.before.empty()) {
            EXPECT_NE(text.find("\nSTARTLEVEL=d:8\n"), std::string::npos) << c.what;
        }
        // No temporary or lock file beside the link: they go beside the target.
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string(), "Quadrill") << c.what;
    }
}

// A FIFO (or any file that is not a regular one) where the settings file
// goes: one line, the defaults, no hang, and the FIFO left as it is.
TEST_F(Store, NonRegularSettingsFileRunsOnDefaults) {
    ASSERT_EQ(mkdir((home + "/Marbelton").c_str(), 0700), 0);
    struct {
        const char* what;
        std::function<int(const char*)> make;
        bool fifo;
    } cases[] = {
        {"a FIFO", [](const char* f) { return mkfifo(f, 0600); }, true},
        {"a folder", [](const char* f) { return mkdir(f, 0700); }, false},
    };
    for (auto& c : cases) {
        std::filesystem::remove_all(file());
        ASSERT_EQ(c.make(file().c_str()), 0) << c.what;
        int status = 0;
        std::string err = writerOutput(&status);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_NE(WEXITSTATUS(status), 124) << c.what << ": the writer hung";
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what << ": the key opened";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(file() + ": not a regular file"), std::string::npos) << c.what << ": " << err;
        struct stat st;
        ASSERT_EQ(lstat(file().c_str(), &st), 0) << c.what;
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.fifo) << c.what;
    }

    // A FIFO put in place after the key opened: writes and reads fail at
    // once (in a child, so a hang ends by its alarm and shows as a failure).
    std::filesystem::remove_all(file());
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        User u;
        u.open("Quadrill");
        u.setInt("A", 1);
        u.flush();
        std::remove(file().c_str());
        if (mkfifo(file().c_str(), 0600) != 0) _exit(3);
        u.setInt("B", 2);
        u.flush();
        _exit(u.getInt("A", -1) == -1 && u.addScore("Ann", 1, 10) == 0 ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "hung (signal " + std::to_string(WTERMSIG(status)) + ")"
                                : "status " + std::to_string(WEXITSTATUS(status)));
    struct stat st;
    ASSERT_EQ(lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The settings folder: never a shared one such as /tmp when HOME is unset.
TEST(SettingsFolder, FromTheEnvironmentOrThePasswordDatabase) {
    struct {
        const char* xdg;
        const char* home;
        const char* passwd;
        const char* expect;
    } cases[] = {
        {"/x/config", "/home/a", "/home/p", "/x/config"},
        {"relative", "/home/a", "/home/p", "/home/a/.config"},
        {nullptr, "/home/a", "/home/p", "/home/a/.config"},
        {nullptr, nullptr, "/home/p", "/home/p/.config"},
        {"", "", "/home/p", "/home/p/.config"},
        {nullptr, "relative", "/home/p", "/home/p/.config"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "", ""},
        {nullptr, "", "relative", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(plat::regConfigFolder(c.xdg, c.home, c.passwd), c.expect)
            << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null") << " " << (c.passwd ? c.passwd : "null");
}

// Replays and the daily record follow the same rule under XDG_DATA_HOME:
// never a shared folder such as /tmp.
TEST(PlayerDataFolder, FromTheEnvironmentOrThePasswordDatabase) {
    struct {
        const char* xdg;
        const char* home;
        const char* passwd;
        const char* expect;
    } cases[] = {
        {"/x/data", "/home/a", "/home/p", "/x/data"},
        {"relative", "/home/a", "/home/p", "/home/a/.local/share"},
        {nullptr, "/home/a", "/home/p", "/home/a/.local/share"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share"},
        {"", "", "/home/p", "/home/p/.local/share"},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, "", "relative", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(plat::dataHomeFolder(c.xdg, c.home, c.passwd), c.expect)
            << (c.xdg ? c.xdg : "null") << " " << (c.home ? c.home : "null") << " " << (c.passwd ? c.passwd : "null");
    // As the game asks for it, with HOME unset: the password database's home.
    std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string savedXdg = xdg ? xdg : "";
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    std::string got = plat::playerDataFolder("replays");
    if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
    if (xdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    std::string pw = plat::passwdHomeFolder();
    EXPECT_EQ(got, pw.empty() ? std::string() : pw + "/.local/share/Marbelton/Quadrill/replays");
    EXPECT_EQ(got.rfind("/tmp", 0), std::string::npos);
}

namespace {

// The key's file as a child process with the given changes to its
// environment sees it.
std::string keyFileWithout(std::initializer_list<const char*> unset) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const char* v : unset) unsetenv(v);
        std::string f = plat::regKeyFile(kKey);
        if (write(fds[1], f.data(), f.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status;
    waitpid(pid, &status, 0);
    return out;
}

}  // namespace

TEST_F(Store, WithoutHomeTheSettingsGoUnderThePasswordDatabasesHome) {
    passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw && pw->pw_dir && pw->pw_dir[0] == '/');
    // Only the name is asked for: nothing is written to the real home.
    EXPECT_EQ(keyFileWithout({"HOME", "XDG_CONFIG_HOME"}), std::string(pw->pw_dir) + "/.config/Marbelton/Quadrill");
    EXPECT_EQ(keyFileWithout({"HOME"}), home + "/Marbelton/Quadrill");
}

// A user with no home at all (no HOME, no entry in the password database):
// one line, and the game runs without saving, never in a shared folder
// such as /tmp. That needs a user id without an entry, so root's. The
// writer runs as a fresh process: this one's once-only report may be used.
TEST_F(Store, WithNoHomeAtAllNothingIsSaved) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without a password entry";
    uid_t uid = 54321;
    while (getpwuid(uid)) uid++;
    bool sharedBefore = exists("/tmp/.config");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Opened as root: the build folder may be closed to that user (a clone
    // under a private temporary folder), and the program is run by its fd.
    std::string exe = binDir() + "/score_writer";
    int exeFd = open(exe.c_str(), O_RDONLY);
    ASSERT_GE(exeFd, 0) << exe;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        if (chdir("/") != 0 || setgid(uid) != 0 || setuid(uid) != 0) _exit(3);
        alarm(20);
        char* const args[] = {const_cast<char*>("score_writer"), const_cast<char*>("3"), const_cast<char*>("1000"),
                              const_cast<char*>("1"), nullptr};
        fexecve(exeFd, args, environ);
        _exit(127);
    }
    close(exeFd);
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": " << out;
    std::string err = reportOf(out);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << out;
    EXPECT_NE(err.find("settings cannot be saved: no home folder"), std::string::npos) << out;
    if (!sharedBefore) {
        EXPECT_FALSE(exists("/tmp/.config")) << "the settings went to /tmp/.config";
    }
}
