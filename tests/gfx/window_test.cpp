// Real windows through the real message loop (SDL dummy video driver).
// Input is injected as SDL events, which the window layer turns into the
// messages and key/button state a desktop would give.
#include "gfx/Component.h"
#include "gfx/Cursor.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "gfx/Graphics.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Input.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/sdl_input_util.h"
#include "platform/window_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using lang::Rectangle;

namespace {

using wtest::pumpFor;
using wtest::pumpUntil;

// One hook call. Mouse entries have key 0 and key entries have x and y 0; `who` is the name of the
// recorder whose hook ran.
struct Seen {
    int id;
    int x, y, key;
    std::string who;
    Event* event;   // identity only; not counted
};

// Records its hooks; `takeKeys` says whether keyDown consumes.
template <class Base>
class Recorder : public Base {
public:
    // Several recorders share one log, so the order across windows can be checked. The log is
    // borrowed and must outlive them.
    explicit Recorder(std::string n, std::vector<Seen>* log) : name(std::move(n)), seen(log) {}
    // False passes a key press on to the parent window. The mouse hooks do not look at it and
    // always return true.
    bool takeKeys = false;
    // Every message is noted before the base class handles it, so a message sent from inside a
    // handler appears after the one that caused it.
    std::vector<uint32_t> messages;
    int destroyed = 0, closed = 0;
    std::vector<bool> activations;

    bool mouseDown(Event* e, int x, int y) override { return note(e, x, y, 0); }
    bool mouseUp(Event* e, int x, int y) override { return note(e, x, y, 0); }
    bool mouseMove(Event* e, int x, int y) override { return note(e, x, y, 0); }
    bool mouseDrag(Event* e, int x, int y) override { return note(e, x, y, 0); }
    bool keyDown(Event* e, int key) override { note(e, 0, 0, key); return takeKeys; }
    bool keyUp(Event* e, int key) override { note(e, 0, 0, key); return takeKeys; }
    plat::LResult handleMessage(uint32_t msg, plat::WParam w, plat::LParam l) override {
        messages.push_back(msg);
        // Captures handle and parent as they stand during creation, before the base class has seen
        // the message.
        if (msg == plat::WM_CREATE) hwndAtCreate = this->getHwnd(), parentAtCreate = this->getParent();
        return Base::handleMessage(msg, w, l);
    }
    plat::Hwnd hwndAtCreate = nullptr;
    // Starts as a non-null marker, so a null found later proves that WM_CREATE was really seen
    // with no parent set.
    Component* parentAtCreate = reinterpret_cast<Component*>(1);

protected:
    bool note(Event* e, int x, int y, int key) {
        // Raised by the window that got the message (the walk passes it on).
        EXPECT_EQ(e->target, e->source);
        // A key press climbing to a parent keeps the window that received it as its target, so
        // this check holds only for events that do not walk.
        if (e->id != Event::KEY_PRESS) {
            EXPECT_EQ(e->target, static_cast<lang::Object*>(this));
        }
        seen->push_back({e->id, x, y, key, name, e});
        return true;
    }
    std::string name;
    std::vector<Seen>* seen;
};

class RecFrame : public Recorder<Frame> {
public:
    using Recorder<Frame>::Recorder;
    void onDestroy() override { destroyed++; }
    // Counted and then passed on, because the base version is what destroys the window.
    void onClose() override { closed++; Frame::onClose(); }
    void activate(bool a) override { activations.push_back(a); Frame::activate(a); }
};
using RecComponent = Recorder<Component>;

// Adds the comparison result, 0 or 1, for each entry in the log.
size_t countId(const std::vector<Seen>& s, int id) {
    size_t n = 0;
    for (auto& e : s) n += e.id == id;
    return n;
}

// ---- SDL input for the frame's SDL window ----
void pushKey(plat::Hwnd top, SDL_Scancode sc, bool down, const char* text = nullptr) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    // The window id routes the event to the right frame. The focused child is then chosen by the
    // window layer.
    e.key.windowID = plat::sdlWindowId(top);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
    // SDL reports a typed character as a separate text event after the key-down, so the same order
    // is kept here. Keys such as the arrows are pushed without text and give no character.
    if (down && text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = plat::sdlWindowId(top);
        SDL_strlcpy(t.text.text, text, sizeof t.text.text);
        SDL_PushEvent(&t);
    }
}

