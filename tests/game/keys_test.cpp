// Keyboard play on the shipped assets, through the replay harness: keys
// are delivered as the window layer delivers them and their clicks and
// drags are the mouse's own path.
#include "Replay.h"
#include "game/HighScoreSprite.h"
#include "game/KeyMarkSprite.h"
#include "game/OptionsSprite.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Cursor.h"
#include "gfx/Image.h"
#include "platform/Messages.h"
#include "sprite/ButtonSprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

using Q = QuadrillCanvas;

namespace {

std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

lang::Rectangle boundsOf(Sprite* s) { return s ? s->boundsSnapshot() : lang::Rectangle(0, 0, 0, 0); }

class Keys : public ::testing::Test {
protected:
    replay::Replay* r = nullptr;
    void open(int startLevel = 1, uint32_t seed = 777) {
        delete r;
        replay::Config c;
        c.seed = seed;
        c.library = binDir() + "/Quadrill.dll";
        c.startLevel = startLevel;
        r = new replay::Replay(c);
        ASSERT_TRUE(r->configured());
    }
    void SetUp() override { open(); }
    void TearDown() override { delete r; }
    Q* g() { return r->game(); }
    HighScoreSprite* highScores() { return static_cast<HighScoreSprite*>(g()->getSprite(Q::S_HIGH_SCORES)); }
    // A named key, as a script's `key T name` delivers it.
    bool press(const char* name) {
        const replay::NamedKey* k = replay::findNamedKey(name);
        EXPECT_NE(k, nullptr) << name;
        return k && r->key(k->code, k->heldKey, k->shift);
    }
    int buttonState(int i) { return static_cast<ButtonSprite*>(g()->getSprite(i))->getState(); }
    // Presses Tab until the focus is on id (at most a round of the screen).
    void tabTo(int id) {
        for (int i = 0; i < 16 && !(g()->isFocusShown() && g()->getFocus() == id); i++) press("tab");
        ASSERT_TRUE(g()->isFocusShown());
        ASSERT_EQ(g()->getFocus(), id);
    }
    int musicVolumeApplied() {
        lang::Object* o = (*g()->getClips())[Q::CLIP_MUSIC];
        return o ? static_cast<replay::RecordingClip*>(o)->recordedVolume() : -2;
    }
};

// ---- the focus on the title screen and its panels

TEST_F(Keys, TabShowsTheFocusOnStartThenWalksTheActiveButtons) {
    EXPECT_FALSE(g()->isFocusShown());
    EXPECT_FALSE(g()->getFocusMark()->isVisible());
    EXPECT_TRUE(press("tab"));
    ASSERT_TRUE(g()->isFocusShown());
    EXPECT_EQ(g()->getFocus(), Q::S_START) << "the first Tab shows the focus where it is";
    ASSERT_TRUE(g()->getFocusMark()->isVisible());
    EXPECT_EQ(g()->getSprite(Q::S_FOCUS_MARK), g()->getFocusMark()) << "a sprite of the table";
    lang::Rectangle start = boundsOf(g()->getSprite(Q::S_START));
    lang::Rectangle marked = g()->getFocusMark()->getMarked();
    EXPECT_TRUE(marked.x == start.x && marked.y == start.y && marked.width == start.width &&
                marked.height == start.height);
    lang::Rectangle mark = boundsOf(g()->getFocusMark());
    EXPECT_EQ(mark.x, start.x - KeyMarkSprite::MARGIN);
    EXPECT_EQ(mark.width, start.width + 2 * KeyMarkSprite::MARGIN);

    // Pause and resume are inactive at the title and are passed over; the
    // daily button follows start.
    std::vector<int> order;
    for (int i = 0; i < 6; i++) {
        press("tab");
        order.push_back(g()->getFocus());
    }
    EXPECT_EQ(order, (std::vector<int>{Q::S_DAILY, Q::S_INFO_BUTTON, Q::S_OPTIONS_BUTTON, Q::S_MENU_BUTTON,
                                       Q::S_WEB_BUTTON, Q::S_START}));
    press("shift+tab");
    EXPECT_EQ(g()->getFocus(), Q::S_WEB_BUTTON) << "Shift+Tab goes back, round the end";
    EXPECT_EQ(g()->getGameState(), Q::TITLE) << "moving the focus presses nothing";
}

TEST_F(Keys, AMouseMoveHidesTheMarksAndTheNextKeyShowsThemWhereTheyWere) {
    press("tab");
    press("tab");
    press("tab");
    ASSERT_EQ(g()->getFocus(), Q::S_INFO_BUTTON);
    r->mouseMove(5, 5);
    EXPECT_FALSE(g()->isFocusShown());
    EXPECT_FALSE(g()->getFocusMark()->isVisible());
    press("return");
    EXPECT_TRUE(g()->isFocusShown()) << "a press with no focus shown only shows it";
    EXPECT_EQ(g()->getFocus(), Q::S_INFO_BUTTON);
    EXPECT_FALSE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    press("return");
    EXPECT_TRUE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    // The shown info panel is a control of its own: a click closes it.
    EXPECT_EQ(g()->getFocus(), Q::S_INFO_PANEL) << "the focus goes to the panel that opened";
    press("space");
    EXPECT_FALSE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    EXPECT_EQ(g()->getFocus(), Q::S_INFO_BUTTON) << "and comes back to the button that opened it";
}

TEST_F(Keys, OptionsByKeysStoreTheVolumesAndTheStartLevel) {
    press("tab");
    tabTo(Q::S_OPTIONS_BUTTON);
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::OPTIONS);
    OptionsSprite* o = g()->getOptionsPanel();
    ASSERT_TRUE(o->isVisible());
    EXPECT_EQ(g()->getFocus(), Q::F_OPT_EFFECTS) << "the panel's first control takes the focus";
    ASSERT_EQ(o->getEffectsVolume(), 255);

