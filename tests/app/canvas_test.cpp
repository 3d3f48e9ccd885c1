// The canvas base driven through the real window layer and message loop.
#include "app/GameCanvas.h"
#include "lang/Arrays.h"
#include "app/InputThread.h"
#include "app/RenderThread.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "gfx/Image.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/window_test_util.h"
#include "sprite/Sprite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <chrono>
#include <algorithm>
#include <vector>
#include "scratch_dir.h"

using lang::Rectangle;

namespace {

// Passes each paint on to Sprite and counts it. The counter is atomic so that a paint on another
// thread can be counted while the test reads it.
struct CountingSprite : Sprite {
    std::atomic<int> paints{0};
    void paint(Graphics* g) override {
        paints++;
        Sprite::paint(g);
    }
};

// Records events instead of acting on them, so a test can see exactly what came through the queue.
// It also opens clearDirty and the sprite array to the tests.
struct TestCanvas : GameCanvas {
    std::atomic<int> dispatched{0};
    std::vector<int> ids;   // event ids seen by dispatchEvent (input thread only)
    bool dispatchEvent() override {
        if (currentEvent) {
            // The id is stored before the counter moves, so a test that has seen dispatched reach
            // 4 can count on four ids being there.
            ids.push_back(currentEvent->id);
            dispatched++;
        }
        return true;
    }
    // A release takes the same path as a press, so one click gives two dispatched events, told
    // apart by their ids.
    bool mouseUp(Event* e, int x, int y) override { return mouseDown(e, x, y); }
    // Grows the array when slot i does not exist yet, holding the canvas monitor so that painting
    // never meets a half-made change. The added reference is for the canvas's slot; the test still
    // releases its own.
    void putSprite(int i, Sprite* s) {
        lang::SyncLock l(this);
        if (sprites.length() <= i) sprites.setLength(i + 1);
        sprites.set(i, s);
        s->addRef();
    }
    using GameCanvas::clearDirty;
};

// Packs a position as mouse messages carry it, y in the high 16 bits and x in the low 16:
// point(10, 20) is 20 * 65536 + 10 = 1310730. The mask keeps a negative x from spilling into y's
// half.
plat::LParam point(int x, int y) { return plat::LParam((uint32_t(y) << 16) | uint32_t(x & 0xFFFF)); }

// Gives each test a shown 640x480 frame with a canvas of the same size inside it. The canvas is
// not started, so a test chooses when events begin to be accepted.
class Canvas : public ::testing::Test {
protected:
    Frame* frame = nullptr;
    TestCanvas* canvas = nullptr;
    void SetUp() override {
        frame = new Frame;
        Rectangle r(0, 0, 640, 480);
        ASSERT_TRUE(frame->create(nullptr, &r));
        canvas = new TestCanvas;
        ASSERT_TRUE(canvas->create(frame, &r));
        canvas->framePeriod = 10;
        frame->show(true);
        canvas->show(true);
        wtest::pumpFor(20);
    }
    void TearDown() override {
        // Order matters here: the canvas is stopped and shut down before its window goes, the
        // child window goes before its parent, and the references are dropped last, after the
        // pump, so that late window messages still find live objects.
        canvas->stop();
        canvas->shutdown();
        plat::destroyWindow(canvas->getHwnd());
        plat::destroyWindow(frame->getHwnd());
        wtest::pumpFor(10);
        canvas->release();
        frame->release();
    }
    // Only posts the two messages; they reach the canvas when the test next pumps.
    void click(int x, int y) {
        plat::postMessage(canvas->getHwnd(), plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, point(x, y));
        plat::postMessage(canvas->getHwnd(), plat::WM_LBUTTONUP, 0, point(x, y));
    }
};

}  // namespace