// A visible frame whose client area is fully covered by one child. Mouse input therefore lands on
// the child, at the same coordinates that were pushed for the frame.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new RecFrame("frame", &seen);
        Rectangle r(0, 0, 640, 480);
        ASSERT_TRUE(frame->create(nullptr, &r));
        child = new RecComponent("child", &seen);
        Rectangle cr(0, 0, 640, 480);
        ASSERT_TRUE(child->create(frame, &cr));
        frame->show(true);
        child->show(true);
        // Lets the messages of creation and showing drain before a test injects its own input.
        pumpFor(30);
    }
    void TearDown() override {
        // Some tests destroy the frame themselves, which leaves a null handle. Destroying the
        // frame's window takes the child's with it and drops the references both windows hold;
        // ours are released afterwards.
        if (frame->getHwnd()) plat::destroyWindow(frame->getHwnd());
        pumpFor(5);
        child->release();
        frame->release();
    }
    plat::Hwnd top() { return frame->getHwnd(); }

    std::vector<Seen> seen;
    RecFrame* frame = nullptr;
    RecComponent* child = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------

TEST(FrameModes, ChooseModeFollowsTheCandidateRules) {
    using plat::DevMode;
    auto mode = [](uint32_t w, uint32_t h, uint32_t bits, uint32_t hz, uint32_t flags = 0) {
        DevMode m;
        m.pelsWidth = w; m.pelsHeight = h; m.bitsPerPel = bits; m.displayFrequency = hz; m.displayFlags = flags;
        return m;
    };
    const uint32_t G = plat::DM_GRAYSCALE, I = plat::DM_INTERLACED;
    // `expect` is the index of the chosen mode, or -1. A worked case: 32 bits at 60 Hz is the
    // candidate, 16 bits at 60 is skipped as equal, and 16 bits at 75 is strictly faster, so the
    // answer is 2. In the unsigned case, 0xFFFFFFF0 would read as -16 if signed and lose to 60.
    struct Case { const char* what; std::vector<DevMode> modes; int expect; } cases[] = {
        {"none at all", {}, -1},
        {"wrong sizes and 24 bits never qualify",
         {mode(800, 600, 32, 60), mode(640, 480, 24, 85), mode(640, 400, 32, 60)}, -1},
        {"first qualifying mode", {mode(1024, 768, 32, 60), mode(640, 480, 16, 60)}, 1},
        {"32 after a 16 candidate wins whatever its frequency",
         {mode(640, 480, 16, 85), mode(640, 480, 32, 50)}, 1},
        {"16 after a 32 candidate needs a strictly higher frequency",
         {mode(640, 480, 32, 60), mode(640, 480, 16, 60), mode(640, 480, 16, 75)}, 2},
        {"equal frequency is skipped", {mode(640, 480, 32, 60), mode(640, 480, 32, 60)}, 0},
        {"interlaced never replaces a progressive candidate",
         {mode(640, 480, 16, 60), mode(640, 480, 32, 100, I)}, 0},
        {"grayscale never replaces a colour candidate",
         {mode(640, 480, 16, 60), mode(640, 480, 32, 100, G)}, 0},
        {"a colour mode replaces a grayscale candidate",
         {mode(640, 480, 16, 60, G), mode(640, 480, 32, 60)}, 1},
        {"frequency compares unsigned",
         {mode(640, 480, 32, 60), mode(640, 480, 32, 0xFFFFFFF0u)}, 1},
        {"enumeration goes on after a skip",
         {mode(640, 480, 32, 60), mode(640, 480, 32, 60, I), mode(640, 480, 32, 72)}, 2},
    };
    // An empty vector may give a null data pointer, so for the first case the count of 0 has to
    // settle the result.
    for (auto& c : cases)
        EXPECT_EQ(Frame::chooseMode(c.modes.data(), int(c.modes.size())), c.expect) << c.what;
}

