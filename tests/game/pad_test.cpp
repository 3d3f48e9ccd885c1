// Pad play on the shipped assets, through the replay harness: each button
// is delivered as the window layer delivers it (the canvas's pad hook), and
// stands for the keys of keyboard play or a click on a control.
#include "Replay.h"
#include "app/User.h"
#include "game/HighScoreSprite.h"
#include "game/KeyMarkSprite.h"
#include "game/OptionsSprite.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Font.h"
#include "platform/Messages.h"
#include "platform/Pad.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TextSprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Q = QuadrillCanvas;

namespace {

// Falls back to the working directory when the variable is unset, so a run by hand has to start
// where the library lies.
std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

// The seed is the one thing that differs between configurations. Two replays built from the same
// seed are expected to run alike, which the twin-game test below depends on.
replay::Config configFor(uint32_t seed) {
    replay::Config c;
    c.seed = seed;
    c.library = binDir() + "/Quadrill.dll";
    return c;
}

// Each test gets a fresh game from one fixed seed. A press acts at once, so tests read the game's
// state straight after it without running a tick.
class Pad : public ::testing::Test {
protected:
    replay::Replay* r = nullptr;
    void SetUp() override {
        r = new replay::Replay(configFor(777));
        // A fatal failure here skips the test body, but TearDown still runs and deletes the
        // replay.
        ASSERT_TRUE(r->configured());
    }
    void TearDown() override { delete r; }
    Q* g() { return r->game(); }
    HighScoreSprite* highScores() { return static_cast<HighScoreSprite*>(g()->getSprite(Q::S_HIGH_SCORES)); }
    // Returns the hook's answer: whether the game took the button. The name check is an EXPECT
    // because the ASSERT macros need a function that returns void.
    bool pad(const char* name) {
        int b = plat::padButtonFromName(name);
        EXPECT_NE(b, plat::PAD_NONE) << name;
        return r->pad(b);
    }
    // Down until the focus is on id (at most a round of the screen).
    void focusOn(int id) {
        // The focus can already stand on id while hidden, so both conditions count: the first
        // press only shows it. Without the shown test, a following A would be the first input
        // instead of a press on the control.
        for (int i = 0; i < 16 && !(g()->isFocusShown() && g()->getFocus() == id); i++) pad("down");
        ASSERT_TRUE(g()->isFocusShown());
        ASSERT_EQ(g()->getFocus(), id);
    }
    // The state is checked before any tick runs, so it is the press itself that has to start the
    // game.
    void startGame() {
        focusOn(Q::S_START);
        pad("a");
        ASSERT_EQ(g()->getGameState(), Q::PLAYING);
        r->run(2);
    }
    // Steers the cursor onto (c, r) with the pad.
    void steerTo(int col, int row) {
        // The first direction only shows the cursor and does not move it, so this press is spent
        // before the steering begins.
        if (!g()->isCursorShown()) pad("up");
        ASSERT_TRUE(g()->isCursorShown());
        while (g()->getCursorCol() < col) pad("right");
        while (g()->getCursorCol() > col) pad("left");
        while (g()->getCursorRow() < row) pad("up");
        while (g()->getCursorRow() > row) pad("down");
        // The loops show the axes: right raises the column and up raises the row, so row 0 is the
        // bottom one. They end only on arrival, so the target has to be a cell the cursor can
        // reach.
        ASSERT_EQ(g()->getCursorCol(), col);
        ASSERT_EQ(g()->getCursorRow(), row);
    }
    // A cell of a group of three or more, found with the game's own marking.
    bool findGroup(int* col, int* row) {
        // Goes column by column from row 1 upwards and stops at the first hit. Row 0 is not tried,
        // and col and row stay untouched when nothing is found.
        for (int c = 0; c < g()->getBoardCols(); c++) {
            for (int rr = 1; rr < g()->getBoardRows(); rr++) {
                int v = g()->getCell(c, rr);
                // Only cells holding 0 to 3 can start a group here; other values are passed over.
                if (v < 0 || v > 3) continue;
                g()->markGroup(c, rr, v);
                int n = g()->countMarked();
                // Marking writes to the live board, so the marks are counted first and then
                // cleared on every path, including the one that returns. Otherwise they would add
                // to the next cell's count or stay behind in the game.
                g()->clearMarks();
                if (n >= 3) {
                    *col = c;
                    *row = rr;
                    return true;
                }
            }
        }
        return false;
    }
};

// ---- what each button does on the screens

TEST_F(Pad, TheFirstInputShowsTheMarksAndDirectionsWalkTheFocus) {
    EXPECT_FALSE(g()->isFocusShown());
    EXPECT_TRUE(pad("down"));
    EXPECT_TRUE(g()->isFocusShown()) << "the first input shows the keyboard's marks";
    EXPECT_TRUE(g()->getFocusMark()->isVisible());
    EXPECT_EQ(g()->getFocus(), Q::S_START);
    pad("down");
    EXPECT_EQ(g()->getFocus(), Q::S_DAILY);
    pad("down");
    EXPECT_EQ(g()->getFocus(), Q::S_INFO_BUTTON);
    pad("right");
    EXPECT_EQ(g()->getFocus(), Q::S_OPTIONS_BUTTON) << "right goes on as down does";
    // The focus is on the options button here: up takes it to the info button and left to the
    // daily one, so a single check covers both presses.
    pad("up");
    pad("left");
    EXPECT_EQ(g()->getFocus(), Q::S_DAILY);
    pad("up");
    EXPECT_EQ(g()->getFocus(), Q::S_START) << "up and left go back";
    pad("left");
    EXPECT_EQ(g()->getFocus(), Q::S_WEB_BUTTON) << "round the end";
    r->mouseMove(5, 5);
    EXPECT_FALSE(g()->isFocusShown()) << "a mouse move hides them as it does the keyboard's";
    EXPECT_FALSE(g()->isPadInUse());
    EXPECT_EQ(g()->getGameState(), Q::TITLE) << "moving the focus presses nothing";
}

TEST_F(Pad, AStartsAGameTheCursorRemovesAGroupAndStartPausesAndResumes) {
    startGame();
    EXPECT_FALSE(g()->isCursorShown());
    pad("left");
    ASSERT_TRUE(g()->isCursorShown()) << "the first direction shows the cursor where it is";
    // The left press was used up by showing the cursor: on a board 10 columns wide it stands at 5,
    // not 4.
    EXPECT_EQ(g()->getCursorCol(), g()->getBoardCols() / 2);
    EXPECT_TRUE(g()->getBoardCursor()->isVisible());
    int col = 0, row = 0;
    ASSERT_TRUE(findGroup(&col, &row));
    steerTo(col, row);
    int before = g()->getScore();
    pad("a");
    EXPECT_GT(g()->getScore(), before) << "A clicks the cell under the cursor";
    EXPECT_EQ(g()->getCell(col, row), Q::EMPTY);

    pad("start");
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    for (const char* still : {"left", "up", "lshoulder", "b"}) {
        pad(still);
        EXPECT_EQ(g()->getGameState(), Q::PAUSED) << still << " does not resume: a drifting stick must not";
    }
    pad("start");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    // Pauses a second time, so that A has a pause of its own to end.
    pad("start");
    pad("a");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING) << "A resumes too, as every key does";
}