    // Left and Right by 16, Home and End to the ends, clamped, as a drag.
    struct Step {
        const char* key;
        int volume;
    };
    const Step steps[] = {{"left", 239}, {"left", 223}, {"right", 239}, {"home", 0},  {"left", 0},
                          {"right", 16}, {"end", 255},  {"right", 255}, {"left", 239}, {"left", 223}};
    for (const Step& s : steps) {
        press(s.key);
        EXPECT_EQ(o->getEffectsVolume(), s.volume) << s.key;
        EXPECT_FALSE(o->isDragging()) << "every key lets the knob go again";
    }
    lang::Rectangle knob = boundsOf(o->getEffectsKnob());
    EXPECT_EQ(g()->getFocusMark()->getMarked().x, o->getX() + knob.x) << "the focus follows the knob";
    EXPECT_EQ(r->settings()->getInt("VOLUMEFX", -1), -1) << "stored when the panel closes";

    press("tab");
    ASSERT_EQ(g()->getFocus(), Q::F_OPT_MUSIC);
    press("home");
    press("right");
    press("right");
    EXPECT_EQ(o->getMusicVolume(), 32);

    tabTo(Q::F_OPT_LEVEL4);
    press("return");
    EXPECT_EQ(r->settings()->getInt("STARTLEVEL", -1), 4);
    EXPECT_EQ(o->getLevelButton(1)->getState(), 2);
    EXPECT_EQ(o->getLevelButton(0)->getState(), 1);

    tabTo(Q::F_OPT_CLOSE);
    press("return");
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_EQ(r->settings()->getInt("VOLUMEFX", -1), 223);
    EXPECT_EQ(r->settings()->getInt("VOLUMEMUSIC", -1), 32);
    EXPECT_EQ(musicVolumeApplied(), 32) << "the music takes its volume on close";
    EXPECT_EQ(g()->getFocus(), Q::S_OPTIONS_BUTTON) << "back on the button that opened the panel";