TEST(HandCursor, WhiteHandWithBlackOutlineAndHotSpotAtTheFingerTip) {
    const uint32_t* px = Cursor::handPixels();
    // Pixels are stored row by row; x and y must lie inside the square.
    auto at = [&](int x, int y) { return px[y * Cursor::HAND_SIZE + x]; };
    EXPECT_EQ(at(Cursor::HAND_HOT_X, Cursor::HAND_HOT_Y), 0xFFFFFFFFu);
    EXPECT_EQ(at(Cursor::HAND_HOT_X, 0), 0xFF000000u);   // outline above the tip
    int white = 0, black = 0, clear = 0;
    for (int i = 0; i < 32 * 32; i++) {
        white += px[i] == 0xFFFFFFFFu;
        black += px[i] == 0xFF000000u;
        clear += px[i] == 0;
    }
    // The three tallies must add up to all 1024 pixels, which shows that no other value, such as a
    // half-transparent edge, occurs.
    EXPECT_EQ(white + black + clear, 32 * 32);
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 40);
    // Every white pixel is enclosed: no white pixel touches a transparent one.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            if (at(x, y) != 0xFFFFFFFFu) continue;
            // Only the four direct neighbours count; a diagonal touch is allowed.
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& o : d) {
                int nx = x + o[0], ny = y + o[1];
                // A white pixel in the outermost row or column fails here, since nothing could
                // enclose it. The check also has to come before the lookup.
                ASSERT_TRUE(nx >= 0 && ny >= 0 && nx < 32 && ny < 32);
                EXPECT_NE(at(nx, ny), 0u) << x << "," << y;
            }
        }
    ASSERT_NE(HAND_CURSOR, nullptr);
    EXPECT_NE(HAND_CURSOR->getHandle(), nullptr);
    // The standard cursors share the platform's own handles, so loading them again gives the same
    // value.
    EXPECT_EQ(DEFAULT_CURSOR->getHandle(), plat::loadCursor(plat::IDC_ARROW));
    EXPECT_EQ(WAIT_CURSOR->getHandle(), plat::loadCursor(plat::IDC_WAIT));
}