TEST_F(Pad, YSwitchesTheSoundAsSDoes) {
    ASSERT_TRUE(g()->isSoundOn());
    pad("y");
    EXPECT_FALSE(g()->isSoundOn());
    pad("y");
    EXPECT_TRUE(g()->isSoundOn());
}

TEST_F(Pad, BackOpensTheMenuAndBClosesEachPanel) {
    startGame();
    pad("back");
    ASSERT_EQ(g()->getGameState(), Q::MENU) << "Back opens the menu during play";
    EXPECT_TRUE(g()->getSprite(Q::S_MENU_PANEL)->isVisible());
    pad("b");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING) << "B goes back: the game goes on";
    EXPECT_FALSE(g()->getSprite(Q::S_MENU_PANEL)->isVisible());
    pad("back");
    // The first Back opens the menu and the second closes it.
    pad("back");
    EXPECT_EQ(g()->getGameState(), Q::PLAYING) << "Back in the menu goes back too";

    // The menu's own controls by pad: end the game.
    pad("back");
    focusOn(Q::S_END_GAME);
    pad("a");
    EXPECT_EQ(g()->getGameState(), Q::TITLE);

    // The info panel at the title.
    if (highScores()->isEnteringName()) pad("a");
    focusOn(Q::S_INFO_BUTTON);
    pad("a");
    ASSERT_TRUE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    pad("b");
    EXPECT_FALSE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    // With nothing to close B is Escape, which a window does not take.
    EXPECT_FALSE(pad("b") && g()->getGameState() != Q::TITLE);
    // The check above fails only if B was taken and the title was left as well, so the state is
    // also checked by itself.
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
}

