// Pad play through the real window layer (dummy video driver) with SDL's
// virtual joysticks, no hardware: pads plugged in while the game runs are
// opened through the game-controller API, their buttons and stick become
// pad messages, the canvas's pad hook turns them into keys and clicks.
#include "app/MyFrame.h"
#include "app/User.h"
#include "game/HighScoreSprite.h"
#include "game/OptionsSprite.h"
#include "game/QuadrillCanvas.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/Pad.h"
#include "platform/sdl_input_util.h"
#include "platform/window_test_util.h"
#include "sprite/TextSprite.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Q = QuadrillCanvas;

// Runs the complete game in its frame and plays it with simulated pads, checking how game state,
// cursor, score and stored settings change. The fixture builds a frame from this factory and waits
// for the title. The tests then press buttons, keep the message loop running through the wtest
// pump helpers and poll for the result. The game's threads run alongside the test, so values they
// change are read through the fixture's read(), which takes the canvas's monitor.
GameCanvas* makeGame() { return new QuadrillCanvas(); }

// A virtual pad whose presses let the game's loop run in between.
class VirtualPad : public wtest::VirtualPad {
public:
    void set(SDL_GameControllerButton b, bool down) { button(b, down); }
    // The loop runs between down and up so that the game sees two separate changes, and again
    // after the release so that a following press of the same button counts as a new one.
    void press(SDL_GameControllerButton b) {
        button(b, true);
        wtest::pumpFor(40);
        button(b, false);
        wtest::pumpFor(40);
    }
};

// Owns the scratch settings directory and the frame; g is the frame's own canvas and is not
// released here.
class PadWindow : public ::testing::Test {
protected:
    std::string home;
    MyFrame* f = nullptr;
    Q* g = nullptr;
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp needs the six X at the end and writes the final name into this buffer, which is
        // why a modifiable string is passed.
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quadrill-pad-window-XXXXXX";
        ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
        home = tmpl;
        // Set before the frame exists, so that settings opened during its creation already go to
        // the scratch directory and not to the player's own.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        lang::resourceLibraryName = "Quadrill.dll";
        f = new MyFrame(makeGame);
        lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
        ASSERT_TRUE(f->create(nullptr, &area));
        GameCanvas* c = f->getCanvas();
        ASSERT_NE(c, nullptr);
        // The type is checked first because the static_cast below does not check anything.
        ASSERT_TRUE(c->isInstanceOf("QuadrillCanvas"));
        g = static_cast<Q*>(c);
        // Both conditions are needed: the tests use sprites and panels, which depend on the assets
        // as well as on a running canvas. If this fails, googletest skips the test body but still
        // calls TearDown.
        ASSERT_TRUE(wtest::pumpUntil([&] { return g->isRunning() && g->areAssetsSet(); }, 30000)) << "the title";
    }
    void TearDown() override {
        // f is still null when SetUp stopped before creating the frame.
        if (f) {
            // The close message has to be queued before the loop starts, since handling it is what
            // makes runMessageLoop return.
            plat::postMessage(f->getHwnd(), plat::WM_CLOSE, 0, 0);
            EXPECT_EQ(MyFrame::runMessageLoop(), 0);
            f->finish();
            f->release();
        }
        std::string cmd = "rm -rf '" + home + "'";
        (void)std::system(cmd.c_str());
    }
    // The game's threads write what we read: read it under the monitor.
    template <class F>
    auto read(F get) {
        // The lock lasts until get() has returned, and the plain auto return type hands back a
        // copy, so the caller holds no reference into data the game's threads change.
        lang::SyncLock s(g);
        return get();
    }
    int state() {
        return read([this] { return g->getGameState(); });
    }
    bool waitState(int s) {
        // Each poll takes and drops the monitor again, so the game's threads can move on between
        // two looks.
        return wtest::pumpUntil([&] { return state() == s; });
    }
    bool waitFocus(int id) {
        // Flag and id are read under one lock, so they belong to the same moment.
        return wtest::pumpUntil([&] { return read([&] { return g->isFocusShown() && g->getFocus() == id; }); });
    }
    void focusOn(VirtualPad& p, int id) {
        // Focus is checked before each press, so a focus that is already right costs none. The 16
        // presses only bound the search; the wait below decides whether it succeeded. A failed
        // ASSERT there leaves this helper, not the calling test.
        for (int i = 0; i < 16 && !read([&] { return g->isFocusShown() && g->getFocus() == id; }); i++)
            p.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        ASSERT_TRUE(waitFocus(id));
    }
    bool findGroup(int* col, int* row) {
        // Held for the entire scan, because the marks set below are the canvas's own shared state.
        lang::SyncLock s(g);
        for (int c = 0; c < g->getBoardCols(); c++)
            for (int r = 1; r < g->getBoardRows(); r++) {
                int v = g->getCell(c, r);
                // Only cells with values 0 to 3 are tried as the start of a group.
                if (v < 0 || v > 3) continue;
                g->markGroup(c, r, v);
                int n = g->countMarked();
                // Marks are cleared before the count is judged, so the board is left unmarked on
                // success too and the next cell's count starts from nothing.
                g->clearMarks();
                // A pair counts 2 and is passed over; with three or more the current cell is
                // returned. Without a hit, col and row keep the caller's values.
                if (n >= 3) {
                    *col = c;
                    *row = r;
                    return true;
                }
            }
        return false;
    }
};