TEST(WindowCreation, AttachesAtCreationAndDetachesAtDestruction) {
    std::vector<Seen> log;
    auto* f = new RecFrame("frame", &log);
    Rectangle r(123, 456, 640, 480);   // x and y are ignored
    ASSERT_TRUE(f->create(nullptr, &r));
    EXPECT_EQ(f->referenceCount(), 2);   // ours and the window's
    // The window's own messages start with WM_CREATE, already attached.
    ASSERT_GE(f->messages.size(), 3u);
    // The order matters as well as the presence: creation, then size, then position.
    EXPECT_EQ(f->messages[0], uint32_t(plat::WM_CREATE));
    EXPECT_EQ(f->messages[1], uint32_t(plat::WM_SIZE));
    EXPECT_EQ(f->messages[2], uint32_t(plat::WM_MOVE));
    EXPECT_EQ(f->hwndAtCreate, f->getHwnd());
    EXPECT_EQ(f->getParent(), nullptr);
    plat::Rect work;
    plat::getWorkArea(&work);
    Rectangle b = f->getBounds();
    // A top-level frame is centred in the work area. With a work area 1920 wide starting at 0, the
    // left edge is 960 - 320 = 640.
    EXPECT_EQ(b, Rectangle(work.left + work.width() / 2 - 320, work.top + work.height() / 2 - 240, 640, 480));
    EXPECT_EQ(f->getSize().width, 640);
    EXPECT_EQ(f->getSize().height, 480);
    // Creation leaves the window hidden until show is called.
    EXPECT_EQ(plat::getWindowLongPtr(f->getHwnd(), plat::GWL_STYLE) & plat::WS_VISIBLE, 0);

    auto* c = new RecComponent("child", &log);
    // Unlike the frame, a child keeps the x and y it is given.
    Rectangle cr(10, 20, 300, 200);
    ASSERT_TRUE(c->create(f, &cr));
    EXPECT_EQ(c->parentAtCreate, nullptr);   // stored only after the window exists
    EXPECT_EQ(c->getParent(), f);
    EXPECT_EQ(c->getBounds(), cr);
    // Points are in the parent's coordinates, and the right edge is exclusive: 10 + 300 = 310 is
    // already outside.
    EXPECT_TRUE(c->inside(10, 20));
    EXPECT_FALSE(c->inside(310, 100));
    EXPECT_EQ(plat::getParent(c->getHwnd()), f->getHwnd());

    // The handles are saved because both components read null once their windows are gone.
    plat::Hwnd fh = f->getHwnd(), ch = c->getHwnd();
    plat::destroyWindow(fh);
    EXPECT_EQ(f->getHwnd(), nullptr);
    EXPECT_EQ(c->getHwnd(), nullptr);
    EXPECT_EQ(f->messages.back(), uint32_t(plat::WM_NCDESTROY));
    EXPECT_EQ(f->destroyed, 1);
    // The windows have given up their references, so only the ones held here remain. The
    // components stay valid and can still be queried.
    EXPECT_EQ(f->referenceCount(), 1);
    EXPECT_EQ(c->referenceCount(), 1);
    EXPECT_EQ(plat::getWindowLongPtr(fh, plat::GWLP_USERDATA), 0);
    EXPECT_FALSE(plat::isWindow(ch));
    c->release();
    f->release();
}

TEST(WindowCreation, ReleasedComponentLivesUntilItsWindowGoes) {
    std::vector<Seen> log;
    auto* f = new RecFrame("frame", &log);
    Rectangle r(0, 0, 200, 100);
    ASSERT_TRUE(f->create(nullptr, &r));
    plat::Hwnd h = f->getHwnd();
    // Creation leaves 2 references, this makes 3, and the two releases leave the window's one.
    // From there on, f is valid only as long as the window exists.
    f->addRef();             // a second holder, to watch the count
    f->release();
    f->release();            // only the window holds it now
    EXPECT_EQ(f->referenceCount(), 1);
    // A close destroys the window from inside its own handler; the component
    // must survive to the end of that handler.
    plat::sendMessage(h, plat::WM_CLOSE, 0, 0);
    // Only the saved handle is examined. The last reference went with the window, so f must not be
    // used any more.
    EXPECT_FALSE(plat::isWindow(h));
}