TEST_F(Pad, OptionsByPadMoveAKnobBy16AndTheShouldersToItsEnds) {
    focusOn(Q::S_OPTIONS_BUTTON);
    pad("a");
    ASSERT_EQ(g()->getGameState(), Q::OPTIONS);
    OptionsSprite* o = g()->getOptionsPanel();
    ASSERT_TRUE(o->isVisible());
    ASSERT_EQ(g()->getFocus(), Q::F_OPT_EFFECTS);
    struct Step {
        const char* button;
        int volume;
    };
    // The knob starts at 255, so the first left gives 255 - 16 = 239. The steps after each
    // shoulder check the ends: left at 0 stays 0 and right at 255 stays 255. The last one leaves
    // 32, which the settings must hold once the panel is closed.
    const Step steps[] = {{"left", 239},     {"left", 223}, {"right", 239},     {"lshoulder", 0},
                          {"left", 0},       {"right", 16}, {"rshoulder", 255}, {"right", 255},
                          {"lshoulder", 0},  {"right", 16}, {"right", 32}};
    for (const Step& s : steps) {
        pad(s.button);
        EXPECT_EQ(o->getEffectsVolume(), s.volume) << s.button;
        // On the title left and right walk the focus; on a knob they have to change the value
        // instead.
        EXPECT_EQ(g()->getFocus(), Q::F_OPT_EFFECTS) << "left, right and the shoulders keep the focus";
    }
    pad("down");
    ASSERT_EQ(g()->getFocus(), Q::F_OPT_MUSIC) << "down goes to the next control";
    // Going to the low end first makes the expected 16 independent of where the music knob stood.
    pad("lshoulder");
    pad("right");
    EXPECT_EQ(o->getMusicVolume(), 16);
    focusOn(Q::F_OPT_LEVEL8);
    pad("a");
    // The start level is read back while the panel is still open, the volumes only after B has
    // closed it.
    EXPECT_EQ(r->settings()->getInt("STARTLEVEL", -1), 8);
    pad("b");
    EXPECT_FALSE(o->isVisible()) << "B closes the panel as its close button does";
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_EQ(r->settings()->getInt("VOLUMEFX", -1), 32);
    EXPECT_EQ(r->settings()->getInt("VOLUMEMUSIC", -1), 16);
}