    // The high-score table, from the options, by keys.
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::OPTIONS);
    EXPECT_EQ(g()->getFocus(), Q::F_OPT_CLOSE) << "the panel remembers its focus";
    tabTo(Q::F_OPT_HIGH_SCORES);
    press("return");
    EXPECT_FALSE(o->isVisible());
    EXPECT_TRUE(highScores()->isVisible());
    EXPECT_EQ(g()->getGameState(), Q::TITLE);

    // A game started by keys now begins at level 4.
    tabTo(Q::S_START);
    press("return");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    EXPECT_EQ(g()->getLevel(), 4);
    EXPECT_EQ(g()->getScore(), 50000);
}

TEST_F(Keys, TheMenuByKeysContinuesAndEndsAGame) {
    press("tab");
    tabTo(Q::S_MENU_BUTTON);
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::MENU);
    EXPECT_EQ(g()->getFocus(), Q::S_CONTINUE);
    press("tab");
    EXPECT_EQ(g()->getFocus(), Q::S_QUIT) << "end game is inactive at the title and passed over";
    press("tab");
    EXPECT_EQ(g()->getFocus(), Q::S_CONTINUE);
    press("return");
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_FALSE(g()->getSprite(Q::S_MENU_PANEL)->isVisible());

    tabTo(Q::S_START);
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    r->run(5);
    tabTo(Q::S_MENU_BUTTON);
    press("space");
    ASSERT_EQ(g()->getGameState(), Q::MENU);
    tabTo(Q::S_END_GAME);
    press("return");
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_TRUE(highScores()->isVisible());
}

// ---- the cell cursor

TEST_F(Keys, TheCursorStartsInTheMiddleAndStaysOnTheClickableBoard) {
    press("tab");
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    EXPECT_FALSE(g()->isCursorShown());
    EXPECT_TRUE(press("down"));
    EXPECT_TRUE(g()->isCursorShown());
    EXPECT_FALSE(g()->isFocusShown()) << "the cursor takes over from the focus";
    int cols = g()->getBoardCols(), rows = g()->getBoardRows();
    EXPECT_EQ(g()->getCursorCol(), cols / 2) << "the first arrow only shows it";
    EXPECT_EQ(g()->getCursorRow(), rows / 2);
    ASSERT_TRUE(g()->getBoardCursor()->isVisible());
    EXPECT_EQ(g()->getSprite(Q::S_BOARD_CURSOR), g()->getBoardCursor());

    struct Move {
        const char* key;
        int times, col, row;
    };
    const Move moves[] = {{"left", 2, cols / 2 - 2, rows / 2}, {"left", 20, 0, rows / 2},
                          {"up", 3, 0, rows / 2 + 3},          {"up", 30, 0, rows - 1},
                          {"right", 40, cols - 1, rows - 1},   {"down", 40, cols - 1, 1}};
    for (const Move& m : moves) {
        for (int i = 0; i < m.times; i++) press(m.key);
        EXPECT_EQ(g()->getCursorCol(), m.col) << m.key;
        EXPECT_EQ(g()->getCursorRow(), m.row) << m.key << ": row 0 can never be clicked";
        lang::Rectangle c = g()->getBoardCursor()->getMarked();
        EXPECT_EQ(c.x, g()->getBoardLeft() + m.col * g()->getCellSize());
        EXPECT_EQ(c.y, g()->layoutAt(1) - m.row * g()->getCellSize());
    }

    // Moving records the old and the new place for the next paint.
    r->step();
    lang::Rectangle before = boundsOf(g()->getBoardCursor());
    press("left");
    lang::Rectangle after = boundsOf(g()->getBoardCursor());
    lang::Rectangle dirty = g()->getBoardCursor()->getDirtyArea();
    EXPECT_TRUE(g()->getBoardCursor()->isDirty());
    EXPECT_LE(dirty.x, after.x);
    EXPECT_GE(dirty.x + dirty.width, before.x + before.width);

    // Pausing hides it; it comes back with the game.
    press("end");   // not a key of play: nothing
    EXPECT_EQ(g()->getCursorCol(), cols - 2);
    r->key('p');
    r->step();
    EXPECT_FALSE(g()->getBoardCursor()->isVisible());
    r->key('p');
    r->step();
    EXPECT_TRUE(g()->getBoardCursor()->isVisible());
    r->mouseMove(600, 10);
    EXPECT_FALSE(g()->isCursorShown());
    EXPECT_FALSE(g()->getBoardCursor()->isVisible());
}