TEST_F(WindowTest, KeyPressWalksUpToTheFirstTakerAndReleaseNeverWalks) {
    // Builds a chain of three, grand inside child inside frame, with the focus on the innermost.
    auto* grand = new RecComponent("grand", &seen);
    Rectangle gr(0, 0, 100, 100);
    ASSERT_TRUE(grand->create(child, &gr));
    grand->show(true);
    grand->requestFocus();
    pumpFor(10);
    ASSERT_EQ(plat::getFocus(), grand->getHwnd());
    EXPECT_EQ(Component::getFocusWindow(), grand->getHwnd());

    // The list ends at the first window that takes the key. If nobody does, it still ends at the
    // frame, which has no parent.
    struct Case { bool grandTakes, childTakes, frameTakes; std::vector<std::string> expect; } cases[] = {
        {false, false, true, {"grand", "child", "frame"}},
        {false, true, true, {"grand", "child"}},
        {true, true, true, {"grand"}},
        {false, false, false, {"grand", "child", "frame"}},
    };
    for (auto& c : cases) {
        grand->takeKeys = c.grandTakes;
        child->takeKeys = c.childTakes;
        frame->takeKeys = c.frameTakes;
        seen.clear();
        pushKey(top(), SDL_SCANCODE_A, true, "a");
        ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::KEY_PRESS) >= c.expect.size(); }));
        // A little more pumping after the expected count, so that an unwanted extra call would
        // turn up in the list.
        pumpFor(10);
        std::vector<std::string> who;
        for (auto& s : seen)
            if (s.id == Event::KEY_PRESS) {
                who.push_back(s.who);
                // A press carries the typed character, 97 for a lower-case a, whereas the release
                // below carries the key code 65.
                EXPECT_EQ(s.key, 'a');
                EXPECT_EQ(s.event, seen[0].event);   // one event walks
            }
        EXPECT_EQ(who, c.expect);
        seen.clear();
        pushKey(top(), SDL_SCANCODE_A, false);
        ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::KEY_RELEASE) >= 1; }));
        pumpFor(10);
        // The release stays with the focused window even in the rounds where the press climbed to
        // the frame.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].who, "grand");
        EXPECT_EQ(seen[0].key, 65);   // the virtual key, upper case
    }
    // Keys without a character give their virtual-key code.
    seen.clear();
    // With grand taking the keys nothing climbs, so four events give four entries: the presses at
    // 0 and 2, the releases at 1 and 3.
    grand->takeKeys = true;
    pushKey(top(), SDL_SCANCODE_LEFT, true);
    pushKey(top(), SDL_SCANCODE_LEFT, false);
    pushKey(top(), SDL_SCANCODE_ESCAPE, true);
    pushKey(top(), SDL_SCANCODE_ESCAPE, false);
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen[0].key, 37);
    EXPECT_EQ(seen[2].key, 27);
    plat::destroyWindow(grand->getHwnd());
    grand->release();
}

TEST_F(WindowTest, EscapeInWindowedModeLeavesTheFrameAlone) {
    child->requestFocus();
    pumpFor(10);
    plat::Rect before;
    plat::getWindowRect(top(), &before);
    // The frame refuses the key, so its press goes through the whole chain without a taker. Only
    // then does the unchanged position say something about the default handling.
    frame->takeKeys = false;
    pushKey(top(), SDL_SCANCODE_ESCAPE, true);
    pushKey(top(), SDL_SCANCODE_ESCAPE, false);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::KEY_RELEASE) >= 1; }));
    EXPECT_EQ(countId(seen, Event::KEY_PRESS), 2u);   // child, then frame
    EXPECT_FALSE(frame->isFullScreen());
    plat::Rect after;
    plat::getWindowRect(top(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_FALSE(plat::isDisplaySwitched());
}

TEST_F(WindowTest, PressDragReleaseGivesOneDownDragsAndOneUp) {
    wtest::pushMotion(top(), 50, 60, 0);
    wtest::pushButton(top(), true, 50, 60);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DOWN) == 1; }));
    // The press takes the capture, which keeps the drag on this window until the button comes up.
    EXPECT_EQ(plat::getCapture(), child->getHwnd());
    EXPECT_TRUE(child->isButtonDown());
    // Queued moves are merged into the latest, so each is read before the next.
    wtest::pushMotion(top(), 70, 80, SDL_BUTTON_LMASK);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DRAG) == 1; }));
    wtest::pushMotion(top(), 90, 100, SDL_BUTTON_LMASK);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DRAG) == 2; }));
    wtest::pushButton(top(), false, 90, 100);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_UP) == 1; }));
    wtest::pushMotion(top(), 95, 105, 0);
    // Two, because the motion before the press was the first. Moves with the button held are
    // counted as drags instead.
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_MOVE) == 2; }));
    pumpFor(20);

    std::vector<int> ids;
    for (auto& s : seen) {
        ids.push_back(s.id);
        EXPECT_EQ(s.who, "child");
    }
    EXPECT_EQ(ids, (std::vector<int>{Event::MOUSE_MOVE, Event::MOUSE_DOWN, Event::MOUSE_DRAG,
                                     Event::MOUSE_DRAG, Event::MOUSE_UP, Event::MOUSE_MOVE}));
    // Entry 2 is the first drag and entry 4 the release, following the order checked above.
    EXPECT_EQ(seen[2].x, 70);
    EXPECT_EQ(seen[2].y, 80);
    EXPECT_EQ(seen[4].x, 90);
    EXPECT_EQ(seen[4].y, 100);
    EXPECT_EQ(plat::getCapture(), nullptr);
    EXPECT_FALSE(child->isButtonDown());
}

