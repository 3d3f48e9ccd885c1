// Input: SDL events become mouse and key messages; capture, focus,
// activation, system commands, key translation, cursors.
#include "sdl_input_util.h"
#include "window_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <unistd.h>

using namespace plat;
using namespace wtest;

namespace {

// Queues a window event for the SDL window behind top. SDL copies the event, so the local may go
// out of scope, and no message results until the test pumps.
void pushWindowEvent(Hwnd top, uint8_t ev) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = sdlWindowId(top);
    e.window.event = ev;
    SDL_PushEvent(&e);
}

// Each test starts with a visible 200x150 frame and a 60x30 child at (50, 40) in it. Events are
// pushed in the frame's coordinates, so a point in the child loses 50 and 40 on its way into the
// child's messages. The log and the hook are shared by all tests and are therefore put back here.
class WindowInput : public ::testing::Test {
protected:
    Hwnd top = nullptr, child = nullptr;
    void SetUp() override {
        log().clear();
        hook() = nullptr;
        // Capture outlives a single test, and a holder left over from an earlier one would draw
        // this test's mouse messages to itself.
        releaseCapture();
        top = makeTop(200, 150, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX | WS_CLIPCHILDREN);
        child = makeChild(top, 50, 40, 60, 30, WS_CHILD | WS_VISIBLE);
        ASSERT_TRUE(top && child);
        showWindow(top, SW_SHOW);
        pumpFor(20);
        // Drops the messages of creation, showing and activation, so that the tests can count from
        // zero.
        log().clear();
    }
    // Hooks refer to local variables of the test body, which are gone by now; a hook left
    // installed would touch them on the next message.
    void TearDown() override { hook() = nullptr; }
    // Picks the messages of one window and one kind, in order of arrival. The result is a copy and
    // stays valid after log().clear().
    std::vector<Logged> of(Hwnd h, uint32_t msg) {
        std::vector<Logged> out;
        for (const Logged& l : log())
            if (l.hwnd == h && l.msg == msg) out.push_back(l);
        return out;
    }
};

TEST_F(WindowInput, ClickArrivesInClientCoordinatesOfTheWindowUnderIt) {
    std::vector<bool> leftDownDuring;
    hook() = [&](Hwnd, uint32_t m, WParam, LParam, LResult*) {
        // Samples the button while the message is being handled: the key state has to match the
        // message at hand, not the last event queued.
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) leftDownDuring.push_back(getKeyState(VK_LBUTTON) < 0);
        return false;
    };
    // (60, 45) less the child's origin (50, 40) gives the (10, 5) expected below.
    pushButton(top, true, 60, 45);
    // SDL_SCANCODE_UNKNOWN is 0, so as the pressed argument it means false, a release. The later
    // calls and the expected list use it in the same way.
    pushButton(top, SDL_SCANCODE_UNKNOWN, 60, 45);
    pushButton(top, true, 5, 7);   // on the frame, beside the child
    pumpFor(30);
    auto downs = of(child, WM_LBUTTONDOWN), ups = of(child, WM_LBUTTONUP);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(loWord(uintptr_t(downs[0].lp)), 10u);
    EXPECT_EQ(hiWord(uintptr_t(downs[0].lp)), 5u);
    EXPECT_TRUE(downs[0].wp & MK_LBUTTON);
    EXPECT_FALSE(ups[0].wp & MK_LBUTTON);
    auto frameDowns = of(top, WM_LBUTTONDOWN);
    ASSERT_EQ(frameDowns.size(), 1u);
    EXPECT_EQ(loWord(uintptr_t(frameDowns[0].lp)), 5u);
    EXPECT_EQ(hiWord(uintptr_t(frameDowns[0].lp)), 7u);
    EXPECT_EQ(leftDownDuring, (std::vector<bool>{true, SDL_SCANCODE_UNKNOWN, true}));
    // The window under the mouse was asked for its cursor with the message.
    auto sc = of(child, WM_SETCURSOR);
    ASSERT_FALSE(sc.empty());
    // WM_SETCURSOR carries the hit-test code in the low half of lParam and the mouse message that
    // caused it in the high half.
    EXPECT_EQ(loWordSigned(uintptr_t(sc[0].lp)), HTCLIENT);
    EXPECT_EQ(hiWord(uintptr_t(sc[0].lp)), WM_LBUTTONDOWN);
}