TEST_F(Pad, ANameEnteredByCaretWithTheHintShown) {
    startGame();
    int col = 0, row = 0;
    ASSERT_TRUE(findGroup(&col, &row));
    steerTo(col, row);
    pad("a");
    // One group is removed so that the game ends with a score above zero, before a name is asked
    // for.
    ASSERT_GT(g()->getScore(), 0);
    pad("back");
    focusOn(Q::S_END_GAME);
    pad("a");
    HighScoreSprite* hs = highScores();
    ASSERT_TRUE(hs->isEnteringName());
    EXPECT_TRUE(hs->isPadEntry()) << "a game played by pad gets the caret at once";
    ASSERT_NE(hs->getHintText(), nullptr);
    EXPECT_TRUE(hs->getHintText()->isVisible());
    EXPECT_STREQ(hs->getHintText()->getText().text(), HighScoreSprite::padHint());
    EXPECT_TRUE(hs->getCaretMark()->isVisible());
    EXPECT_FALSE(g()->getFocusMark()->isVisible()) << "no focus while a name is entered";

    // Up and down cycle the letter under the caret, right and left move it.
    struct Step {
        const char* button;
        const char* name;
        int caret;
    };
    // The characters form a ring in which "." and "_" come just before the blank and A just after
    // it. So up from the blank gives A, down gives "_", and up from "_" takes the character away
    // again: "B_" becomes "B" with the caret still at 1.
    const Step steps[] = {
        {"up", "A", 0},     {"up", "B", 0},    {"down", "A", 0},  {"down", "", 0},  // blank at the end: no letter
        {"down", "_", 0},   {"up", "", 0},     {"up", "A", 0},    {"right", "A", 1},
        {"right", "A", 1},  // no further than one past the end
        {"down", "A_", 1},  {"down", "A.", 1}, {"left", "A.", 0}, {"up", "B.", 0},
        {"left", "B.", 0},  {"right", "B.", 1}, {"up", "B_", 1},  {"up", "B", 1},
        {"up", "BA", 1},    {"left", "BA", 0}, {"down", "AA", 0},
    };
    for (const Step& s : steps) {
        pad(s.button);
        EXPECT_STREQ(hs->getTypedName().text(), s.name) << s.button;
        EXPECT_EQ(hs->getCaret(), s.caret) << s.button;
    }
    // The caret sits under its letter of the centred name.
    FontMetrics* fm = hs->getNameText()->getMetrics();
    // Both halves are rounded down separately. In a sprite 200 wide with an A of 10, "AA" starts
    // at 100 - 10 = 90, so the caret is at 95 under the first letter and at 105 under the second.
    int a = fm->stringWidth("A"), left = hs->getWidth() / 2 - fm->stringWidth("AA") / 2;
    EXPECT_EQ(hs->getCaretMark()->getX(), left + a / 2);
    pad("right");
    EXPECT_EQ(hs->getCaretMark()->getX(), left + a + a / 2);
    // The keyboard still types, at the end, and the caret follows.
    r->key('Z');
    EXPECT_STREQ(hs->getTypedName().text(), "AAZ");
    EXPECT_EQ(hs->getCaret(), 3);
    // The caret is on the blank after "AAZ", so the first up gives A and the twelfth L.
    for (int i = 0; i < 12; i++) pad("up");
    EXPECT_STREQ(hs->getTypedName().text(), "AAZL");
    // Each round moves to the blank after the name and makes it a letter. Once the name is full
    // the caret stays on the last letter, and any ups left over only change that one.
    for (int i = 0; i < 10; i++) {
        pad("right");
        pad("up");
    }
    EXPECT_EQ(hs->getTypedName().length(), HighScoreSprite::NAME_LENGTH) << "no longer than a name may be";
    EXPECT_EQ(hs->getCaret(), HighScoreSprite::NAME_LENGTH - 1);
    // The last letter depends on how many ups were left over, so the name is copied before A ends
    // the entry and compared with the stored one.
    std::string typed = hs->getTypedName().text();
    pad("a");
    EXPECT_FALSE(hs->isEnteringName()) << "A enters the name";
    EXPECT_FALSE(hs->getHintText()->isVisible());
    EXPECT_STREQ(r->settings()->getScoreName(0)->text(), typed.c_str());
}