// Coordinates left of or above the window must keep their sign. If -30 were read back as an
// unsigned 16-bit value it would come out as 65506. The capture taken by the press keeps the moves
// arriving at the child.
TEST_F(WindowTest, DragOutsideToTheLeftAndTopGivesNegativeCoordinates) {
    wtest::pushButton(top(), true, 20, 20);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DOWN) == 1; }));
    const int moves[3][2] = {{-30, 10}, {15, -7}, {-200, -150}};
    for (size_t i = 0; i < 3; i++) {
        wtest::pushMotion(top(), moves[i][0], moves[i][1], SDL_BUTTON_LMASK);
        // Waits for each drag before pushing the next move, so that none is merged and all three
        // points are logged.
        ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DRAG) == i + 1; }));
    }
    wtest::pushButton(top(), false, -5, -6);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_UP) == 1; }));
    std::vector<std::pair<int, int>> points;
    for (auto& s : seen)
        if (s.id == Event::MOUSE_DRAG || s.id == Event::MOUSE_UP) points.push_back({s.x, s.y});
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{-30, 10}, {15, -7}, {-200, -150}, {-5, -6}}));
}

TEST_F(WindowTest, CaptureLossEndsADragWithExactlyOneMouseUp) {
    wtest::pushButton(top(), true, 40, 40);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DOWN) == 1; }));
    wtest::pushMotion(top(), 120, 130, SDL_BUTTON_LMASK);
    ASSERT_TRUE(pumpUntil([&] { return countId(seen, Event::MOUSE_DRAG) == 1; }));
    // Another window takes the capture in the middle of the drag.
    auto* other = new RecComponent("other", &seen);
    Rectangle orc(0, 0, 10, 10);
    ASSERT_TRUE(other->create(frame, &orc));
    // The child loses the capture while the button is still down, and has to end its drag itself.
    plat::setCapture(other->getHwnd());
    pumpFor(10);
    ASSERT_EQ(countId(seen, Event::MOUSE_UP), 1u);
    // A reference into the log, to be read before more messages are pumped, since a growing vector
    // may move its entries.
    const Seen& up = seen.back();
    EXPECT_EQ(up.who, "child");
    EXPECT_EQ(up.x, 120);   // where the cursor was
    EXPECT_EQ(up.y, 130);
    EXPECT_FALSE(child->isButtonDown());
    // The real release later reaches the new holder, not a second MOUSE_UP here.
    wtest::pushButton(top(), false, 120, 130);
    pumpFor(30);
    size_t childUps = 0;
    // Counts only the child's entries, because the new capture holder writes to the same log.
    for (auto& s : seen) childUps += s.id == Event::MOUSE_UP && s.who == "child";
    EXPECT_EQ(childUps, 1u);
    plat::releaseCapture();
    pumpFor(5);
    EXPECT_EQ(childUps, 1u);
    plat::destroyWindow(other->getHwnd());
    other->release();
}