TEST_F(PadWindow, APadPluggedInPlaysRemovesGroupsPausesAndGoingAwayPauses) {
    EXPECT_EQ(plat::padCount(), 0);
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    ASSERT_TRUE(wtest::pumpUntil([] { return plat::padCount() == 1; })) << "hot-plugged while the game runs";

    // The first input shows the focus on start; A presses it.
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_TRUE(waitFocus(Q::S_START));
    pad.press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(waitState(Q::PLAYING));

    // The stick past its dead zone shows the cursor, held it repeats.
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 3000);
    // Long enough for a wrongly accepted deflection to show the cursor.
    wtest::pumpFor(600);
    EXPECT_FALSE(read([&] { return g->isCursorShown(); })) << "inside the dead zone";
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32000);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([&] { return g->isCursorShown(); }); }));
    int col0 = read([&] { return g->getCursorCol(); });
    // One column could come from the first push alone; two further columns need the repeat.
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([&] { return g->getCursorCol(); }) <= col0 - 2; }))
        << "held, it repeats as a held key does";
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    // A step already under way may still land before the resting column is sampled.
    wtest::pumpFor(100);
    int col1 = read([&] { return g->getCursorCol(); });
    wtest::pumpFor(500);
    EXPECT_EQ(read([&] { return g->getCursorCol(); }), col1) << "let go, it stops";

    // Steer with the D-pad onto a group and remove it.
    int col = 0, row = 0;
    ASSERT_TRUE(findGroup(&col, &row));
    auto at = [&] { return read([&] { return std::make_pair(g->getCursorCol(), g->getCursorRow()); }); };
    // The position is read anew for each press, so the loop corrects itself whatever the last
    // press did. The limit of 40 turns a cursor that never arrives into a failure at the
    // comparison below.
    for (int i = 0; i < 40 && at().first != col; i++)
        pad.press(at().first < col ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // Up raises the row number, so rows count from the bottom.
    for (int i = 0; i < 40 && at().second != row; i++)
        pad.press(at().second < row ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(at(), std::make_pair(col, row));
    pad.press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([&] { return g->getScore(); }) > 0; })) << "a group removed";

    // Start pauses and resumes.
    pad.press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(waitState(Q::PAUSED));
    pad.press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(waitState(Q::PLAYING));

    // A second pad drives the same game.
    VirtualPad other;
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(wtest::pumpUntil([] { return plat::padCount() == 2; }));
    other.press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(waitState(Q::MENU)) << "Back opens the menu";
    pad.press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(waitState(Q::PLAYING)) << "B goes back to the game";

    // Pulled out during play: the game pauses, and nothing else changes.
    int score = read([&] { return g->getScore(); }), level = read([&] { return g->getLevel(); });
    other.detach();
    ASSERT_TRUE(waitState(Q::PAUSED)) << "as a lost focus does";
    EXPECT_EQ(plat::padCount(), 1);
    // Gives a second, unwanted state change time to show.
    wtest::pumpFor(300);
    EXPECT_EQ(state(), Q::PAUSED);
    EXPECT_EQ(read([&] { return g->getScore(); }), score);
    EXPECT_EQ(read([&] { return g->getLevel(); }), level);
    pad.press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(waitState(Q::PLAYING)) << "the pad still there resumes";
}

TEST_F(PadWindow, OptionsAndANameByPad) {
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    ASSERT_TRUE(wtest::pumpUntil([] { return plat::padCount() == 1; }));

    // The options: a knob by 16 and to its end, B closes and stores.
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    focusOn(pad, Q::S_OPTIONS_BUTTON);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(waitState(Q::OPTIONS));
    ASSERT_TRUE(waitFocus(Q::F_OPT_EFFECTS));
    OptionsSprite* o = g->getOptionsPanel();
    // The left shoulder takes the knob to 0, so two steps of 16 give 32 whatever the volume was
    // before.
    pad.press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([&] { return o->getEffectsVolume(); }) == 32; }))
        << read([&] { return o->getEffectsVolume(); });
    pad.press(SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(waitState(Q::TITLE));
    // The default of -1 tells a value that was not stored from a real volume.
    EXPECT_EQ(g->getUser()->getInt("VOLUMEFX", -1), 32);

    // A game, a group, ended from the menu: the name by caret.
    focusOn(pad, Q::S_START);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(waitState(Q::PLAYING));
    int col = 0, row = 0;
    ASSERT_TRUE(findGroup(&col, &row));
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    auto at = [&] { return read([&] { return std::make_pair(g->getCursorCol(), g->getCursorRow()); }); };
    for (int i = 0; i < 40 && at().first != col; i++)
        pad.press(at().first < col ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    for (int i = 0; i < 40 && at().second != row; i++)
        pad.press(at().second < row ? SDL_CONTROLLER_BUTTON_DPAD_UP : SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([&] { return g->getScore(); }) > 0; }));
    pad.press(SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_TRUE(waitState(Q::MENU));
    focusOn(pad, Q::S_END_GAME);
    pad.press(SDL_CONTROLLER_BUTTON_A);
    auto* hs = static_cast<HighScoreSprite*>(g->getSprite(Q::S_HIGH_SCORES));
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([&] { return hs->isEnteringName(); }); }));
    // Two Ups take the first letter to A and then B, Right moves the caret on, and one Up puts A
    // there: BA.
    for (SDL_GameControllerButton b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP,
                                       SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_UP})
        pad.press(b);
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([&] { return std::string(hs->getTypedName().text()); }) == "BA"; }));
    EXPECT_TRUE(read([&] { return hs->getHintText() && hs->getHintText()->isVisible(); })) << "the hint line";
    pad.press(SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(wtest::pumpUntil([&] { return !read([&] { return hs->isEnteringName(); }); }));
    // The scratch directory starts without scores, so this entry is at index 0.
    EXPECT_STREQ(g->getUser()->getScoreName(0)->text(), "BA");
}

}  // namespace
