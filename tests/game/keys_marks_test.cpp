// The marks of keyboard play follow what a key can do: one mark at a time,
// none while nothing waits for a key or every key resumes, a still pointer
// hides nothing; Escape closes the open panel; a game left alone pauses.
// On the shipped assets through the replay harness.
#include "Replay.h"
#include "game/HighScoreSprite.h"
#include "game/KeyMarkSprite.h"
#include "game/OptionsSprite.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Image.h"
#include "rules_fixture.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Q = QuadrillCanvas;

namespace {

std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

lang::Rectangle boundsOf(Sprite* s) { return s ? s->boundsSnapshot() : lang::Rectangle(0, 0, 0, 0); }

class KeyMarks : public ::testing::Test {
protected:
    replay::Replay* r = nullptr;
    void open(int startLevel = 1) {
        delete r;
        replay::Config c;
        c.seed = 4711;
        c.library = binDir() + "/Quadrill.dll";
        c.startLevel = startLevel;
        r = new replay::Replay(c);
        ASSERT_TRUE(r->configured());
    }
    void SetUp() override { open(); }
    void TearDown() override { delete r; }
    Q* g() { return r->game(); }
    bool press(const char* name) {
        const replay::NamedKey* k = replay::findNamedKey(name);
        EXPECT_NE(k, nullptr) << name;
        return k && r->key(k->code, k->heldKey, k->shift);
    }
    void tabTo(int id) {
        for (int i = 0; i < 16 && !(g()->isFocusShown() && g()->getFocus() == id); i++) press("tab");
        ASSERT_EQ(g()->getFocus(), id);
    }
    bool cursorVisible() { return g()->getBoardCursor()->isVisible(); }
    bool focusVisible() { return g()->getFocusMark()->isVisible(); }
    void clickMiddle(Sprite* s) {
        lang::Rectangle b = boundsOf(s);
        r->click(b.x + b.width / 2, b.y + b.height / 2);
    }
    void startByKeys() {
        press("tab");
        tabTo(Q::S_START);
        press("return");
        ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    }
    // The level ends with the next push: one row to go, a block a tick.
    void endLevelSoon() {
        QuadrillTestAccess::setRowsLeft(g(), 1);
        QuadrillTestAccess::setPush(g(), 1, 1);
    }
    template <class P>
    bool runUntil(P pred, int limit) {
        for (int i = 0; i < limit && !pred(); i++) r->step();
        return pred();
    }
};

// ---- one mark, and none while nothing waits for a key

TEST_F(KeyMarks, KeysDuringTheLevelEndCountShowAndPressNothing) {
    startByKeys();
    press("down");   // the cell cursor shows
    ASSERT_TRUE(g()->isCursorShown());
    // Level 2 is followed by a bonus stage: the count, both breaks and the
    // bonus introduction come in turn.
    QuadrillTestAccess::setLevel(g(), 2, 3);
    endLevelSoon();
    const int states[] = {Q::LEVEL_SWEEP, Q::SWEEP_DONE, Q::LEVEL_BREAK, Q::BONUS_INTRO};
    const char* keys[] = {"space", "return", "tab", "shift+tab", "left", "home", "end"};
    for (int state : states) {
        ASSERT_TRUE(runUntil([&] { return g()->getGameState() == state; }, 2000)) << "state " << state;
        for (const char* k : keys) {
            EXPECT_FALSE(press(k)) << k << " in state " << state << " is not taken";
            r->step();
            EXPECT_FALSE(focusVisible()) << k << " in state " << state << " shows no focus";
            EXPECT_FALSE(g()->isFocusShown()) << k << " in state " << state;
            EXPECT_FALSE(cursorVisible()) << "state " << state;
        }
        EXPECT_EQ(g()->getGameState() == Q::PAUSED, false) << "no key paused the count";
    }
    ASSERT_TRUE(runUntil([&] { return g()->getGameState() == Q::PLAYING; }, 200));
    ASSERT_TRUE(g()->isBonusStage());
    r->step();
    EXPECT_TRUE(cursorVisible()) << "the cursor the player had comes back with play";
    EXPECT_FALSE(focusVisible());
    // Space clicks the cell under the cursor, no button.
    size_t pages = r->webPages().size();
    press("space");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    EXPECT_EQ(r->webPages().size(), pages);
    EXPECT_FALSE(focusVisible());
}

TEST_F(KeyMarks, OnlyOneMarkShowsWhateverShowedItLast) {
    startByKeys();
    press("down");
    ASSERT_TRUE(cursorVisible());
    // The options opened by the mouse during play; a knob moved by keys.
    clickMiddle(g()->getSprite(Q::S_OPTIONS_BUTTON));
    ASSERT_EQ(g()->getGameState(), Q::OPTIONS);
    press("left");
    r->step();
    EXPECT_TRUE(focusVisible());
    EXPECT_FALSE(cursorVisible());
    // Closed by the mouse: play resumes with the one mark last shown.
    OptionsSprite* o = g()->getOptionsPanel();
    lang::Rectangle close = boundsOf(o->getCloseButton());
    r->click(o->getX() + close.x + close.width / 2, o->getY() + close.y + close.height / 2);
    ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    r->step();
    EXPECT_TRUE(focusVisible() != cursorVisible()) << "focus " << focusVisible() << ", cursor " << cursorVisible();
    // And back to the cursor: the focus goes.
    press("up");
    r->step();
    EXPECT_TRUE(cursorVisible());
    EXPECT_FALSE(focusVisible());
}

// ---- only the pointer really moving hides the marks

TEST_F(KeyMarks, APointerEventAtTheSamePlaceKeepsTheMarks) {
    r->mouseMove(300, 200);
    press("tab");
    ASSERT_TRUE(focusVisible());
    // The window grew or moved under a resting pointer: the same point again.
    r->mouseMove(300, 200);
    r->step();
    EXPECT_TRUE(g()->isFocusShown());
    EXPECT_TRUE(focusVisible());
    r->mouseMove(301, 200);
    EXPECT_FALSE(g()->isFocusShown()) << "one pixel is a real move";
    EXPECT_FALSE(focusVisible());

    // The cursor on the board alike; a click leaves the pointer where it was.
    startByKeys();
    r->mouseMove(600, 20);
    r->click(600, 20);
    press("down");
    ASSERT_TRUE(cursorVisible());
    r->mouseMove(600, 20);
    EXPECT_TRUE(cursorVisible());
    r->mouseMove(600, 21);
    EXPECT_FALSE(cursorVisible());
}

// ---- paused: every key resumes, so no focus shows

TEST_F(KeyMarks, PausedTheFocusHidesAndComesBackWithPlay) {
    struct Way {
        const char* name;
        bool byReturn;   // the focused pause button, else the P key
    };
    const Way ways[] = {{"P", false}, {"Return on the pause button", true}};
    for (const Way& w : ways) {
        open();
        startByKeys();
        tabTo(Q::S_PAUSE);
        r->step();
        ASSERT_TRUE(focusVisible()) << w.name;
        if (w.byReturn)
            press("return");
        else
            r->key('p');
        ASSERT_EQ(g()->getGameState(), Q::PAUSED) << w.name;
        r->step();
        EXPECT_FALSE(focusVisible()) << w.name << ": no focus on a button that no key presses";
        EXPECT_TRUE(press("return")) << w.name;
        EXPECT_EQ(g()->getGameState(), Q::PLAYING) << w.name << ": Return resumes, as any key";
        r->step();
        EXPECT_TRUE(focusVisible()) << w.name << ": the focus is back where it was";
        EXPECT_EQ(g()->getFocus(), Q::S_PAUSE) << w.name;
        press("tab");
        EXPECT_EQ(g()->getFocus(), Q::S_INFO_BUTTON) << w.name << ": Tab goes on from there";
    }
}

// ---- Escape closes the open panel

TEST_F(KeyMarks, EscapeClosesTheOpenPanelAsItsOwnCloseWould) {
    struct Case {
        const char* name;
        bool inGame;
        int opener;        // the button pressed by keys
        int openState;     // the state with the panel open
        int closedState;   // after Escape
    };
    const Case cases[] = {
        {"menu at the title", false, Q::S_MENU_BUTTON, Q::MENU, Q::TITLE},
        {"options at the title", false, Q::S_OPTIONS_BUTTON, Q::OPTIONS, Q::TITLE},
        {"info at the title", false, Q::S_INFO_BUTTON, Q::TITLE, Q::TITLE},
        {"menu in a game", true, Q::S_MENU_BUTTON, Q::MENU, Q::PLAYING},
        {"options in a game", true, Q::S_OPTIONS_BUTTON, Q::OPTIONS, Q::PLAYING},
        {"info in a game", true, Q::S_INFO_BUTTON, Q::PAUSED, Q::PAUSED},
    };
    for (const Case& c : cases) {
        open();
        if (c.inGame) startByKeys();
        press("tab");
        tabTo(c.opener);
        press("return");
        ASSERT_EQ(g()->getGameState(), c.openState) << c.name;
        auto panelShown = [&] {
            if (c.opener == Q::S_MENU_BUTTON) return g()->getSprite(Q::S_MENU_PANEL)->isVisible();
            if (c.opener == Q::S_OPTIONS_BUTTON) return g()->getOptionsPanel()->isVisible();
            return g()->getSprite(Q::S_INFO_PANEL)->isVisible();
        };
        ASSERT_TRUE(panelShown()) << c.name;
        EXPECT_TRUE(press("escape")) << c.name << ": taken";
        EXPECT_FALSE(panelShown()) << c.name;
        EXPECT_EQ(g()->getGameState(), c.closedState) << c.name;
        if (c.opener == Q::S_OPTIONS_BUTTON) {
            EXPECT_EQ(r->settings()->getInt("VOLUMEFX", -1), 255) << c.name << ": stored as on close";
        }
        EXPECT_FALSE(press("escape")) << c.name << ": with nothing open it goes on to the frame";
        EXPECT_EQ(g()->getGameState(), c.closedState) << c.name;
    }
}

TEST_F(KeyMarks, EscapeClosesTheHighScoresButKeepsANameBeingTyped) {
    // A game ended at once scores 0: the table shows, no name is asked.
    startByKeys();
    tabTo(Q::S_MENU_BUTTON);
    press("return");
    tabTo(Q::S_END_GAME);
    press("return");
    ASSERT_EQ(g()->getGameState(), Q::TITLE);
    Sprite* hs = g()->getSprite(Q::S_HIGH_SCORES);
    ASSERT_TRUE(hs->isVisible());
    ASSERT_FALSE(g()->getSprite(Q::S_BOARD)->isVisible());
    EXPECT_TRUE(press("escape"));
    EXPECT_FALSE(hs->isVisible());
    EXPECT_TRUE(g()->getSprite(Q::S_BOARD)->isVisible()) << "the board is back in its place";

    // 50000 points from level 4: a name is asked; Escape does not end it.
    open(4);
    startByKeys();
    tabTo(Q::S_MENU_BUTTON);
    press("return");
    tabTo(Q::S_END_GAME);
    press("return");
    HighScoreSprite* panel = static_cast<HighScoreSprite*>(g()->getSprite(Q::S_HIGH_SCORES));
    ASSERT_TRUE(panel->isEnteringName());
    r->key('Z');
    EXPECT_FALSE(press("escape"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isEnteringName());
    EXPECT_EQ(r->settings()->getScore(0), -1) << "nothing stored yet";
}

// ---- a game left alone pauses

TEST_F(KeyMarks, LosingThePlayerPausesARunningGameOnly) {
    struct Case {
        const char* name;
        int state;
        bool pauses;
    };
    // Reached in this order in one game.
    const Case cases[] = {
        {"title", Q::TITLE, false},          {"a level", Q::PLAYING, true},
        {"the count", Q::LEVEL_SWEEP, true}, {"after the count", Q::SWEEP_DONE, true},
        {"the break", Q::LEVEL_BREAK, true}, {"the bonus introduction", Q::BONUS_INTRO, true},
        {"a bonus stage", Q::PLAYING, true},
    };
    bool started = false;
    for (const Case& c : cases) {
        if (c.state != Q::TITLE && !started) {
            startByKeys();
            QuadrillTestAccess::setLevel(g(), 2, 3);
            started = true;
        }
        if (c.name == std::string("the count")) endLevelSoon();
        ASSERT_TRUE(runUntil([&] { return g()->getGameState() == c.state; }, 2000)) << c.name;
        int level = g()->getLevel();
        g()->pauseForLostPlayer();
        EXPECT_EQ(g()->getGameState(), c.pauses ? Q::PAUSED : c.state) << c.name;
        if (!c.pauses) continue;
        EXPECT_TRUE(g()->getSprite(Q::S_PAUSE_PICTURE)->isVisible()) << c.name << ": the pause picture";
        g()->pauseForLostPlayer();
        EXPECT_EQ(g()->getGameState(), Q::PAUSED) << c.name << ": a second loss keeps it paused";
        r->run(40);
        EXPECT_EQ(g()->getGameState(), Q::PAUSED) << c.name << ": nothing runs on meanwhile";
        EXPECT_TRUE(r->key('x')) << c.name;
        EXPECT_EQ(g()->getGameState(), c.state) << c.name << ": any key goes on where it was";
        EXPECT_EQ(g()->getLevel(), level) << c.name;
    }
    ASSERT_TRUE(g()->isBonusStage());

    // The panels and game over wait by themselves.
    for (int opener : {Q::S_MENU_BUTTON, Q::S_OPTIONS_BUTTON}) {
        open();
        press("tab");
        tabTo(opener);
        press("return");
        int state = g()->getGameState();
        g()->pauseForLostPlayer();
        EXPECT_EQ(g()->getGameState(), state);
    }
}

// ---- the marks' pictures

// WCAG's relative luminance and contrast ratio of two opaque pixels.
double luminance(uint32_t p) {
    auto lin = [](uint32_t v) {
        double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((p >> 16) & 0xFF) + 0.7152 * lin((p >> 8) & 0xFF) + 0.0722 * lin(p & 0xFF);
}
double contrast(uint32_t a, uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Straight-alpha src over an opaque dst.
uint32_t over(uint32_t dst, uint32_t src) {
    uint32_t a = src >> 24;
    auto ch = [&](int sh) { return (((src >> sh) & 0xFF) * a + ((dst >> sh) & 0xFF) * (255 - a) + 127) / 255; };
    return 0xFF000000u | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

TEST_F(KeyMarks, TheCellCursorReadsOverEveryBlockAtOneAndTwoTimes) {
    startByKeys();
    AnimateSprite* block = g()->getBlockSprite(0, 1);
    ASSERT_NE(block, nullptr);
    Image* strip = block->getImage();
    ASSERT_NE(strip, nullptr);
    const int cell = g()->getCellSize(), m = KeyMarkSprite::MARGIN;
    const int frameH = strip->getHeight() / 22;
    ASSERT_EQ(frameH, cell);
    ASSERT_GE(strip->getWidth(), cell);
    Image* mark = KeyMarkSprite::drawFrame(cell, cell, cell / 4, true);
    ASSERT_NE(mark, nullptr);
    const uint32_t backdrop = 0xFF11142F;
    // The colours, the colour bombs with their flashes, the bomb.
    auto pixelOf = [&](int frame, int x, int y) {
        return strip->getPixels()[size_t(frame * frameH + y) * size_t(strip->getWidth()) + size_t(x)];
    };
    for (int frame = 0; frame <= QuadrillCanvas::BOMB; frame++) {
        // The block's colour: its median pixel by luminance.
        std::vector<uint32_t> own;
        for (int y = 0; y < cell; y++)
            for (int x = 0; x < cell; x++)
                if ((pixelOf(frame, x, y) >> 24) >= 128) own.push_back(over(backdrop, pixelOf(frame, x, y)));
        ASSERT_GT(own.size(), size_t(cell * cell / 3)) << frame;
        std::sort(own.begin(), own.end(), [](uint32_t a, uint32_t b) { return luminance(a) < luminance(b); });
        uint32_t colour = own[own.size() / 2];
        for (int scale : {1, 2}) {
            // The middle row of the cell, from its left edge inward, as the
            // window shows it at this scale (nearest, whole pixels): the mark
            // must stand apart from the block's colour, which the blocks
            // around it share.
            int run = 0, best = 0;
            for (int x = 0; x < cell / 2 * scale; x++) {
                int px = x / scale, py = cell / 2;
                uint32_t under = over(backdrop, pixelOf(frame, px, py));
                uint32_t shown = over(under, mark->getPixels()[size_t(py + m) * size_t(mark->getWidth()) + size_t(px + m)]);
                bool stands = contrast(colour, shown) >= 3.0;
                run = stands ? run + 1 : 0;
                best = std::max(best, run);
            }
            EXPECT_GE(best, 2 * scale) << "frame " << frame << " at " << scale << "x: a band that stands apart";
        }
    }
    mark->release();
}

TEST_F(KeyMarks, TheSelectedStartLevelIsLitAndTickedNotRingedInTheFocusGold) {
    OptionsSprite* o = g()->getOptionsPanel();
    Image* sheet = o->getLevelButton(0)->getImage();
    ASSERT_NE(sheet, nullptr);
    const int fw = sheet->getWidth() / 3, fh = sheet->getHeight() / 2;
    // The focus ring's own colours, as the end-to-end run finds the ring.
    auto focusGold = [](uint32_t p) {
        return (p >> 24) > 128 && ((p >> 16) & 0xFF) >= 230 && ((p >> 8) & 0xFF) >= 150 && (p & 0xFF) <= 200;
    };
    for (int c = 0; c < 3; c++) {
        struct Look {
            long gold = 0, opaque = 0, red = 0, green = 0;
        } looks[2];
        for (int row = 0; row < 2; row++)
            for (int y = 0; y < fh; y++)
                for (int x = 0; x < fw; x++) {
                    uint32_t p = sheet->getPixels()[size_t(row * fh + y) * size_t(sheet->getWidth()) + size_t(c * fw + x)];
                    if ((p >> 24) < 200) continue;
                    Look& l = looks[row];
                    l.opaque++;
                    l.gold += focusGold(p);
                    l.red += (p >> 16) & 0xFF;
                    l.green += (p >> 8) & 0xFF;
                }
        const Look& sel = looks[1];
        ASSERT_GT(sel.opaque, fw * fh / 2) << c;
        EXPECT_LT(sel.gold * 100, sel.opaque) << "level button " << c << ": selected, no focus gold";
        EXPECT_GT(sel.green - sel.red, 30 * sel.opaque) << "level button " << c << ": selected is lit green";
        const Look& normal = looks[0];
        EXPECT_LT(normal.green - normal.red, 10 * normal.opaque) << "level button " << c << ": the others are not";
    }
    // And the focus ring over a selected button stays its gold.
    Image* ring = KeyMarkSprite::drawFrame(fw, fh, fh * 3 / 10 + 2, false);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(focusGold(ring->getPixels()[size_t(KeyMarkSprite::MARGIN + fh / 2) * size_t(ring->getWidth()) +
                                            size_t(KeyMarkSprite::MARGIN)]));
    ring->release();
}

TEST(KeyMarkArt, TheInfoPanelNamesEscapeBesideTheClick) {
    std::ifstream in(std::string(QUADRILL_ART_DIR) + "/svg/info.svg");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    std::string svg = text.str();
    EXPECT_NE(svg.find("Click this panel or press Esc to close it."), std::string::npos);
    EXPECT_NE(svg.find("close a panel"), std::string::npos) << "Escape's use among the keys";
    EXPECT_NE(svg.find("leave full screen"), std::string::npos);
}

}  // namespace