TEST_F(WindowTest, MaximiseGoesFullScreenAndFallsBackWhenNoModeIsGranted) {
    // Move the frame off centre; a refused switch puts it back in the middle.
    plat::setWindowPos(top(), nullptr, 3, 4, 640, 480, plat::SWP_NOZORDER);
    plat::Rect moved;
    plat::getWindowRect(top(), &moved);
    ASSERT_EQ(moved.left, 3);
    // Caption double click: SC_MAXIMIZE with hit-test bits in the low nibble.
    EXPECT_EQ(plat::sendMessage(top(), plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE | 2, 0), 0);
    pumpFor(10);
    plat::Rect work, now;
    plat::getWorkArea(&work);
    plat::getWindowRect(top(), &now);
    // Whether a switch is granted depends on the display the test runs on, so both outcomes are
    // accepted. The frame's flag must agree with the display, and the size is 640 by 480 either
    // way.
    bool granted = plat::isDisplaySwitched();
    EXPECT_EQ(frame->isFullScreen(), granted);
    if (!granted) {
        EXPECT_EQ(now.left, work.left + work.width() / 2 - 320);
        EXPECT_EQ(now.top, work.top + work.height() / 2 - 240);
    }
    EXPECT_EQ(now.width(), 640);
    EXPECT_EQ(now.height(), 480);
    // Never maximised.
    EXPECT_EQ(plat::getWindowLongPtr(top(), plat::GWL_STYLE) & plat::WS_MAXIMIZE, 0);
    // Other system commands still reach the default procedure.
    plat::sendMessage(top(), plat::WM_SYSCOMMAND, plat::SC_MINIMIZE, 0);
    pumpFor(10);
    EXPECT_TRUE(plat::isIconic(top()));
}

TEST_F(WindowTest, SetFullScreenToTheCurrentStateChangesNothing) {
    // An off-centre position makes an unwanted re-centring visible, since leaving full screen for
    // real would move the frame.
    plat::setWindowPos(top(), nullptr, 7, 8, 640, 480, plat::SWP_NOZORDER);
    frame->setFullScreen(false);
    plat::Rect r;
    plat::getWindowRect(top(), &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 8);
    EXPECT_FALSE(frame->isFullScreen());
    EXPECT_TRUE(frame->isWindowedAllowed());
}

// The worker only queues a request. The main thread does no pumping while it joins, so the window
// is certain to exist until pumpUntil runs.
TEST_F(WindowTest, DisposeFromAnotherThreadDestroysOnTheMainThread) {
    plat::Hwnd h = top();
    std::thread t([&] { frame->dispose(); });
    t.join();
    EXPECT_TRUE(plat::isWindow(h));   // not yet: the message is queued
    ASSERT_TRUE(pumpUntil([&] { return frame->destroyed == 1 && frame->getHwnd() == nullptr; }));
    EXPECT_FALSE(plat::isWindow(h));
    // The reference left is the fixture's own, which TearDown releases.
    EXPECT_EQ(frame->referenceCount(), 1);
    EXPECT_EQ(child->getHwnd(), nullptr);
    // Disposal destroys the window directly and does not go through the close hook.
    EXPECT_EQ(frame->closed, 0);
}

TEST_F(WindowTest, CloseGoesToOnCloseWhichDestroys) {
    // Saved first, because the frame's own handle becomes null in the course of the close.
    plat::Hwnd h = top();
    plat::postMessage(h, plat::WM_CLOSE, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !plat::isWindow(h); }));
    EXPECT_EQ(frame->closed, 1);
    EXPECT_EQ(frame->destroyed, 1);
}

TEST_F(WindowTest, FocusRequestedOffTheMainThreadArrivesThroughThePrivateMessage) {
    // Puts the focus on the frame first, so that the later move to the child is a real change.
    frame->requestFocus();
    pumpFor(5);
    ASSERT_EQ(plat::getFocus(), top());
    std::thread t([&] { child->requestFocus(); });
    t.join();
    // The wish is recorded at once by the calling thread. The real focus follows only when the
    // main thread handles the queued message.
    EXPECT_EQ(Component::getFocusWindow(), child->getHwnd());
    ASSERT_TRUE(pumpUntil([&] { return plat::getFocus() == child->getHwnd(); }));
}