TEST_F(Pad, AGoneDuringPlayPausesAndNothingElse) {
    // At the title, nothing to pause.
    g()->padChanged(false, 0);
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    startGame();
    g()->padChanged(true, 1);
    EXPECT_EQ(g()->getGameState(), Q::PLAYING) << "a pad coming is no reason to pause";
    // Kept to show that the pause leaves the game's figures alone.
    int score = g()->getScore(), level = g()->getLevel();
    g()->padChanged(false, 0);
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    EXPECT_TRUE(g()->getSprite(Q::S_PAUSE_PICTURE)->isVisible()) << "the pause P makes";
    EXPECT_EQ(g()->getScore(), score);
    EXPECT_EQ(g()->getLevel(), level);
    // Were the pause a mere toggle, this second call would resume the game.
    g()->padChanged(false, 0);
    EXPECT_EQ(g()->getGameState(), Q::PAUSED) << "a second one does not resume";
    r->key('p');
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
}

// ---- a whole game by pad and by keys: the same per-tick output

struct Twin {
    const char* key;   // a script's key word: "key T <key>" or "char T <c>"
    // The button's name, as padButtonFromName takes it. A pair has to do the same thing only in
    // the state it is used in: A stands for Return in play but for the space bar in a pause.
    const char* pad;
};