TEST_F(Keys, ReturnAndSpaceClickTheCellUnderTheCursor) {
    press("tab");
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    // A known board: a group of three reds round the middle.
    int c = g()->getBoardCols() / 2, row = g()->getBoardRows() / 2;
    g()->setCell(c, row, 0);
    g()->setCell(c + 1, row, 0);
    g()->setCell(c + 1, row + 1, 0);
    g()->setCell(c - 1, row, 1);
    // With the focus left on the pause button a press would pause: the
    // pointer moving hides it first.
    r->mouseMove(600, 10);
    press("space");   // shows the cursor
    EXPECT_EQ(g()->getCell(c, row), 0) << "the first press only shows the cursor";
    press("left");
    size_t before = r->allSounds().size();
    press("return");
    EXPECT_EQ(g()->getCell(c - 1, row), 1) << "a lone block stays";
    ASSERT_GT(r->allSounds().size(), before);
    EXPECT_EQ(r->allSounds().back(), "1");
    press("right");
    press("space");
    EXPECT_EQ(g()->getCell(c, row), Q::EMPTY);
    EXPECT_EQ(g()->getCell(c + 1, row + 1), Q::EMPTY);
    EXPECT_EQ(g()->getScore(), 3);
    EXPECT_EQ(r->allSounds().back(), "0");
    EXPECT_TRUE(g()->isCursorShown());
}

// ---- what the keys did before stays

TEST_F(Keys, WhilePausedEveryKeyStillResumes) {
    const char* keys[] = {"tab", "shift+tab", "return", "space", "left", "up", "home", "end"};
    press("tab");
    press("return");
    for (const char* k : keys) {
        ASSERT_EQ(g()->getGameState(), Q::PLAYING);
        r->key('p');
        ASSERT_EQ(g()->getGameState(), Q::PAUSED);
        EXPECT_TRUE(press(k));
        EXPECT_EQ(g()->getGameState(), Q::PLAYING) << k << " resumes";
        EXPECT_FALSE(g()->getSprite(Q::S_OPTIONS_PANEL)->isVisible()) << k << " pressed nothing";
    }
    // Escape still goes on to the frame.
    r->key('p');
    EXPECT_FALSE(press("escape"));
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
}

TEST_F(Keys, NameEntryTakesSpaceReturnAndIgnoresTheOtherKeys) {
    open(4);   // a game at level 4 has 50000 points at once
    press("tab");
    press("return");
    ASSERT_EQ(g()->getScore(), 50000);
    tabTo(Q::S_MENU_BUTTON);
    press("return");
    tabTo(Q::S_END_GAME);
    press("return");
    HighScoreSprite* hs = highScores();
    ASSERT_TRUE(hs->isEnteringName());
    r->step();
    EXPECT_FALSE(g()->getFocusMark()->isVisible()) << "no focus while a name is typed";
    EXPECT_TRUE(r->key('A'));
    EXPECT_TRUE(press("space"));
    EXPECT_TRUE(press("tab"));
    EXPECT_TRUE(press("left"));
    EXPECT_TRUE(press("shift+tab"));
    EXPECT_TRUE(r->key('B'));
    EXPECT_TRUE(hs->isEnteringName());
    EXPECT_TRUE(press("return"));
    EXPECT_FALSE(hs->isEnteringName());
    lang::String* name = r->settings()->getScoreName(0);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->text(), "A B");
    EXPECT_EQ(r->settings()->getScore(0), 50000);
    r->step();
    EXPECT_TRUE(g()->getFocusMark()->isVisible()) << "the focus is back once the name is in";
}

