// A game on the replay harness with an asset list written by the test:
// the shipped layout numbers, 31 picture names that are never decoded, 18
// sounds that only record. Boards are set up cell by cell.
#pragma once
#include "Replay.h"
#include "game/QuadrillCanvas.h"
#include "sprite/NumberSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "scratch_dir.h"

// Reaches the fields the rules read, to start from an exact situation.
class QuadrillTestAccess {
public:
    static void setLevel(QuadrillCanvas* g, int level, int colours) {
        g->level = level;
        g->colourCount = colours;
    }
    static void setRowsLeft(QuadrillCanvas* g, int rows) { g->rowsLeft = rows; }
    static void setLastSpeedupRows(QuadrillCanvas* g, int rows) { g->lastSpeedupRows = rows; }
    static void setPush(QuadrillCanvas* g, int period, int countdown) {
        g->pushPeriod = period;
        g->pushCountdown = countdown;
    }
    static void setIncomingCount(QuadrillCanvas* g, int n) { g->incomingCount = n; }
    static void setSinceSpecial(QuadrillCanvas* g, int n) { g->sinceSpecial = n; }
    static void setCycler(QuadrillCanvas* g, int r, int c, int countdown) {
        g->cyclerRow = r;
        g->cyclerCol = c;
        g->cyclerCountdown = countdown;
    }
    static int lastSpeedupRows(QuadrillCanvas* g) { return g->lastSpeedupRows; }
    static void setState(QuadrillCanvas* g, int state) { g->gameState = state; }
};

namespace rules {

// The shipped layout: a 17 x 13 board of 26-pixel cells at (24, 436).
inline std::vector<int> shippedLayout() {
    return {24,  436, 26,  604, 118, 176, 234, 17,  13,  0,   0,   19,  150, 19,  30,  43,  176,
            1,   0,   43,  168, 400, 296, 512, 356, 392, 356, 392, 402, 512, 402, 63,  116, 93,
            296, 93,  176, 93,  236, 24,  21,  124, 65,  396, 216, 33,  166, 53,  196, 350, 9,
            116, 296, 100, 212, 100, 254, 164, 254, 228, 254, 196, 33,  100, 128, 100, 167};
}

// A scratch folder that goes away with the test.
class TempDir {
public:
    TempDir() {
        path = testutil::makeScratchDir("rules");
    }
    ~TempDir() { testutil::removeScratchDir(path); }
    std::string write(const std::string& name, const std::string& text) {
        std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        files.push_back(p);
        return p;
    }
    std::string path;

private:
    std::vector<std::string> files;
};

inline std::string assetList(int images, int sounds, const std::vector<int>& layout, int texts) {
    std::string s = std::to_string(images) + "\r\n";
    for (int i = 0; i < images; i++) s += "\"pic" + std::to_string(i) + ".png\"\r\n";
    s += std::to_string(sounds) + "\r\n";
    for (int i = 0; i < sounds; i++) s += "\"snd" + std::to_string(i) + ".wav\"\r\n";
    s += std::to_string(layout.size()) + "\r\n";
    for (int v : layout) s += std::to_string(v) + "\r\n";
    s += std::to_string(texts) + "\r\n";
    for (int i = 0; i < texts; i++) s += "\"http://example.invalid/" + std::to_string(i) + "\"\r\n";
    return s;
}

class Game {
public:
    explicit Game(int startLevel = 1, uint32_t seed = 4242, std::vector<int> layout = shippedLayout(),
                  int images = 31, int sounds = 18, int texts = 9) {
        replay::Config c;
        c.seed = seed;
        c.list = dir.write("rules.dat", assetList(images, sounds, layout, texts));
        c.startLevel = startLevel;
        c.loadImages = false;
        r = new replay::Replay(c);
    }
    ~Game() { delete r; }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    QuadrillCanvas* g() { return r->game(); }
    replay::Replay* replay() { return r; }

    // Starts a game and lays an empty board (row 0 empty, nothing queued).
    void startEmpty() {
        r->pressStart();
        ASSERT_EQ(g()->getGameState(), QuadrillCanvas::PLAYING);
        clear();
    }
    void clear() {
        for (int c = 0; c < g()->getBoardCols(); c++)
            for (int row = 0; row < g()->getBoardRows(); row++) g()->setCell(c, row, QuadrillCanvas::EMPTY);
        QuadrillTestAccess::setIncomingCount(g(), 0);
    }
    // Rows from the top down to row 1 (the last string), as the replay
    // writes them; row 0 and the rows above stay empty.
    void board(const std::vector<std::string>& rows) {
        clear();
        int n = int(rows.size());
        for (int i = 0; i < n; i++)
            for (int c = 0; c < int(rows[i].size()); c++) g()->setCell(c, n - i, value(rows[i][c]));
    }
    static int value(char ch) {
        if (ch >= '0' && ch <= '3') return ch - '0';
        if (ch >= 'a' && ch <= 'd') return 4 + 2 * (ch - 'a');
        if (ch == '*') return QuadrillCanvas::BOMB;
        return QuadrillCanvas::EMPTY;
    }
    // Screen point in the middle of cell (c, row).
    int cellX(int c) { return g()->getBoardLeft() + c * g()->getCellSize() + g()->getCellSize() / 2; }
    int cellY(int row) { return g()->getBoardBottom() - row * g()->getCellSize() - g()->getCellSize() / 2; }
    void clickCell(int c, int row) { r->click(cellX(c), cellY(row)); }

    // Runs ticks until pred holds (at most limit); the ticks it took, -1 if never.
    template <class P>
    int runUntil(P pred, int limit) {
        for (int i = 0; i < limit; i++) {
            if (pred()) return i;
            r->step();
        }
        return pred() ? limit : -1;
    }
    bool settled() { return !g()->isFallPending() && !g()->isClosePending() && g()->isSettled(); }

    // Sounds since the last call, across ticks and direct input.
    std::vector<std::string> soundsSince() {
        const std::vector<std::string>& all = r->allSounds();
        std::vector<std::string> out(all.begin() + long(seen), all.end());
        seen = all.size();
        return out;
    }
    // A clip as the replay lists it: its index (QuadrillCanvas::CLIP_...),
    // and L after it when it was looped.
    static std::string played(int clip) { return std::to_string(clip); }
    static std::string looped(int clip) { return std::to_string(clip) + "L"; }
    static bool has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    int display(int index) {
        Sprite* s = g()->getSprite(index);
        return s && s->isInstanceOf("NumberSprite") ? static_cast<NumberSprite*>(s)->getValue() : -999;
    }
    // The row as the line format writes it (column 0 first).
    std::string row(int rr) {
        std::string s;
        for (int c = 0; c < g()->getBoardCols(); c++) s += replay::Replay::cellChar(g()->getCell(c, rr));
        return s;
    }

private:
    TempDir dir;
    replay::Replay* r = nullptr;
    size_t seen = 0;
};

}  // namespace rules