// Plays two games with one seed in step. Every choice is made from the key game's state alone and
// then pressed in both, so any difference in effect shows as a differing line at that tick. The
// presses are also written down as two scripts, which are run afresh at the end and must print the
// same lines.
TEST(PadReplay, AWholeGameByPadPrintsTheLinesOfTheSameGameByKeys) {
    replay::Replay byKeys(configFor(4242)), byPad(configFor(4242));
    ASSERT_TRUE(byKeys.configured() && byPad.configured());
    std::string keyScript, padScript;
    std::vector<std::string> lines;
    // A small deterministic generator for the player's choices.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence the same everywhere. The
        // result comes from the high half because the low bits of such a generator repeat quickly.
        // The first call turns 12345 into 3554416254, whose high half is 54236, so next(20) gives
        // 16.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto act = [&](const Twin& t) {
        // Read before the press. Both games have made the same number of steps, so one tick number
        // serves both scripts.
        int tick = byKeys.ticks();
        std::string k = t.key;
        // A word of one letter is a typed character; longer ones are looked up by name, for their
        // code, held key and Shift state.
        if (k.size() == 1) {
            keyScript += "char " + std::to_string(tick) + " " + k + "\n";
            byKeys.key((unsigned char)k[0]);
        } else {
            keyScript += "key " + std::to_string(tick) + " " + k + "\n";
            const replay::NamedKey* nk = replay::findNamedKey(k);
            ASSERT_NE(nk, nullptr) << k;
            byKeys.key(nk->code, nk->heldKey, nk->shift);
        }
        padScript += "pad " + std::to_string(tick) + " " + t.pad + "\n";
        byPad.pad(plat::padButtonFromName(t.pad));
    };
    const Twin moves[] = {{"left", "left"}, {"right", "right"}, {"up", "up"}, {"down", "down"}};
    bool started = false, named = false;
    int ticks = 0;
    for (; ticks < 40000 && !named; ticks++) {
        Q* g = byKeys.game();
        int state = g->getGameState();
        if (ticks % 3 == 0) {
            if (g->getGameState() == Q::TITLE && !started) {
                // Show the focus on start and press it.
                act(g->isFocusShown() ? Twin{"return", "a"} : Twin{"tab", "down"});
                // The first press only shows the focus, so this turns true on the second one,
                // three ticks later.
                started = g->getGameState() == Q::PLAYING;
            } else if (static_cast<HighScoreSprite*>(g->getSprite(Q::S_HIGH_SCORES))->isEnteringName()) {
                // Here ticks is a multiple of 3, so it is even and odd by turns. At 3000 the A key
                // and up both make the first letter, at 3003 Return and A enter it. A second up
                // would not match: it turns A into B, where the key types another A.
                act(g->getGameState() == Q::TITLE && ticks % 2 ? Twin{"return", "a"} : Twin{"A", "up"});
                named = !static_cast<HighScoreSprite*>(g->getSprite(Q::S_HIGH_SCORES))->isEnteringName();
            } else if (state == Q::PAUSED) {
                // Every key resumes, but of the pad only Start and A do.
                act(next(2) ? Twin{"p", "start"} : Twin{"space", "a"});
            } else if (state != Q::TITLE) {
                // Of 20 values, 12 move the cursor (three for each direction), 6 click, one pauses
                // and one switches the sound.
                uint32_t c = next(20);
                if (c < 12) act(moves[c % 4]);
                else if (c < 18) act({"return", "a"});
                else if (c == 18) act({"p", "start"});   // pauses now, the next press resumes
                else act({"s", "y"});
            }
        }
        // Presses come before the step of their tick, the order the recorded tick numbers have to
        // reproduce in the scripts.
        byKeys.step();
        byPad.step();
        std::string a = byKeys.line(), b = byPad.line();
        ASSERT_EQ(a, b) << "tick " << ticks;
        // One line is kept per tick, and the loop still counts up after its last round, so ticks
        // ends equal to the number of lines. That is the length the scripts are run for.
        lines.push_back(a);
    }
    ASSERT_TRUE(started);
    ASSERT_TRUE(named) << "the game reached its end and a name";
    EXPECT_STREQ(byKeys.settings()->getScoreName(0)->text(), byPad.settings()->getScoreName(0)->text());
    EXPECT_GT(byKeys.game()->getScore() + byKeys.settings()->getScore(0), 0);

    // The two scripts run by the tool print those same lines.
    auto run = [&](const std::string& text) {
        std::vector<replay::Command> script;
        std::string error;
        EXPECT_TRUE(replay::Replay::parseScript(text, &script, &error)) << error;
        replay::Replay rp(configFor(4242));
        char* buf = nullptr;
        size_t len = 0;
        std::FILE* out = open_memstream(&buf, &len);
        rp.runScript(script, ticks, out);
        // The buffer and its length are only sure to be up to date after a flush or close, so the
        // stream is closed before they are read. The buffer then belongs to the caller, who copies
        // it and frees it.
        std::fclose(out);
        std::string s(buf, len);
        std::free(buf);
        return s;
    };
    std::string expected;
    for (const std::string& l : lines) expected += l + "\n";
    EXPECT_EQ(run(padScript), expected);
    EXPECT_EQ(run(keyScript), expected);
}

TEST(PadReplay, ScriptLinesNameTheButtons) {
    std::vector<replay::Command> script;
    std::string error;
    // The lines are out of order on purpose: the commands must come back sorted by tick, so "pad 3
    // a" is last. Capitals in a name, a leading space and a comment after # are accepted.
    ASSERT_TRUE(replay::Replay::parseScript("pad 3 a\npad 1 LShoulder\n pad 2 start # go\n", &script, &error))
        << error;
    ASSERT_EQ(script.size(), 3u);
    EXPECT_EQ(script[0].kind, replay::Command::PAD);
    EXPECT_EQ(script[0].tick, 1);
    EXPECT_EQ(script[0].key, plat::PAD_LSHOULDER);
    EXPECT_EQ(script[1].key, plat::PAD_START);
    EXPECT_EQ(script[2].key, plat::PAD_A);
    // In turn: an unknown button, no button, tick and button swapped, a word too many, and a
    // negative tick.
    for (const char* bad : {"pad 1 x\n", "pad 1\n", "pad a 1\n", "pad 1 a b\n", "pad -1 a\n"}) {
        script.clear();
        EXPECT_FALSE(replay::Replay::parseScript(bad, &script, &error)) << bad;
    }
}

}  // namespace