TEST_F(Keys, CharactersThatShareTheArrowsCodesAndShortcutsAreNotPlay) {
    press("tab");
    press("return");
    press("down");
    int col = g()->getCursorCol();
    // "%" is 37 like Left, "$" 36 like Home: without the key held they are
    // characters, which play ignores as before.
    EXPECT_FALSE(r->key('%'));
    EXPECT_FALSE(r->key('('));
    EXPECT_EQ(g()->getCursorCol(), col);
    // Alt+Return and Ctrl+Return belong to the window layer.
    EXPECT_FALSE(r->key(13, plat::VK_MENU));
    EXPECT_FALSE(r->key(13, plat::VK_CONTROL));
    // P and the level keys are unchanged, whatever is shown.
    EXPECT_TRUE(r->key('4'));
    EXPECT_EQ(g()->getLevel(), 4);
    EXPECT_TRUE(r->key('P'));
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
}

// ---- the marks' picture

TEST(KeyMark, AGoldRingOnTheEdgeWithADarkRimAndAGlowThatFades) {
    const int w = 60, h = 30, m = KeyMarkSprite::MARGIN;
    Image* img = KeyMarkSprite::drawFrame(w, h, 8, false);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->getWidth(), w + 2 * m);
    ASSERT_EQ(img->getHeight(), h + 2 * m);
    ASSERT_TRUE(img->isCompositing()) << "drawn with its alpha";
    auto at = [&](int x, int y) { return img->getPixels()[size_t(y) * size_t(img->getWidth()) + size_t(x)]; };
    auto alpha = [](uint32_t p) { return int(p >> 24); };
    int midY = m + h / 2;
    // On the left edge of the marked rectangle: opaque gold.
    uint32_t ring = at(m, midY);
    EXPECT_EQ(alpha(ring), 255);
    EXPECT_GE(int((ring >> 16) & 0xFF), 240);
    EXPECT_GE(int((ring >> 8) & 0xFF), 150);
    EXPECT_LE(int(ring & 0xFF), 150);
    // Just inside and outside the ring: the dark rim.
    for (int x : {m - 2, m + 1}) {
        uint32_t rim = at(x, midY);
        EXPECT_GE(alpha(rim), 150) << x;
        EXPECT_LE(int((rim >> 16) & 0xFF), 120) << x;
    }
    // Outward the glow fades to nothing; inside stays clear.
    EXPECT_LT(alpha(at(1, midY)), alpha(at(m - 4, midY)));
    EXPECT_EQ(alpha(at(0, 0)), 0);
    EXPECT_EQ(alpha(at(m + w / 2, midY)), 0) << "what is marked shows through";
    img->release();

    Image* cursor = KeyMarkSprite::drawFrame(26, 26, 6, true);
    ASSERT_NE(cursor, nullptr);
    uint32_t inside = cursor->getPixels()[size_t(m + 13) * size_t(cursor->getWidth()) + size_t(m + 13)];
    EXPECT_GT(alpha(inside), 0) << "the cursor lights its cell faintly";
    EXPECT_LT(alpha(inside), 64);
    cursor->release();
    EXPECT_EQ(KeyMarkSprite::drawFrame(0, 10, 4, false), nullptr);
}

// ---- the replay tool: a game by keys is the game by clicks

std::string runTool(const std::string& script, const std::string& seed, int ticks) {
    std::string file = ::testing::TempDir() + "quadrill-keys-script-XXXXXX";
    char* path = &file[0];
    int fd = mkstemp(path);
    if (fd < 0) return "";
    std::FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::string cmd = binDir() + "/quadrill_replay --seed " + seed + " --ticks " + std::to_string(ticks) + " " + path;
    std::string out;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
    }
    std::remove(path);
    return out;
}