TEST_F(Canvas, EventsQueuedOnlyBetweenStartAndStop) {
    click(5, 5);
    plat::postMessage(canvas->getHwnd(), plat::WM_MOUSEMOVE, 0, point(6, 6));
    wtest::pumpFor(50);
    EXPECT_EQ(canvas->getEventQueue()->size(), 0);
    EXPECT_EQ(canvas->dispatched, 0);

    canvas->start();
    EXPECT_TRUE(canvas->isRunning());
    click(10, 20);
    // The window messages are handled on this thread and dispatched on the input thread, so the
    // test has to keep pumping while it waits for the press and the release.
    ASSERT_TRUE(wtest::pumpUntil([&] { return canvas->dispatched == 2; }, 3000));

    auto t0 = std::chrono::steady_clock::now();
    canvas->stop();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    // stop() wakes the input thread, which has just begun its 3-second wait
    // for the next event: without the wake-up this takes about 3 s.
    EXPECT_LT(took, 1000);
    click(30, 30);
    wtest::pumpFor(50);
    EXPECT_EQ(canvas->getEventQueue()->size(), 0);

    canvas->start();   // accepts again
    click(40, 40);
    // The count goes from 2 to 4, not 6: the click made while stopped was dropped, not kept for
    // the next start.
    ASSERT_TRUE(wtest::pumpUntil([&] { return canvas->dispatched == 4; }, 3000));
    canvas->stop();
    EXPECT_EQ(canvas->ids, (std::vector<int>{Event::MOUSE_DOWN, Event::MOUSE_UP, Event::MOUSE_DOWN, Event::MOUSE_UP}));
}

TEST_F(Canvas, PressBeforeStartIsDeclinedMoveIsTaken) {
    Event* e = new Event(canvas, canvas, Event::MOUSE_DOWN);
    EXPECT_FALSE(canvas->mouseDown(e, 1, 1));
    // A move is reported as handled even when the canvas is not running, yet it leaves nothing in
    // the queue.
    EXPECT_TRUE(canvas->mouseMove(e, 1, 1));
    EXPECT_EQ(canvas->getEventQueue()->size(), 0);
    e->release();
}

TEST_F(Canvas, InvalidationsMakeTheDirtyRectangleAndRegion) {
    // One zero side is enough for a rectangle to be ignored, whatever the other side is.
    Rectangle zero(10, 10, 0, 7);
    canvas->invalidate(&zero);
    EXPECT_FALSE(canvas->isDirty());

    Rectangle a(10, 10, 5, 5), b(30, 40, 10, 10);
    canvas->invalidate(&a);
    canvas->invalidate(&b);
    EXPECT_TRUE(canvas->isDirty());
    // The union spans x from 10 to 40 and y from 10 to 50, hence a width of 30 and a height of 40.
    EXPECT_EQ(canvas->getDirtyRect(), Rectangle(10, 10, 30, 40));
    // Fetched once and used after later invalidations too, so the canvas has to keep updating this
    // same Region object.
    Region* r = canvas->getDirtyRegion();
    EXPECT_TRUE(r->intersects(Rectangle(12, 12, 1, 1)));
    EXPECT_TRUE(r->intersects(Rectangle(39, 49, 1, 1)));
    EXPECT_FALSE(r->intersects(Rectangle(20, 20, 5, 5)));   // inside the rectangle, outside both parts
    EXPECT_FALSE(r->intersects(Rectangle(10, 40, 5, 5)));

    canvas->invalidate(nullptr);
    EXPECT_EQ(canvas->getDirtyRect(), Rectangle(0, 0, 640, 480));
    EXPECT_TRUE(r->intersects(Rectangle(300, 300, 1, 1)));   // empty region: no limit
    canvas->invalidate(&a);                                  // a part after the whole adds nothing
    EXPECT_TRUE(r->intersects(Rectangle(300, 300, 1, 1)));
}

