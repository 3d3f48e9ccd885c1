// Keyboard play through the real window layer (dummy video driver): SDL key
// events become key messages and the key state, the canvas's key hook
// queues them, the input thread makes the clicks. The arrows' codes are
// also characters ("%" is Left's 37): only the held key counts.
#include "app/MyFrame.h"
#include "game/QuadrillCanvas.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/sdl_input_util.h"
#include "platform/window_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "scratch_dir.h"

namespace {

GameCanvas* makeGame() { return new QuadrillCanvas(); }

using wtest::pushKey;

void tap(plat::Hwnd top, SDL_Scancode sc, SDL_Keycode kc, uint16_t mod = 0, const char* text = nullptr) {
    pushKey(top, true, sc, kc, mod, text);
    pushKey(top, false, sc, kc, mod);
}

void pushWindowEvent(plat::Hwnd top, uint8_t ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = plat::sdlWindowId(top);
    e.window.event = ev;
    SDL_PushEvent(&e);
}

class KeysWindow : public ::testing::Test {
protected:
    std::string home;
    void SetUp() override {
        home = testutil::makeScratchDir("keys-window");
        ASSERT_FALSE(home.empty());
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        lang::resourceLibraryName = "Quadrill.dll";
    }
    void TearDown() override { testutil::removeScratchDir(home); }
};

TEST_F(KeysWindow, KeysFromTheWindowLayerStartAGameAndMoveTheCursor) {
    MyFrame* f = new MyFrame(makeGame);
    lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
    ASSERT_TRUE(f->create(nullptr, &area));
    plat::Hwnd top = f->getHwnd();
    ASSERT_NE(top, nullptr);
    GameCanvas* c = f->getCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->isInstanceOf("QuadrillCanvas"));
    QuadrillCanvas* g = static_cast<QuadrillCanvas*>(c);
    // The game's threads write what we read: read it under the monitor.
    auto read = [g](auto get) {
        lang::SyncLock s(g);
        return get();
    };
    ASSERT_TRUE(wtest::pumpUntil([&] { return g->isRunning() && g->areAssetsSet(); }, 30000)) << "the title";

    // Tab shows the focus on start; Return presses it.
    tap(top, SDL_SCANCODE_TAB, SDLK_TAB);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->isFocusShown(); }); }));
    EXPECT_EQ(read([g] { return g->getFocus(); }), QuadrillCanvas::S_START);
    tap(top, SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->getGameState(); }) == QuadrillCanvas::PLAYING; }));

    // The first arrow shows the cursor; a held arrow's repeats move it.
    tap(top, SDL_SCANCODE_DOWN, SDLK_DOWN);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->isCursorShown(); }); }));
    int col = read([g] { return g->getCursorCol(); }), row = read([g] { return g->getCursorRow(); });
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0);
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, true);
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, true);
    pushKey(top, false, SDL_SCANCODE_LEFT, SDLK_LEFT, 0);
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->getCursorCol(); }) == col - 3; })) << read([g] { return g->getCursorCol(); });

    // Shift+5 types "%", whose code is Left's; Shift+9 "(" is Down's.
    pushKey(top, true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    tap(top, SDL_SCANCODE_5, SDLK_5, KMOD_LSHIFT, "%");
    tap(top, SDL_SCANCODE_9, SDLK_9, KMOD_LSHIFT, "(");
    // Shift+Tab, still with Shift held: the focus shows on the pause button
    // (where start was), the next one goes back round to the web button.
    tap(top, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    ASSERT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->isFocusShown(); }); }));
    EXPECT_EQ(read([g] { return g->getFocus(); }), QuadrillCanvas::S_PAUSE);
    tap(top, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
    pushKey(top, false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0);
    EXPECT_TRUE(wtest::pumpUntil([&] { return read([g] { return g->getFocus(); }) == QuadrillCanvas::S_WEB_BUTTON; }));
    EXPECT_EQ(read([g] { return g->getCursorCol(); }), col - 3) << "the characters moved nothing";
    EXPECT_EQ(read([g] { return g->getCursorRow(); }), row);
    EXPECT_EQ(read([g] { return g->getGameState(); }), QuadrillCanvas::PLAYING);

    plat::postMessage(top, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(MyFrame::runMessageLoop(), 0);
    f->finish();
    f->release();
}

// The window minimised or the keyboard gone to another program pauses a
// game (any key resumes); a window of the game's own taking the keyboard
// does not.
TEST_F(KeysWindow, APlayerWhoLeavesFindsTheGamePausedButNotForTheGamesOwnWindows) {
    MyFrame* f = new MyFrame(makeGame);
    lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
    ASSERT_TRUE(f->create(nullptr, &area));
    plat::Hwnd top = f->getHwnd();
    QuadrillCanvas* g = static_cast<QuadrillCanvas*>(f->getCanvas());
    ASSERT_NE(g, nullptr);
    auto state = [g] {
        lang::SyncLock s(g);
        return g->getGameState();
    };
    ASSERT_TRUE(wtest::pumpUntil([&] { return g->isRunning() && g->areAssetsSet(); }, 30000)) << "the title";
    tap(top, SDL_SCANCODE_TAB, SDLK_TAB);
    tap(top, SDL_SCANCODE_RETURN, SDLK_RETURN);
    ASSERT_TRUE(wtest::pumpUntil([&] { return state() == QuadrillCanvas::PLAYING; }));

    // Another window of ours, as the game's own message box is to the
    // window layer (a box under the dummy driver only writes to stderr).
    plat::Hwnd own = wtest::makeTop(100, 80);
    ASSERT_NE(own, nullptr);
    struct Way {
        const char* what;
        uint8_t leave, back;   // window events; 0: the own window takes the activation
        bool pauses;
    };
    const Way ways[] = {
        {"another program takes the keyboard", SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, true},
        {"the window is minimised", SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, true},
        {"a window of the game's own takes the keyboard", 0, 0, false},
    };
    for (const Way& w : ways) {
        ASSERT_EQ(state(), QuadrillCanvas::PLAYING) << w.what;
        if (w.leave)
            pushWindowEvent(top, w.leave);
        else
            plat::sendMessage(top, plat::WM_ACTIVATE, plat::WA_INACTIVE, plat::LParam(own));
        wtest::pumpFor(150);
        EXPECT_EQ(state(), w.pauses ? QuadrillCanvas::PAUSED : QuadrillCanvas::PLAYING) << w.what;
        if (w.back)
            pushWindowEvent(top, w.back);
        else
            plat::sendMessage(top, plat::WM_ACTIVATE, plat::WA_ACTIVE, plat::LParam(own));
        wtest::pumpFor(100);
        EXPECT_EQ(state(), w.pauses ? QuadrillCanvas::PAUSED : QuadrillCanvas::PLAYING)
            << w.what << ": coming back does not resume by itself";
        if (w.pauses) {
            tap(top, SDL_SCANCODE_X, SDLK_x, 0, "x");
            EXPECT_TRUE(wtest::pumpUntil([&] { return state() == QuadrillCanvas::PLAYING; })) << w.what << ": any key";
        }
    }
    plat::destroyWindow(own);

    plat::postMessage(top, plat::WM_CLOSE, 0, 0);
    EXPECT_EQ(MyFrame::runMessageLoop(), 0);
    f->finish();
    f->release();
}

}  // namespace