// The same game written twice: with clicks at the middle of the cells and
// buttons, and with keys only (Tab and Return for the buttons, arrows and
// Return or Space for the cells, any key to resume).
struct TwoScripts {
    std::string clicks, keys;
    int col, row;
    bool cursorShown = false;
    void at(int tick, const std::string& click, const std::string& keyLines) {
        clicks += "click " + std::to_string(tick) + " " + click + "\n";
        keys += keyLines;
    }
    // Walks the cursor to (c, r) and presses, before tick t.
    void cell(int t, int c, int r) {
        std::string T = std::to_string(t);
        std::string k;
        if (!cursorShown) k += "key " + T + " down\n";   // only shows it
        cursorShown = true;
        for (; col < c; col++) k += "key " + T + " right\n";
        for (; col > c; col--) k += "key " + T + " left\n";
        for (; row < r; row++) k += "key " + T + " up\n";
        for (; row > r; row--) k += "key " + T + " down\n";
        k += "key " + T + (t % 2 ? " return\n" : " space\n");
        int x = 24 + c * 26 + 13, y = 436 + 26 - 1 - r * 26 - 13;
        at(t, std::to_string(x) + " " + std::to_string(y), k);
    }
};

TEST(ReplayToolKeys, AGameByKeysGivesTheSameTicksAsTheGameByClicks) {
    for (const char* seed : {"424242", "9001"}) {
        TwoScripts s;
        s.col = 6;
        s.row = 8;
        // Start (the button at 400, 296, 208 x 48).
        s.at(2, "504 320", "key 2 tab\nkey 2 return\n");
        // Every cell of rows 1 to 4, one a tick, back and forth.
        int t = 6;
        for (int r = 1; r <= 4; r++)
            for (int i = 0; i < 13; i++) s.cell(t++, r % 2 ? i : 12 - i, r);
        // Pause with the focus on the pause button, resume with any key.
        std::string T = std::to_string(t);
        s.at(t, "504 320", "key " + T + " tab\nkey " + T + " return\n");
        s.clicks += "click " + std::to_string(t + 20) + " 504 320\n";
        s.keys += "key " + std::to_string(t + 20) + " space\n";
        s.cursorShown = false;   // Tab took over from the cursor
        t += 25;
        for (int i = 0; i < 13; i++) s.cell(t++, i, 1);
        int ticks = t + 60;

        std::string byClicks = runTool(s.clicks, seed, ticks);
        std::string byKeys = runTool(s.keys, seed, ticks);
        ASSERT_FALSE(byClicks.empty());
        EXPECT_EQ(byKeys, byClicks) << "seed " << seed;
        // And the game did what it says: groups went, the game paused.
        int groups = 0;
        for (size_t at = byClicks.find(" sounds=0"); at != std::string::npos; at = byClicks.find(" sounds=0", at + 1))
            groups++;
        EXPECT_GE(groups, 5) << "groups were removed";
        EXPECT_NE(byClicks.find(" state=7 "), std::string::npos) << "the game paused";
        std::string last = byClicks.substr(byClicks.rfind('\n', byClicks.size() - 2) + 1);
        EXPECT_EQ(last.find("score=0 "), std::string::npos) << last;
        EXPECT_NE(last.find("state=1 "), std::string::npos) << last;
    }
}

TEST(ReplayToolKeys, KeyNamesAreReadAndBadOnesRefused) {
    std::vector<replay::Command> script;
    std::string error;
    ASSERT_TRUE(replay::Replay::parseScript("key 1 left\nkey 2 Shift+Tab\nkey 3 13\nkey 4 37\nkey 5 END\n", &script,
                                            &error))
        << error;
    ASSERT_EQ(script.size(), 5u);
    EXPECT_EQ(script[0].key, plat::VK_LEFT);
    EXPECT_EQ(script[0].heldKey, plat::VK_LEFT);
    EXPECT_EQ(script[1].key, 9);
    EXPECT_TRUE(script[1].shift);
    EXPECT_EQ(script[2].key, 13);
    EXPECT_EQ(script[2].heldKey, 0) << "a code is delivered as it is, nothing held";
    EXPECT_EQ(script[3].heldKey, 0) << "37 is the character %";
    EXPECT_EQ(script[4].heldKey, plat::VK_END);
    for (const char* bad : {"key 1 leftt\n", "key 1 p\n", "key 1 13x\n", "key 1\n", "key 1 tab tab\n", "key 1 +\n"}) {
        std::vector<replay::Command> none;
        EXPECT_FALSE(replay::Replay::parseScript(bad, &none, &error)) << bad;
    }
}

}  // namespace