TEST_F(Canvas, OnlySpritesMeetingTheDirtyRegionArePainted) {
    canvas->setBufferSize(640, 480);
    Image* img = new Image(10, 10);
    uint32_t* px = img->getPixels();
    for (int i = 0; i < 100; i++) px[i] = 0xFF00FF00u;
    CountingSprite* s[3];
    // The sprites are 10 wide and stand 100 apart, so a small rectangle can meet one of them
    // without touching the others.
    int xs[3] = {0, 100, 200};
    for (int i = 0; i < 3; i++) {
        s[i] = new CountingSprite;
        s[i]->setImage(img);
        s[i]->setLocation(xs[i], 0);
        s[i]->setVisible(true);
        canvas->putSprite(i, s[i]);
    }
    canvas->paintSprites();   // nothing dirty yet: no limit, every sprite is painted
    for (auto* sp : s) EXPECT_EQ(sp->paints, 1);
    for (auto* sp : s) sp->paints = 0;
    uint32_t* bb = canvas->getBackBuffer()->getPixels();
    // Wipes the green left by the first paint, which would otherwise satisfy the pixel checks
    // below.
    std::fill(bb, bb + 640 * 480, 0u);

    Rectangle r(105, 5, 2, 2);
    canvas->invalidate(&r);
    canvas->paintSprites();
    EXPECT_EQ(s[0]->paints, 0);
    EXPECT_EQ(s[1]->paints, 1);
    EXPECT_EQ(s[2]->paints, 0);
    // Painting uses up the dirty state, so each further paintSprites call needs a new invalidation
    // to be limited again.
    EXPECT_FALSE(canvas->isDirty());
    EXPECT_EQ(canvas->getDirtyRect().width, 0);
    // Painted through the clip: only the invalid 2x2 of the sprite reached the buffer.
    EXPECT_EQ(bb[5 * 640 + 105], 0xFF00FF00u);
    EXPECT_NE(bb[0 * 640 + 100], 0xFF00FF00u);

    canvas->invalidate(nullptr);
    canvas->invalidate(&r);
    canvas->paintSprites();
    // The counters were not reset after the partial paint, so the middle sprite stands at 2 and
    // the others at 1.
    for (auto* sp : s) EXPECT_EQ(sp->paints, sp == s[1] ? 2 : 1);
    EXPECT_EQ(bb[0 * 640 + 0], 0xFF00FF00u);
    EXPECT_EQ(bb[9 * 640 + 209], 0xFF00FF00u);

    img->release();
    for (auto* sp : s) sp->release();
}

TEST_F(Canvas, WithoutClearingUncoveredAreasKeepTheirPixels) {
    canvas->setBufferSize(640, 480);
    uint32_t* bb = canvas->getBackBuffer()->getPixels();
    // A marker no sprite paints, at (50, 50), inside the rectangle from 40 to 59 that is
    // invalidated below.
    bb[50 * 640 + 50] = 0xFF123456u;
    canvas->clearDirty = false;
    Rectangle r(40, 40, 20, 20);
    canvas->invalidate(&r);
    canvas->paintSprites();
    EXPECT_EQ(bb[50 * 640 + 50], 0xFF123456u);
    canvas->clearDirty = true;
    canvas->invalidate(&r);
    canvas->paintSprites();
    EXPECT_EQ(bb[50 * 640 + 50], 0xFF000000u);   // filled with the black background
}

TEST_F(Canvas, RenderedFramesReachTheWindow) {
    Image* img = new Image(20, 20);
    for (int i = 0; i < 400; i++) img->getPixels()[i] = 0xFFFF0000u;
    CountingSprite* s = new CountingSprite;
    s->setImage(img);
    s->setLocation(300, 200);
    s->setVisible(true);
    canvas->putSprite(0, s);
    canvas->start();
    canvas->invalidate(nullptr);
    canvas->repaint();
    std::vector<uint32_t> fb(640 * 480);
    auto red = [&] {
        int w = 0, h = 0;
        plat::readWindowPixels(frame->getHwnd(), &w, &h, fb.data(), int(fb.size()));
        return w == 640 && (fb[210 * 640 + 310] & 0xFFFFFF) == 0xFF0000;
    };
    EXPECT_TRUE(wtest::pumpUntil(red, 3000));
    // The first paint composes by itself; what follows must come from the
    // render thread's frames alone, with no paint asked for.
    for (int i = 0; i < 400; i++) img->getPixels()[i] = 0xFF00FF00u;
    canvas->invalidate(nullptr);
    auto green = [&] {
        int w = 0, h = 0;
        plat::readWindowPixels(frame->getHwnd(), &w, &h, fb.data(), int(fb.size()));
        return w == 640 && (fb[210 * 640 + 310] & 0xFFFFFF) == 0x00FF00;
    };
    EXPECT_TRUE(wtest::pumpUntil(green, 3000));
    {
        lang::SyncLock l(canvas);   // the frame count is the canvas monitor's
        EXPECT_GT(canvas->getFrameCount(), 0);
    }
    canvas->stop();
    img->release();
    s->release();
}