TEST_F(WindowInput, CaptureDeliversMovesAndReleaseOutsideTheWindow) {
    // Takes the capture on the press and gives it up on the release, as a dragging control would.
    hook() = [&](Hwnd h, uint32_t m, WParam, LParam, LResult*) {
        if (m == WM_LBUTTONDOWN) setCapture(h);
        if (m == WM_LBUTTONUP && getCapture() == h) releaseCapture();
        return false;
    };
    std::vector<bool> dragging;
    // A copy of the first hook, since the assignment below replaces it. The new hook records the
    // button state on each move and then passes the message on, so capture keeps working.
    auto inner = hook();
    hook() = [&](Hwnd h, uint32_t m, WParam wp, LParam lp, LResult* r) {
        if (m == WM_MOUSEMOVE) dragging.push_back(getKeyState(VK_LBUTTON) < 0);
        return inner(h, m, wp, lp, r);
    };
    // A move before the press, to show that dragging starts out false.
    pushMotion(top, 70, 50, 0);
    pushButton(top, true, 70, 50);
    // Left of the frame altogether, so only capture can bring it to the child: (-20 - 50, 10 - 40)
    // gives (-70, -30).
    pushMotion(top, -20, 10, SDL_BUTTON_LMASK);
    pushButton(top, SDL_SCANCODE_UNKNOWN, -20, 300);
    pumpFor(30);
    auto moves = of(child, WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(dragging, (std::vector<bool>{false, true}));
    // Left of and above the client area: the 16-bit halves wrap.
    EXPECT_EQ(loWord(uintptr_t(moves[1].lp)), 65536u - 70);
    // Coordinates from outside must be read as signed halves: -70 is stored as 65466.
    EXPECT_EQ(loWordSigned(uintptr_t(moves[1].lp)), -70);
    EXPECT_EQ(hiWordSigned(uintptr_t(moves[1].lp)), -30);
    auto ups = of(child, WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(loWordSigned(uintptr_t(ups[0].lp)), -70);
    // 300 - 40 = 260, well below the child's height of 30.
    EXPECT_EQ(hiWordSigned(uintptr_t(ups[0].lp)), 260);
    EXPECT_EQ(getCapture(), nullptr);
    // Giving up the capture oneself also brings the message, once.
    EXPECT_EQ(of(child, WM_CAPTURECHANGED).size(), 1u);

    // Without capture a release outside reaches nobody.
    log().clear();
    pushButton(top, SDL_SCANCODE_UNKNOWN, -20, 300);
    pumpFor(20);
    EXPECT_TRUE(of(child, WM_LBUTTONUP).empty());
    EXPECT_TRUE(of(top, WM_LBUTTONUP).empty());
}

TEST_F(WindowInput, LosingCaptureTellsTheLoserExactlyOnce) {
    Hwnd other = makeChild(top, 0, 0, 20, 20, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(other, nullptr);
    log().clear();
    // setCapture returns the previous holder, so null here also shows that the fixture began
    // without one.
    EXPECT_EQ(setCapture(child), nullptr);
    EXPECT_EQ(setCapture(child), child);   // again: no change, no message
    EXPECT_EQ(of(child, WM_CAPTURECHANGED).size(), 0u);
    EXPECT_EQ(setCapture(other), child);
    auto lost = of(child, WM_CAPTURECHANGED);
    ASSERT_EQ(lost.size(), 1u);
    // The loser learns from lParam who holds the capture now.
    EXPECT_EQ(reinterpret_cast<Hwnd>(lost[0].lp), other);
    EXPECT_TRUE(of(other, WM_CAPTURECHANGED).empty());
    EXPECT_TRUE(releaseCapture());
    // With no holder left the call still succeeds, but it must not send a second message.
    EXPECT_TRUE(releaseCapture());
    auto released = of(other, WM_CAPTURECHANGED);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].lp, 0);
    // The log has not been cleared since the child lost the capture, so this is still that one
    // message.
    EXPECT_EQ(of(child, WM_CAPTURECHANGED).size(), 1u);

    // Destroying the holder takes the capture away with one message.
    setCapture(other);
    log().clear();
    destroyWindow(other);
    // The handle serves only as a value to compare with the log, which is fine after the window is
    // gone.
    EXPECT_EQ(of(other, WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(getCapture(), nullptr);
}

// One key press and what must come of it. The scancode names the physical key and the keycode what
// the layout puts there, so the two differ on the azerty row.
struct KeyCase {
    const char* name;
    SDL_Scancode sc;
    SDL_Keycode kc;
    uint16_t mod;
    const char* text;   // what the desktop typed, or null
    SDL_Scancode held;  // a modifier pressed first (key state only), or UNKNOWN
    uint32_t vk;
    int ch;             // toAscii's character, -1 none
};

TEST_F(WindowInput, KeysGiveVirtualKeysAndCharacters) {
    // The virtual key follows the keycode where that is a plain letter (azerty: Q's place, keycode
    // a, 65). For an e acute it falls back on the physical key, giving 50 for the 2 key. The
    // character comes from the typed text if there is any: the bytes C3 A9 decode to 0xE9, while
    // the euro sign is above 0xFF and gives none. With Ctrl held, c becomes 67 - 64 = 3.
    const KeyCase cases[] = {
        {"a", SDL_SCANCODE_A, SDLK_a, 0, "a", SDL_SCANCODE_UNKNOWN, 65, 'a'},
        {"A shifted text", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A", SDL_SCANCODE_UNKNOWN, 65, 'A'},
        {"a without text", SDL_SCANCODE_A, SDLK_a, 0, nullptr, SDL_SCANCODE_UNKNOWN, 65, 'a'},
        {"A without text, Shift held", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, nullptr, SDL_SCANCODE_LSHIFT, 65, 'A'},
        {"azerty a key", SDL_SCANCODE_Q, SDLK_a, 0, "a", SDL_SCANCODE_UNKNOWN, 65, 'a'},
        {"z", SDL_SCANCODE_Z, SDLK_z, 0, "z", SDL_SCANCODE_UNKNOWN, 90, 'z'},
        {"1", SDL_SCANCODE_1, SDLK_1, 0, "1", SDL_SCANCODE_UNKNOWN, 49, '1'},
        {"shift 1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, "!", SDL_SCANCODE_UNKNOWN, 49, '!'},
        {"e acute on the 2 key", SDL_SCANCODE_2, SDL_Keycode(0xE9), 0, "\xC3\xA9", SDL_SCANCODE_UNKNOWN, 50, 0xE9},
        {"euro is not Latin-1", SDL_SCANCODE_E, SDLK_e, KMOD_RALT, "\xE2\x82\xAC", SDL_SCANCODE_UNKNOWN, 69, -1},
        {"0", SDL_SCANCODE_0, SDLK_0, 0, "0", SDL_SCANCODE_UNKNOWN, 48, '0'},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, nullptr, SDL_SCANCODE_UNKNOWN, 27, 27},
        {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, SDL_SCANCODE_UNKNOWN, 13, 13},
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, SDL_SCANCODE_UNKNOWN, 8, 8},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, " ", SDL_SCANCODE_UNKNOWN, 32, ' '},
        {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, SDL_SCANCODE_UNKNOWN, 37, -1},
        {"up", SDL_SCANCODE_UP, SDLK_UP, 0, nullptr, SDL_SCANCODE_UNKNOWN, 38, -1},
        {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, nullptr, SDL_SCANCODE_UNKNOWN, 39, -1},
        {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, nullptr, SDL_SCANCODE_UNKNOWN, 40, -1},
        {"F5", SDL_SCANCODE_F5, SDLK_F5, 0, nullptr, SDL_SCANCODE_UNKNOWN, 116, -1},
        {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, "5", SDL_SCANCODE_UNKNOWN, 101, '5'},
        {"ctrl c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, SDL_SCANCODE_LCTRL, 67, 3},
        {"ctrl c, Ctrl not down", SDL_SCANCODE_C, SDLK_c, 0, nullptr, SDL_SCANCODE_UNKNOWN, 67, 'c'},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        log().clear();
        std::vector<int> chars;
        // Translates inside the key-down message, while the key state still shows the modifiers
        // held at that moment. Anything but exactly one character is recorded as -1.
        hook() = [&](Hwnd, uint32_t m, WParam wp, LParam lp, LResult*) {
            if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
                uint8_t state[256];
                getKeyboardState(state);
                uint16_t out = 0;
                chars.push_back(toAscii(uint32_t(wp), uint32_t(lp), state, &out, 0) == 1 ? out : -1);
            }
            return false;
        };
        SDL_Keycode heldKey = SDL_GetKeyFromScancode(c.held);
        // The modifier goes down before the key and up after it, so that its state is set when the
        // key's message is handled. UNKNOWN is 0 and skips both.
        if (c.held) pushKey(top, true, c.held, heldKey, c.mod);
        pushKey(top, true, c.sc, c.kc, c.mod, c.text);
        pushKey(top, SDL_SCANCODE_UNKNOWN, c.sc, c.kc, c.mod);
        // Without this release the modifier would still be down for the next row.
        if (c.held) pushKey(top, SDL_SCANCODE_UNKNOWN, c.held, heldKey, 0);
        pumpFor(15);
        // Keys go to the focus window, which the frame got on activation.
        std::vector<Logged> downs, ups, charsMsgs;
        for (const Logged& l : log()) {
            if (l.hwnd != top) continue;
            // A held modifier sends key messages of its own, which would upset the counts of one
            // press and one release.
            bool isShift = l.wp == VK_SHIFT || l.wp == VK_CONTROL;
            if ((l.msg == WM_KEYDOWN || l.msg == WM_SYSKEYDOWN) && !isShift) downs.push_back(l);
            if ((l.msg == WM_KEYUP || l.msg == WM_SYSKEYUP) && !isShift) ups.push_back(l);
            if (l.msg == WM_CHAR) charsMsgs.push_back(l);
        }
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(downs[0].wp, c.vk);
        EXPECT_EQ(ups[0].wp, c.vk);   // the release carries the virtual key only
        EXPECT_TRUE(uint32_t(ups[0].lp) & KF_UP);
        // The last entry belongs to the key under test: a held modifier has put its own result in
        // front of it.
        EXPECT_EQ(chars.back(), c.ch);
        // The pump's WM_CHAR has to agree with the direct toAscii call: the same character once,
        // or no message where there is none.
        if (c.ch >= 0) {
            ASSERT_EQ(charsMsgs.size(), 1u);   // translateMessage in the pump
            EXPECT_EQ(charsMsgs[0].wp, WParam(c.ch));
        } else if (c.ch < 0) {
            EXPECT_TRUE(charsMsgs.empty());
        }
    }
}

TEST_F(WindowInput, AutoRepeatGivesAKeyDownEachTime) {
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0);
    // The last argument marks the event as a repeat. The next press has it too, and one release
    // ends all three.
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, true);
    pushKey(top, true, SDL_SCANCODE_LEFT, SDLK_LEFT, 0, nullptr, true);
    pushKey(top, SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LEFT, SDLK_LEFT, 0);
    pumpFor(15);
    auto downs = of(top, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    // Only a press that finds the key already down carries the repeat flag.
    EXPECT_FALSE(uint32_t(downs[0].lp) & KF_REPEAT);
    EXPECT_TRUE(uint32_t(downs[2].lp) & KF_REPEAT);
    EXPECT_EQ(of(top, WM_KEYUP).size(), 1u);
    // The top bit of the state means down, so a single release is enough after the repeats.
    EXPECT_EQ(getKeyState(VK_LEFT) & 0x8000, 0);
}

TEST_F(WindowInput, AltF4AndTheCloseBoxBecomeClose) {
    // Close box: WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE; the window decides.
    bool refuse = true;
    hook() = [&](Hwnd, uint32_t m, WParam, LParam, LResult* r) {
        // Returning true marks the message as handled, which keeps the default close from
        // destroying the window.
        if (m == WM_CLOSE && refuse) {
            *r = 0;
            return true;
        }
        return false;
    };
    pushWindowEvent(top, SDL_WINDOWEVENT_CLOSE);
    pumpFor(15);
    auto sys = of(top, WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_EQ(sys[0].wp & 0xFFF0, SC_CLOSE);
    EXPECT_EQ(of(top, WM_CLOSE).size(), 1u);
    EXPECT_TRUE(isWindow(top));

    // Alt+F4 with the focus on the child closes the frame.
    setFocus(child);
    log().clear();
    // The hook holds refuse by reference, so from here on WM_CLOSE gets its default handling.
    refuse = false;
    pushKey(top, true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    pushKey(top, true, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT);
    pumpFor(15);
    auto f4 = of(child, WM_SYSKEYDOWN);
    // Alt itself arrives as a system key too, so entry 0 is Alt and entry 1 is F4.
    ASSERT_EQ(f4.size(), 2u);
    EXPECT_EQ(f4[1].wp, VK_F4);
    EXPECT_TRUE(uint32_t(f4[1].lp) & KF_ALTDOWN);
    // The keys went to the child, but the close must go to the frame around it.
    EXPECT_EQ(of(top, WM_CLOSE).size(), 1u);
    EXPECT_FALSE(isWindow(top));
}

TEST_F(WindowInput, MaximiseBoxAsksForSystemCommandMaximise) {
    std::vector<WParam> commands;
    hook() = [&](Hwnd h, uint32_t m, WParam wp, LParam, LResult* r) {
        if (m == WM_SYSCOMMAND && h == top) {
            commands.push_back(wp);
            *r = 0;
            return true;   // handled: never maximised
        }
        return false;
    };
    pushWindowEvent(top, SDL_WINDOWEVENT_MAXIMIZED);
    pumpFor(20);
    ASSERT_EQ(commands.size(), 1u);
    // The low four bits of a system command are not part of it and have to be masked off before
    // comparing.
    EXPECT_EQ(commands[0] & 0xFFF0, SC_MAXIMIZE);
    EXPECT_EQ(SC_MAXIMIZE, 0xF030u);
    Rect rc;
    getClientRect(top, &rc);
    // The event alone must not resize anything: with the command handled by the hook, the client
    // area stays 200x150.
    EXPECT_EQ(rc.width(), 200);
    EXPECT_EQ(rc.height(), 150);
}

TEST_F(WindowInput, ActivationNamesTheOtherSideAndItsProcess) {
    Hwnd second = makeTop(100, 100);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(getActiveWindow(), top);
    EXPECT_EQ(getFocus(), top);
    log().clear();

    // Another program takes over: lParam 0, process 0, the focus goes.
    pushWindowEvent(top, SDL_WINDOWEVENT_FOCUS_LOST);
    pumpFor(15);
    auto act = of(top, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(loWord(act[0].wp), WA_INACTIVE);
    EXPECT_EQ(act[0].lp, 0);
    // Starts at 1 so that the 0 expected below proves the call wrote it. The handle is null here,
    // as no window of this program took over.
    uint32_t pid = 1;
    getWindowThreadProcessId(reinterpret_cast<Hwnd>(act[0].lp), &pid);
    EXPECT_EQ(pid, 0u);
    EXPECT_EQ(getFocus(), nullptr);
    EXPECT_EQ(of(top, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(getActiveWindow(), nullptr);

    // Back: the frame is active and focused again.
    log().clear();
    pushWindowEvent(top, SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpFor(15);
    act = of(top, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_NE(loWord(act[0].wp), WA_INACTIVE);
    EXPECT_EQ(getFocus(), top);

    // To another window of ours: that window, with our process.
    log().clear();
    pushWindowEvent(top, SDL_WINDOWEVENT_FOCUS_LOST);
    // Both events are queued before pumping, so the loss can be paired with the gain. Pumped
    // alone, the loss would name no window, as in the first part of this test.
    pushWindowEvent(second, SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpFor(15);
    act = of(top, WM_ACTIVATE);
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(loWord(act[0].wp), WA_INACTIVE);
    EXPECT_EQ(reinterpret_cast<Hwnd>(act[0].lp), second);
    getWindowThreadProcessId(reinterpret_cast<Hwnd>(act[0].lp), &pid);
    EXPECT_EQ(pid, uint32_t(getpid()));
    EXPECT_EQ(getActiveWindow(), second);
    auto act2 = of(second, WM_ACTIVATE);
    ASSERT_EQ(act2.size(), 1u);
    // The two messages mirror each other: the one losing names the winner, and the one gaining
    // names the loser.
    EXPECT_EQ(reinterpret_cast<Hwnd>(act2[0].lp), top);
}

TEST_F(WindowInput, FocusMovesWithMessagesAndOnlyOnTheMainThread) {
    ASSERT_EQ(getFocus(), top);
    // setFocus returns the window that had the focus before. The two messages name the other side
    // in wParam.
    EXPECT_EQ(setFocus(child), top);
    auto kill = of(top, WM_KILLFOCUS);
    ASSERT_EQ(kill.size(), 1u);
    EXPECT_EQ(reinterpret_cast<Hwnd>(kill[0].wp), child);
    auto set = of(child, WM_SETFOCUS);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(reinterpret_cast<Hwnd>(set[0].wp), top);
    // Starts as a valid window, so the null expected below must come from the refused call.
    Hwnd fromThread = top;
    std::thread t([&] { fromThread = setFocus(top); });
    t.join();
    EXPECT_EQ(fromThread, nullptr);
    EXPECT_EQ(getFocus(), child);
    // Keys now reach the child.
    log().clear();
    // Pushed to the frame's SDL window all the same: the focus, not the event's window, decides
    // who gets the key.
    pushKey(top, true, SDL_SCANCODE_B, SDLK_b, 0, "b");
    pumpFor(15);
    EXPECT_EQ(of(child, WM_KEYDOWN).size(), 1u);
    EXPECT_TRUE(of(top, WM_KEYDOWN).empty());
}

TEST_F(WindowInput, CursorsFollowTheWindowUnderTheMouse) {
    Hcursor arrow = loadCursor(IDC_ARROW);
    Hcursor wait = loadCursor(IDC_WAIT);
    ASSERT_TRUE(arrow && wait);
    // Loading a system cursor twice gives the same handle, and an unknown number gives null.
    EXPECT_EQ(loadCursor(IDC_ARROW), arrow);
    EXPECT_EQ(loadCursor(12345), nullptr);
    std::vector<uint32_t> hand(32 * 32, 0xFFFFFFFF);
    Hcursor own = createCursor(32, 32, 4, 1, hand.data());
    ASSERT_NE(own, nullptr);
    // The child answers for its client area with a cursor of its own. Returning 1 as the result
    // keeps the class cursor from being set over it.
    hook() = [&](Hwnd h, uint32_t m, WParam, LParam lp, LResult* r) {
        if (m == WM_SETCURSOR && h == child && loWordSigned(uintptr_t(lp)) == HTCLIENT) {
            setCursor(own);
            *r = 1;
            return true;
        }
        return false;
    };
    // (60, 50) lies in the child and (5, 5) further down lies on the bare frame, where the hook
    // does not answer.
    pushMotion(top, 60, 50, 0);
    pumpFor(15);
    EXPECT_EQ(getCursor(), own);
    pushMotion(top, 5, 5, 0);
    pumpFor(15);
    EXPECT_EQ(getCursor(), arrow);   // the class cursor
    // The dummy driver shows no cursors: an error to read, not a crash.
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "dummy") == 0) {
        EXPECT_FALSE(cursorError().empty());
    }
    // Unlike setFocus, setCursor takes effect from another thread, and getCursor shows it before
    // the main thread pumps again.
    std::thread t([&] { setCursor(wait); });
    t.join();
    EXPECT_EQ(getCursor(), wait);
    pumpFor(10);
    EXPECT_TRUE(destroyCursor(own));
    // A system cursor is shared between its users, so destroying it is refused.
    EXPECT_FALSE(destroyCursor(arrow));

    struct Bad {
        int w, h, hx, hy;
    };
    // A hotspot has to lie within the picture, so for a width of 32 the last valid x is 31. The
    // 300 wide case has only 32 * 32 pixels behind it, so the size must be refused before they are
    // read.
    for (Bad b : {Bad{0, 32, 0, 0}, Bad{32, -1, 0, 0}, Bad{300, 32, 0, 0}, Bad{32, 32, 32, 0},
                  Bad{32, 32, 0, -1}})
        EXPECT_EQ(createCursor(b.w, b.h, b.hx, b.hy, hand.data()), nullptr);
    EXPECT_EQ(createCursor(32, 32, 0, 0, nullptr), nullptr);
}

TEST_F(WindowInput, IconsAreSetThroughSetIcon) {
    std::vector<uint32_t> px(32 * 32, 0xFF336699);
    Hicon big = createIcon(32, 32, px.data());
    Hicon small = createIcon(16, 16, px.data());
    ASSERT_TRUE(big && small);
    EXPECT_EQ(sendMessage(top, WM_SETICON, ICON_BIG, LParam(big)), 0);
    EXPECT_EQ(sendMessage(top, WM_SETICON, ICON_SMALL, LParam(small)), 0);
    // WM_SETICON returns the icon it replaces. The first two calls found their places empty and
    // gave 0; this one gives back big.
    EXPECT_EQ(sendMessage(top, WM_SETICON, ICON_BIG, LParam(small)), LParam(big));
    int w = 0, h = 0;
    EXPECT_TRUE(iconSize(small, &w, &h));
    EXPECT_EQ(w, 16);
    // No longer in use by the window since the call above, so it can go. Its handle must then be
    // recognised as dead.
    EXPECT_TRUE(destroyIcon(big));
    EXPECT_FALSE(iconSize(big, &w, &h));
    EXPECT_EQ(createIcon(0, 10, px.data()), nullptr);
}

}  // namespace

// A window that moves or grows under a resting pointer makes SDL report the
// pointer at a new place in the window; on the desktop it stayed put. Only
// a change on the desktop is a move; the other still gets its cursor.
TEST_F(WindowInput, OnlyThePointerMovingOnTheDesktopMakesMoveMessages) {
    SDL_Window* sw = SDL_GetWindowFromID(sdlWindowId(top));
    ASSERT_NE(sw, nullptr);
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(sw, &wx, &wy);
    // Sets the starting point on the desktop, (wx + 70, wy + 50), and counts as the first move.
    pushMotion(top, 70, 50, 0);
    pumpFor(15);
    ASSERT_EQ(of(child, WM_MOUSEMOVE).size(), 1u);
    struct Step {
        const char* what;
        int dx, dy;   // the window moves by
        int x, y;     // the pointer in the window then
        bool move;
    };
    // What counts is window position plus pointer: 10 + 60 and 5 + 45 give 70 and 50 again, hence
    // no move. In the fourth step 20 + 60 and 51 give (80, 51) after (71, 50), which is one.
    const Step steps[] = {
        {"the window moved under it", 10, 5, 60, 45, false},
        {"and back", 0, 0, 70, 50, false},
        {"the pointer moved one pixel", 0, 0, 71, 50, true},
        {"both moved", 20, 0, 60, 51, true},
        {"the same place again", 20, 0, 60, 51, false},
    };
    // The log is not cleared between steps, so the expected count runs on from the first move.
    size_t moves = 1;
    for (const Step& s : steps) {
        // The offsets are from the original position and do not add up from step to step.
        SDL_SetWindowPosition(sw, wx + s.dx, wy + s.dy);
        // Counted before the motion, so that each step has to bring a fresh cursor message even
        // when it brings no move.
        size_t cursors = of(child, WM_SETCURSOR).size();
        pushMotion(top, s.x, s.y, 0);
        pumpFor(15);
        if (s.move) moves++;
        EXPECT_EQ(of(child, WM_MOUSEMOVE).size(), moves) << s.what;
        EXPECT_GT(of(child, WM_SETCURSOR).size(), cursors) << s.what << ": the cursor of the window under it";
    }
    // A button going down without a move is still a move message of its own.
    pushMotion(top, 60, 51, SDL_BUTTON_LMASK);
    pumpFor(15);
    EXPECT_EQ(of(child, WM_MOUSEMOVE).size(), moves + 1) << "the buttons changed";
    pushMotion(top, 60, 51, 0);
    pumpFor(15);
    SDL_SetWindowPosition(sw, wx, wy);
}
