#include "app/User.h"
#include "lang/Exception.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using lang::String;

namespace {

const char* kKey = "Software\\Marbelton\\Quadrill";

// Each test gets a fresh $XDG_CONFIG_HOME.
class Store : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override {
        char tmpl[] = "/tmp/quadrill-user-XXXXXX";
        home = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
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
    std::string before = contents();
    EXPECT_EQ(u.addScore("Worst", 1, 1), -1);
    EXPECT_EQ(contents(), before);             // nothing written
    EXPECT_EQ(u.addScore("Best", 12, 5000), 0);
    EXPECT_EQ(u.scoreCount(), 11);             // memory keeps the eleventh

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
        EXPECT_EQ(d.getInt("AFTER", 0), 1) << c.what;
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