// The canvas shown after start (as the loader does it, over the loading
// screen) shows its sprites in its first paint, before the render thread's
// next frame: a back buffer not yet composed would show black.
TEST(CanvasFirstPaint, ShowsTheSpritesNotAnEmptyBuffer) {
    Frame* frame = new Frame;
    Rectangle r(0, 0, 640, 480);
    ASSERT_TRUE(frame->create(nullptr, &r));
    TestCanvas* canvas = new TestCanvas;
    ASSERT_TRUE(canvas->create(frame, &r));
    canvas->framePeriod = 1000;   // no second frame before the check
    frame->show(true);
    wtest::pumpFor(20);
    Image* img = new Image(20, 20);
    for (int i = 0; i < 400; i++) img->getPixels()[i] = 0xFFFF0000u;
    Sprite* s = new Sprite;
    s->setImage(img);
    s->setLocation(300, 200);
    s->setVisible(true);
    canvas->putSprite(0, s);
    canvas->invalidate(nullptr);
    canvas->start();
    wtest::pumpFor(50);   // the render thread's first pass: nothing to draw into yet
    canvas->show(true);
    wtest::pumpFor(50);
    std::vector<uint32_t> fb(640 * 480);
    int w = 0, h = 0;
    plat::readWindowPixels(frame->getHwnd(), &w, &h, fb.data(), int(fb.size()));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(fb[210 * 640 + 310] & 0xFFFFFF, 0xFF0000u) << "the sprite, in the first paint";
    canvas->stop();
    canvas->shutdown();
    plat::destroyWindow(canvas->getHwnd());
    plat::destroyWindow(frame->getHwnd());
    wtest::pumpFor(10);
    canvas->release();
    frame->release();
    img->release();
    s->release();
}

TEST_F(Canvas, ProgressAndSoundKey) {
    // The first value is capped at 100, while the second is added up over the calls, 3 and then 6.
    canvas->setProgress(250, 3);
    EXPECT_EQ(canvas->getProgress(), 100);
    EXPECT_EQ(canvas->getProgressSum(), 3);
    canvas->setProgress(250, 3);
    EXPECT_EQ(canvas->getProgressSum(), 6);

    Event* e = new Event(canvas, canvas, Event::KEY_PRESS);
    EXPECT_FALSE(canvas->keyDown(e, 83));   // not running yet
    canvas->start();
    // Codes 83 and 115 are S and s in ASCII. Each accepted press flips the sound, off and then on
    // again; 84 is not taken.
    EXPECT_TRUE(canvas->keyDown(e, 83));
    EXPECT_FALSE(canvas->isSoundOn());
    EXPECT_TRUE(canvas->keyDown(e, 115));
    EXPECT_TRUE(canvas->isSoundOn());
    EXPECT_FALSE(canvas->keyDown(e, 84));
    e->release();
}

// A count larger than the items left in the file: the items past the end
// are empty, not copies of the last word, so a small file cannot make the
// reader fill memory with them.
TEST(CanvasAssetList, ItemsPastTheEndOfTheFileAreEmpty) {
    struct ListCanvas : GameCanvas {
        lang::StringArray& texts() { return textList; }
        lang::IntArray& numbers() { return layout; }
    };
    testutil::ScratchDir scratch("list");
    ASSERT_TRUE(scratch.ok());
    std::string dir = scratch.path;
    std::string word(5000, 'w');
    {
        std::ofstream f(dir + "/list.dat", std::ios::binary);
        f << "1\r\n\"a.png\"\r\n0\r\n2\r\n7\r\n8\r\n90000\r\n\"t1\"\r\n" << word;
    }
    ListCanvas* c = new ListCanvas;
    c->init(dir.c_str(), nullptr, "list.dat", -1);
    c->loadAssetList(dir.c_str());
    ASSERT_EQ(c->numbers().length(), 2);
    EXPECT_EQ(c->numbers()[1], 8);
    ASSERT_EQ(c->texts().length(), 90000);
    EXPECT_STREQ(c->texts().get(0)->text(), "t1");
    EXPECT_EQ(c->texts().get(1)->length(), 5000);
    long long total = 0;
    for (int i = 2; i < c->texts().length(); i++) total += c->texts().get(i)->length();
    EXPECT_EQ(total, 0) << "items past the end of the file";
    c->release();
    std::remove((dir + "/list.dat").c_str());
    rmdir(dir.c_str());
}