TEST_F(WindowTest, ActivationIgnoresThisProgramsOwnWindows) {
    auto* other = new RecFrame("other", &seen);
    Rectangle r(0, 0, 100, 100);
    ASSERT_TRUE(other->create(nullptr, &r));
    pumpFor(5);
    // Drops what creating the windows may have logged, so the checks below see only the messages
    // sent here.
    frame->activations.clear();
    child->requestFocus();
    pumpFor(5);
    // Losing activation to our own window (a dialog) is not a deactivation.
    plat::sendMessage(top(), plat::WM_ACTIVATE, plat::WA_INACTIVE,
                      reinterpret_cast<plat::LParam>(other->getHwnd()));
    EXPECT_TRUE(frame->activations.empty());
    // Losing it to another program's window is.
    plat::sendMessage(top(), plat::WM_ACTIVATE, plat::WA_INACTIVE, 0);
    // The message carries the handle of the window gaining activation. A 0 there means it is not
    // one of ours, so the hook is called.
    ASSERT_EQ(frame->activations, std::vector<bool>{false});
    // Coming back gives the focus back to the window that asked for it.
    frame->requestFocus();
    // Changes only the remembered window and leaves the real focus on the frame. The move to the
    // child must then come from the activation.
    Component::setFocusWindow(child->getHwnd());
    plat::sendMessage(top(), plat::WM_ACTIVATE, plat::WA_CLICKACTIVE, 0);
    EXPECT_EQ(frame->activations, (std::vector<bool>{false, true}));
    ASSERT_TRUE(pumpUntil([&] { return plat::getFocus() == child->getHwnd(); }));
    plat::destroyWindow(other->getHwnd());
    other->release();
}

TEST_F(WindowTest, PaintFillsTheBackgroundAndTheCursorShowsOverTheClient) {
    // The child covers the whole client area and would hide the background under test.
    child->show(false);
    lang::Color bg(0x20, 0x40, 0x60);
    frame->setBackground(&bg);
    EXPECT_EQ(frame->getBackground()->value, bg.value);
    frame->repaint();
    std::vector<uint32_t> px(640 * 480);
    int w = 0, h = 0;
    // Painting takes a few rounds of the loop, so each try presents the windows and reads them
    // back. The centre pixel is tested only once the read succeeds with the expected width, as the
    // index assumes rows of 640.
    ASSERT_TRUE(pumpUntil([&] {
        plat::presentWindows();
        return plat::readWindowPixels(top(), &w, &h, px.data(), int(px.size())) && w == 640 &&
               (px[240 * 640 + 320] & 0xFFFFFF) == (bg.value & 0xFFFFFF);
    }));
    // Together with the centre, two opposite corners show that the fill reaches the edges.
    EXPECT_EQ(px[0] & 0xFFFFFF, bg.value & 0xFFFFFF);
    EXPECT_EQ(px[479 * 640 + 639] & 0xFFFFFF, bg.value & 0xFFFFFF);

    // The cursor is shared, so its count is compared with a starting value instead of a fixed
    // number. Setting it adds one reference, and replacing it gives that one back.
    int handRefs = HAND_CURSOR->referenceCount();
    child->setCursor(HAND_CURSOR);
    EXPECT_EQ(HAND_CURSOR->referenceCount(), handRefs + 1);
    child->show(true);
    // The visible cursor changes only once messages have been handled, so the loop runs before
    // each check.
    pumpFor(10);
    EXPECT_EQ(plat::getCursor(), HAND_CURSOR->getHandle());
    child->setCursor(DEFAULT_CURSOR);
    EXPECT_EQ(HAND_CURSOR->referenceCount(), handRefs);
    pumpFor(10);
    EXPECT_EQ(plat::getCursor(), DEFAULT_CURSOR->getHandle());
}
