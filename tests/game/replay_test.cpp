// Recorded games played back: a game played by clicks and keys, with a
// pause, level keys, bonus stages and a stalled clock, is recorded, written
// to a replay file, read back and played on a fresh canvas (another seed,
// another clock): every tick's line is the same, and the replay program
// gives the recorded end.
#include "Replay.h"
#include "game/GameRecord.h"
#include "app/User.h"
#include "game/HighScoreSprite.h"
#include "game/QuadrillCanvas.h"
#include "game/ReplayStore.h"
#include "platform/Files.h"
#include "sprite/ButtonSprite.h"
#include "sprite/Sprite.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Q = QuadrillCanvas;
using replay::ReplayCanvas;

namespace {

// Where the built library and replay program are looked for: the environment variable if set,
// otherwise the current folder.
std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

replay::Config config(uint32_t seed, int startLevel) {
    replay::Config c;
    c.seed = seed;
    c.startLevel = startLevel;
    c.library = binDir() + "/Quadrill.dll";
    return c;
}

// What playLive hands on once its own canvas is gone: the lines to compare, the file to play and
// the record with the expected end.
struct Live {
    std::vector<std::string> lines;   // the game's ticks only, without their numbers
    std::string file;
    GameRecord record;
    // These show that the game really went through the states in question. Without them a playback
    // could match while never having met a pause or a bonus stage.
    bool sawBonus = false, sawPause = false, sawAway = false;
};

// A cell worth clicking: one of a group of three or more of one colour, or
// a bomb; picked among them by p. False when there is none.
bool goodCell(Q* g, uint32_t p, int* col, int* row) {
    // Flood-fills the board group by group and gathers one candidate from each large enough group,
    // plus each bomb. The first and last rows are left out, both as starting cells and as
    // neighbours.
    int cols = g->getBoardCols(), rows = g->getBoardRows();
    std::vector<int> seen(size_t(cols * rows), 0);
    std::vector<std::pair<int, int>> picks;
    for (int c = 0; c < cols; c++)
        for (int r = 1; r < rows - 1; r++) {
            int v = g->getCell(c, r);
            if (v == Q::EMPTY || seen[size_t(c * rows + r)]) continue;
            // Values above 3 count as bombs, and each is a candidate alone, whatever lies next to
            // it.
            if (v > 3) {
                picks.push_back({c, r});
                continue;
            }
            std::vector<std::pair<int, int>> stack{{c, r}}, group;
            // A cell is marked when it is pushed, not when it is popped, so two neighbours cannot
            // push it twice and inflate the group's size.
            seen[size_t(c * rows + r)] = 1;
            while (!stack.empty()) {
                auto [x, y] = stack.back();
                stack.pop_back();
                group.push_back({x, y});
                const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (auto& e : d) {
                    int nx = x + e[0], ny = y + e[1];
                    // The range tests come first because the index into seen is valid only after
                    // them: at column 0 the left neighbour has nx = -1.
                    if (nx < 0 || nx >= cols || ny < 1 || ny >= rows - 1 || seen[size_t(nx * rows + ny)]) continue;
                    if (g->getCell(nx, ny) != v) continue;
                    seen[size_t(nx * rows + ny)] = 1;
                    stack.push_back({nx, ny});
                }
            }
            // With p = 10 and a group of 4, the cell at index 2 is taken. The same p later chooses
            // among the candidates, so equal boards and equal p give the same cell.
            if (group.size() >= 3) picks.push_back(group[p % group.size()]);
        }
    // The outputs stay untouched on failure, so a caller's own default cell remains in force.
    if (picks.empty()) return false;
    auto [c, r] = picks[p % picks.size()];
    *col = c;
    *row = r;
    return true;
}

// Drops everything up to the first space, so "12 abc" becomes "abc". The live canvas steps on the
// title before its game starts, so its tick numbers need not match those of a playback.
std::string withoutTick(const std::string& line) { return line.substr(line.find(' ') + 1); }

// A game played to its end: clicks on cells picked by a small generator,
// or keyboard play (arrows and Space); P pauses and resumes; the level keys;
// the clock stalls (frames skipped) now and then.
Live playLive(uint32_t seed, int startLevel, bool byKeys, uint32_t pick, int goodTicks = 3000, bool toLevel8 = true,
              bool playerLeaves = false) {
    Live live;
    replay::Replay r(config(seed, startLevel));
    EXPECT_TRUE(r.configured());
    ReplayCanvas* g = r.game();
    // Recording goes on before Start is pressed, so that the record takes in the game from its
    // first tick.
    g->setRecording(true);
    r.step();
    r.pressStart();
    EXPECT_EQ(g->getGameState(), Q::PLAYING);
    // The game is over when the title returns. The limit of 40000 only stops a game that never
    // ends, which then fails the lastRecord check below.
    for (int t = 0; t < 40000 && g->getGameState() != Q::TITLE; t++) {
        // The multiplication wraps at 32 bits by design. The low bits of such a generator repeat
        // after a short period, so the low 8 are shifted out before use.
        pick = pick * 1103515245u + 12345u;
        uint32_t p = pick >> 8;
        if (g->getGameState() == Q::PLAYING || g->getGameState() == Q::PAUSED) {
            // Pauses at tick 30 and resumes at 45, so input made during a pause is recorded too.
            if (t == 30 || t == 45) r.key('p');
            // The window loses the keyboard: the game pauses by itself; a key resumes.
            if (playerLeaves && t == 200 && g->getGameState() == Q::PLAYING) {
                g->pauseForLostPlayer();
                live.sawAway = g->getGameState() == Q::PAUSED;
            }
            if (playerLeaves && t == 240) r.key('x');
            if (t == 60) r.key('4');
            // Left out for the bonus test, which needs the game to pass the end of level 4 instead
            // of jumping beyond it.
            if (t == 900 && toLevel8) r.key('8');
            // A long game acts on every second tick instead of every third, to clear more before
            // the stack wins.
            if (t % (goodTicks > 3000 ? 2 : 3) == 0 && g->getGameState() == Q::PLAYING) {
                if (byKeys) {
                    // Space is listed twice, so about a third of the moves are presses. The lookup
                    // result is used without a null test, so each name here must be one
                    // findNamedKey knows.
                    static const char* const moves[] = {"left", "right", "up", "down", "space", "space"};
                    const replay::NamedKey* k = replay::findNamedKey(moves[p % 6]);
                    r.key(k->code, k->heldKey, k->shift);
                } else {
                    int c = int(p % unsigned(g->getBoardCols()));
                    int row = 1 + int((p / 16) % unsigned(g->getBoardRows() - 2));
                    // Good play for a while, then the stack wins.
                    if (p % 8 != 0 && t < goodTicks) goodCell(g, p, &c, &row);
                    // Aims at the cell's middle. Rows count upwards while y grows downwards: with
                    // the bottom at 400 and cells of 20, row 1 gives y = 400 - 20 - 10 = 370.
                    int x = g->getBoardLeft() + c * g->getCellSize() + g->getCellSize() / 2;
                    int y = g->getBoardBottom() - row * g->getCellSize() - g->getCellSize() / 2;
                    r.click(x, y);
                }
            }
            if (t % 5 == 1) r.mouseMove(int(p % 640), int((p >> 10) % 480));
        }
        if (g->getGameState() == Q::PAUSED) live.sawPause = true;
        if (g->isBonusStage() && g->getGameState() == Q::PLAYING) live.sawBonus = true;
        // A stall: the render thread was held up and the clock ran on.
        if (t % 97 == 50) g->now += 700;
        r.step();
        // The step that ends the game already shows the title, but its line belongs to the game.
        // The record's presence lets it in, which keeps the line count equal to the recorded
        // ticks.
        if (g->getGameState() != Q::TITLE || g->lastRecord()) live.lines.push_back(withoutTick(r.line()));
    }
    EXPECT_NE(g->lastRecord(), nullptr);
    if (g->lastRecord()) {
        // Copied, because the canvas holding the original goes away when this function returns.
        live.record = *g->lastRecord();
        live.file = replayfile::write(live.record, "test", r.dataDigest());
        EXPECT_EQ(live.record.score, g->getScore());
        EXPECT_EQ(int(live.lines.size()), live.record.ticks);
    }
    return live;
}

std::string tempDir() {
    const char* t = std::getenv("TMPDIR");
    // mkdtemp overwrites the X's in place, hence the writable, zero-terminated buffer below. The
    // result is empty if no folder could be made.
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/quadrill-replay-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Returns the command's exit status, or -1 if it could not be started or did not exit normally.
// Only standard output is captured, so callers who want error messages add 2>&1.
int run(const std::string& cmd, std::string* out) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    out->clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    // Closed only after all output is read; a child still writing to a closed pipe could be killed
    // by a signal and give no exit status.
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Plays the live game's file on a fresh canvas: the same lines, the same end.
void expectPlaysBack(const Live& live, uint32_t otherSeed) {
    ASSERT_FALSE(live.file.empty());
    GameRecord back;
    std::string error;
    replay::Replay other(config(otherSeed, 1));   // another seed, clock and start level
    ASSERT_TRUE(replayfile::read(live.file, other.dataDigest(), &back, nullptr, &error)) << error;
    std::vector<std::string> lines;
    Q* g = other.game();
    // No Start press and no keys follow: from here the recorded inputs alone drive the game.
    ASSERT_TRUE(g->startPlayback(back));
    while (!g->playbackDone()) {
        other.step();
        lines.push_back(withoutTick(other.line()));
    }
    EXPECT_FALSE(g->playbackDiverged());
    EXPECT_EQ(g->getScore(), live.record.score);
    EXPECT_EQ(g->playbackTicks(), live.record.ticks);
    // Equal lengths are needed before the lines are indexed together. The loop then stops at the
    // first differing tick, since later differences mostly follow from it.
    ASSERT_EQ(lines.size(), live.lines.size());
    for (size_t i = 0; i < lines.size(); i++) ASSERT_EQ(lines[i], live.lines[i]) << "tick " << i;
}

}  // namespace

TEST(RecordedGame, PlaysBackTickForTickOnAFreshCanvas) {
    struct Case {
        uint32_t seed;
        int startLevel;
        bool byKeys;
        bool playerLeaves;
    } cases[] = {{1, 1, false, false}, {424242, 1, true, true}, {99, 4, false, true}, {31337, 8, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        // The seed also sets the player's picks: seed 1 gives 1 * 7 + 3 = 10. A failing case
        // therefore plays the same way again.
        Live live = playLive(c.seed, c.startLevel, c.byKeys, c.seed * 7 + 3, 3000, true, c.playerLeaves);
        EXPECT_TRUE(live.sawPause);
        EXPECT_EQ(live.sawAway, c.playerLeaves) << "the player going away pauses the game";
        // The playback canvas gets another seed, so a game drawing on its own generator instead of
        // the recorded state would part from the lines.
        expectPlaysBack(live, c.seed + 1000);
    }
}

TEST(RecordedGame, ReachesBonusStagesAndTheirClock) {
    // Level 4's end leads into a bonus stage, timed on the recorded clock.
    Live live = playLive(7, 1, false, 11, 9000, false);
    ASSERT_FALSE(live.file.empty());
    // Without a bonus stage the playback below would say nothing about its clock, so that counts
    // as a failure.
    EXPECT_TRUE(live.sawBonus) << "no bonus stage reached: score " << live.record.score;
    EXPECT_FALSE(live.record.clock.empty());
    expectPlaysBack(live, 8);
}

TEST(RecordedGame, RecordingChangesNoTick) {
    for (bool keys : {false, true}) {
        // Two canvases with the same seed get the same input in step, and only the first records.
        // Any difference in a line must then come from the recording.
        replay::Replay a(config(5, 1)), b(config(5, 1));
        a.game()->setRecording(true);
        for (replay::Replay* r : {&a, &b}) {
            r->step();
            r->pressStart();
        }
        for (int t = 0; t < 400; t++) {
            for (replay::Replay* r : {&a, &b}) {
                if (t % 4 == 0) {
                    // Here t % 4 is 0, so the first argument comes to VK_LEFT, while the second
                    // runs over three codes: t = 4 gives VK_LEFT + 1.
                    if (keys) r->key(plat::VK_LEFT - 1 + t % 4 + 1, plat::VK_LEFT + t % 3);
                    else r->click(100 + t % 300, 100 + t % 200);
                }
                r->step();
            }
            ASSERT_EQ(a.line(), b.line()) << t;
        }
    }
}

TEST(RecordedGame, TheReplayProgramPlaysAFile) {
    Live live = playLive(2024, 1, false, 5);
    ASSERT_FALSE(live.file.empty());
    std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    std::string good = dir + "/good.qrp", changed = dir + "/changed.qrp", bad = dir + "/bad.qrp";
    std::ofstream(good, std::ios::binary) << live.file;
    // The recorded score changed (checksum made right): plays, but not to it.
    GameRecord other = live.record;
    other.score += 1;
    // The digest is taken from the live file, as the canvas that computed it is gone. The 5 skips
    // "data " and the 64 is the digest's length in characters.
    std::ofstream(changed, std::ios::binary) << replayfile::write(other, "test", live.file.substr(live.file.find("data ") + 5, 64));
    std::ofstream(bad, std::ios::binary) << live.file.substr(0, 100);
    std::string prog = binDir() + "/quadrill_replay --library " + binDir() + "/Quadrill.dll --file ";
    std::string out;
    EXPECT_EQ(run(prog + good, &out), 0) << out;
    // Starting at size - 2 passes over the final newline. For "a\nb\n" the search starts at 2,
    // finds the newline at 1, and the last line is "b\n".
    std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(last, "score=" + std::to_string(live.record.score) + " level=" + std::to_string(live.record.level) +
                        " ticks=" + std::to_string(live.record.ticks) + "\n");
    // One line per tick before it.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), live.record.ticks + 1);
    // The exit status tells the failures apart: 3 for a file that plays but misses its recorded
    // end, 2 for one that cannot be read, whether truncated or absent.
    EXPECT_EQ(run(prog + changed + " 2>&1", &out), 3);
    EXPECT_NE(out.find("the replay does not match this version of the game"), std::string::npos) << out;
    EXPECT_EQ(run(prog + bad + " 2>&1", &out), 2);
    EXPECT_NE(out.find("truncated"), std::string::npos) << out;
    EXPECT_EQ(run(prog + dir + "/missing.qrp 2>&1", &out), 2);
    for (const std::string& f : {good, changed, bad}) std::remove(f.c_str());
    rmdir(dir.c_str());
}

namespace {

// Goes by the sprite's current bounds, so a moved button is still hit. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void clickMiddle(replay::Replay& r, int sprite) {
    Sprite* s = r.game()->getSprite(sprite);
    ASSERT_NE(s, nullptr);
    lang::Rectangle b = *s->getBounds();
    r.click(b.x + b.width / 2, b.y + b.height / 2);
}

// Sorted, so that a plain == against a sorted list of expected names does not depend on the order
// the folder is read in.
std::vector<std::string> replayFiles(const std::string& dir) {
    std::vector<std::string> names = plat::filesIn(dir, ".qrp");
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(ReplayStore, TopTenEntriesKeepTheirReplaysAndOnlyThem) {
    std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    replay::Replay r(config(55, 1));
    ASSERT_TRUE(r.configured());
    ReplayCanvas* g = r.game();
    g->setRecording(true);
    g->setReplayStore(new ReplayStore(dir + "/replays", "test", r.dataDigest()));
    uint32_t pick = 99;
    // Thirteen games, to fill the table and then push entries out, which is when their replay
    // files have to go.
    for (int game = 0; game < 13; game++) {
        SCOPED_TRACE("game " + std::to_string(game));
        r.step();
        r.pressStart();
        ASSERT_EQ(g->getGameState(), Q::PLAYING);
        r.key('4');
        // Some points of its own, then the menu's end.
        for (int t = 0; t < 20 * game; t++) {
            pick = pick * 1103515245u + 12345u;
            int c = 0, row = 1;
            if (t % 2 == 0 && goodCell(g, pick >> 8, &c, &row))
                r.click(g->getBoardLeft() + c * g->getCellSize() + 2, g->getBoardBottom() - row * g->getCellSize() - 2);
            r.step();
        }
        clickMiddle(r, Q::S_MENU_BUTTON);
        clickMiddle(r, Q::S_END_GAME);
        ASSERT_EQ(g->getGameState(), Q::TITLE);
        int score = g->getScore();
        bool entering = static_cast<HighScoreSprite*>(g->getSprite(Q::S_HIGH_SCORES))->isNameEntry();
        if (entering) {
            // Names run from A to M, one letter per game, and Return (13) enters them. A game that
            // misses the table gets no keys.
            r.key('A' + game);
            r.key(13);
        }
        // The checks below read the folder itself, so the store must have finished its work on the
        // files first.
        g->getReplayStore()->flush();
        // last.qrp is this game, whatever its score.
        std::string bytes, why;
        ASSERT_TRUE(plat::readFileLimited(dir + "/replays/last.qrp", replayfile::MAX_BYTES, &bytes, &why)) << why;
        GameRecord last;
        ASSERT_TRUE(replayfile::read(bytes, r.dataDigest(), &last, nullptr, &why)) << why;
        EXPECT_EQ(last.score, score);
        // The folder holds last.qrp and exactly the table's replays, each
        // of its own entry's game.
        User* u = g->getUser();
        std::vector<std::string> expected{"last.qrp"};
        for (int i = 0; i < User::kTableSize; i++) {
            std::string name = u->getScoreReplay(i).text();
            // A negative score marks an empty entry, which must not name a replay.
            if (u->getScore(i) < 0) {
                EXPECT_EQ(name, "");
                continue;
            }
            ASSERT_FALSE(name.empty()) << "entry " << i;
            expected.push_back(name);
            GameRecord entry;
            ASSERT_TRUE(plat::readFileLimited(dir + "/replays/" + name, replayfile::MAX_BYTES, &bytes, &why)) << why;
            ASSERT_TRUE(replayfile::read(bytes, r.dataDigest(), &entry, nullptr, &why)) << why;
            // The score inside the file ties it to its entry, which would catch names left behind
            // when entries move down the table.
            EXPECT_EQ(entry.score, u->getScore(i)) << "entry " << i;
        }
        std::sort(expected.begin(), expected.end());
        // Whole lists are compared, so a leftover file fails as surely as a missing one.
        EXPECT_EQ(replayFiles(dir + "/replays"), expected);
    }
    EXPECT_EQ(replayFiles(dir + "/replays").size(), size_t(User::kTableSize + 1));
    // A reset takes every entry's replay with it, but not the last game.
    g->getUser()->clearScores();
    // An empty list keeps no entry's replay; last.qrp is spared without being named.
    g->getReplayStore()->keepOnly({});
    g->getReplayStore()->flush();
    EXPECT_EQ(replayFiles(dir + "/replays"), std::vector<std::string>{"last.qrp"});
    // The store is detached before its folder is taken away. Folders must be empty for rmdir, so
    // the inner one goes first.
    g->setReplayStore(nullptr);
    plat::removeFile(dir + "/replays/last.qrp");
    rmdir((dir + "/replays").c_str());
    rmdir(dir.c_str());
}

TEST(ReplayStore, AnEntryPlaysByItsMarkAndByTabAndReturn) {
    std::string dir = tempDir();
    ASSERT_FALSE(dir.empty());
    replay::Replay r(config(77, 1));
    ASSERT_TRUE(r.configured());
    ReplayCanvas* g = r.game();
    g->setRecording(true);
    g->setReplayStore(new ReplayStore(dir + "/replays", "test", r.dataDigest()));
    r.step();
    r.pressStart();
    r.key('4');
    for (int t = 0; t < 60; t++) r.step();
    clickMiddle(r, Q::S_MENU_BUTTON);
    clickMiddle(r, Q::S_END_GAME);
    r.key('Z');
    r.key(13);
    g->getReplayStore()->flush();
    HighScoreSprite* hs = static_cast<HighScoreSprite*>(g->getSprite(Q::S_HIGH_SCORES));
    ButtonSprite* mark = hs->getReplayMark(0);
    ASSERT_NE(mark, nullptr);
    // One game has been played, so only the first entry has a replay to mark.
    EXPECT_EQ(hs->getReplayMark(1), nullptr);
    int score = g->getUser()->getScore(0);

    // A click on the mark plays it; player keys and clicks do not reach it;
    // Escape ends it and the table is as it was.
    r.click(hs->getX() + mark->getX() + mark->getWidth() / 2, hs->getY() + mark->getY() + mark->getHeight() / 2);
    ASSERT_TRUE(g->isWatching());
    EXPECT_EQ(g->getGameState(), Q::PLAYING);
    // For a player these keys would pause the game and jump to level 8; the state and level checks
    // show that neither happens while watching.
    r.key('p');
    r.key('8');
    EXPECT_EQ(g->getGameState(), Q::PLAYING);
    EXPECT_LT(g->getLevel(), 8);
    r.key(' ');
    EXPECT_TRUE(g->isWatchPaused());
    // Steps go on during the pause, so an unchanged frame count shows that the game itself is
    // held.
    int frames = g->getFrameCount();
    r.run(10);
    EXPECT_EQ(g->getFrameCount(), frames) << "a paused replay stands still";
    r.key(' ');
    r.key(plat::VK_RIGHT, plat::VK_RIGHT);
    EXPECT_EQ(g->getWatchSpeed(), 2);
    r.key(27);
    EXPECT_FALSE(g->isWatching());
    EXPECT_EQ(g->getGameState(), Q::TITLE);
    EXPECT_TRUE(hs->isVisible());
    EXPECT_EQ(g->getUser()->getScore(0), score);
    EXPECT_EQ(g->getUser()->getScore(1), -1) << "a replayed game is no score of the player";

    // Tab to the mark, Return: the whole game again, to its recorded end.
    for (int i = 0; i < 20 && g->getFocus() != Q::F_REPLAY0; i++) r.key('\t', plat::VK_TAB);
    ASSERT_EQ(g->getFocus(), Q::F_REPLAY0);
    r.key(13, plat::VK_RETURN);
    ASSERT_TRUE(g->isWatching());
    for (int i = 0; i < 3; i++) r.key(plat::VK_RIGHT, plat::VK_RIGHT);
    // One press gave 2 earlier and three give 8, in line with doubling: 1, 2, 4, 8.
    EXPECT_EQ(g->getWatchSpeed(), 8);
    // No Escape this time: watching has to end by itself at the recorded end, and the limit only
    // bounds the wait.
    for (int t = 0; t < 5000 && g->isWatching(); t++) r.step();
    EXPECT_FALSE(g->isWatching());
    EXPECT_FALSE(g->playbackDiverged());
    EXPECT_EQ(g->getScore(), score);
    EXPECT_EQ(g->getUser()->getScore(1), -1);

    g->setReplayStore(nullptr);
    for (const std::string& n : replayFiles(dir + "/replays")) plat::removeFile(dir + "/replays/" + n);
    rmdir((dir + "/replays").c_str());
    rmdir(dir.c_str());
}
