// The 640x480 frame shown in views of other sizes (SDL dummy video): mouse
// positions in the view land where they point in the picture. The board
// has the game's geometry: 13 columns of 26-pixel cells from x 24, rows
// counted up from y 436.
#include "gfx/Component.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "platform/sdl_input_util.h"
#include "platform/window_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using lang::Rectangle;
using wtest::pushButton;
using wtest::pushMotion;

namespace {

constexpr int BOARD_X = 24, BOARD_Y = 20, BOARD_W = 338, BOARD_H = 442, CELL = 26, ROW0_Y = 436;

struct Hit {
    int id, x, y;
    std::string who;
};

class Recorder : public Component {
public:
    Recorder(std::string n, std::vector<Hit>* h) : name(std::move(n)), hits(h) {}
    bool mouseDown(Event* e, int x, int y) override { return note(e, x, y); }
    bool mouseUp(Event* e, int x, int y) override { return note(e, x, y); }
    bool mouseDrag(Event* e, int x, int y) override { return note(e, x, y); }

private:
    bool note(Event* e, int x, int y) {
        hits->push_back({e->id, x, y, name});
        return true;
    }
    std::string name;
    std::vector<Hit>* hits;
};

class RecFrame : public Frame {
public:
    explicit RecFrame(std::vector<Hit>* h) : hits(h) {}
    bool mouseDown(Event* e, int x, int y) override {
        hits->push_back({e->id, x, y, "frame"});
        return true;
    }
    std::vector<Hit>* hits;
};

size_t count(const std::vector<Hit>& h, int id) {
    size_t n = 0;
    for (const Hit& x : h) n += x.id == id;
    return n;
}

class WindowView : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new RecFrame(&hits);
        Rectangle r(0, 0, 640, 480);
        ASSERT_TRUE(frame->create(nullptr, &r));
        board = new Recorder("board", &hits);
        Rectangle br(BOARD_X, BOARD_Y, BOARD_W, BOARD_H);
        ASSERT_TRUE(board->create(frame, &br));
        frame->show(true);
        board->show(true);
        wtest::pumpFor(30);
    }
    void TearDown() override {
        if (frame->getHwnd()) plat::destroyWindow(frame->getHwnd());
        wtest::pumpFor(5);
        board->release();
        frame->release();
    }
    plat::Hwnd top() { return frame->getHwnd(); }
    void view(int w, int h) {
        ASSERT_TRUE(plat::setViewSize(top(), w, h));
        wtest::pumpFor(30);
    }
    // Where a client point shows in a view of that size, worked out from
    // the picture's scale and bars (not through the layer's own mapping).
    static std::pair<int, int> inView(int vw, int vh, double cx, double cy) {
        double s = std::min(vw / 640.0, vh / 480.0);
        double ox = (vw - 640 * s) / 2, oy = (vh - 480 * s) / 2;
        return {int(std::floor(ox + cx * s)), int(std::floor(oy + cy * s))};
    }
    void click(int x, int y) {
        pushButton(top(), true, x, y);
        pushButton(top(), false, x, y);
        wtest::pumpUntil([&] { return count(hits, Event::MOUSE_UP) >= 1; }, 500);
        wtest::pumpFor(10);
    }

    std::vector<Hit> hits;
    RecFrame* frame = nullptr;
    Recorder* board = nullptr;
};

TEST_F(WindowView, ACellsCentreLandsOnThatCellAtEveryScale) {
    const std::pair<int, int> views[] = {{640, 480}, {1280, 960}, {1920, 1440}, {1600, 900}, {1000, 1000}};
    const std::pair<int, int> cells[] = {{0, 0}, {12, 0}, {0, 16}, {12, 16}, {6, 8}, {3, 11}};
    for (auto v : views) {
        view(v.first, v.second);
        for (auto cell : cells) {
            hits.clear();
            double cx = BOARD_X + cell.first * CELL + CELL / 2.0;
            double cy = ROW0_Y - cell.second * CELL + CELL / 2.0;
            auto p = inView(v.first, v.second, cx, cy);
            click(p.first, p.second);
            ASSERT_EQ(count(hits, Event::MOUSE_DOWN), 1u) << v.first << "x" << v.second;
            const Hit& down = hits[0];
            EXPECT_EQ(down.who, "board");
            // Board coordinates: the cell is found the way the game finds it.
            int col = down.x / CELL, row = (ROW0_Y - BOARD_Y + CELL - 1 - down.y) / CELL;
            EXPECT_EQ(col, cell.first) << v.first << "x" << v.second << " x " << down.x;
            EXPECT_EQ(row, cell.second) << v.first << "x" << v.second << " y " << down.y;
            EXPECT_NEAR(down.x, cx - BOARD_X, 1.0);
            EXPECT_NEAR(down.y, cy - BOARD_Y, 1.0);
        }
    }
}

TEST_F(WindowView, AClickOnABarReachesNoComponent) {
    struct Case {
        int vw, vh, x, y;
    };
    const Case cases[] = {
        {1600, 900, 100, 450},    // left bar
        {1600, 900, 199, 10},
        {1600, 900, 1400, 450},   // right bar
        {1600, 900, 1599, 899},
        {1000, 1000, 500, 60},    // top bar
        {1000, 1000, 500, 124},
        {1000, 1000, 10, 990},    // bottom bar
    };
    for (const Case& c : cases) {
        view(c.vw, c.vh);
        hits.clear();
        pushButton(top(), true, c.x, c.y);
        pushButton(top(), false, c.x, c.y);
        wtest::pumpFor(30);
        EXPECT_TRUE(hits.empty()) << c.vw << "x" << c.vh << " at " << c.x << "," << c.y << ": "
                                  << (hits.empty() ? "" : hits[0].who);
        EXPECT_EQ(plat::getCapture(), nullptr);
    }
    // Just inside the picture the frame itself is hit.
    view(1600, 900);
    hits.clear();
    click(201, 10);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].who, "frame");
    EXPECT_EQ(hits[0].x, 0);
}

// At scale 2 a drag keeps reporting signed positions past every edge.
TEST_F(WindowView, DragsPastEachEdgeAtScaleTwoKeepSignedCoordinates) {
    view(1280, 960);
    auto start = inView(1280, 960, BOARD_X + 100, BOARD_Y + 100);
    pushButton(top(), true, start.first, start.second);
    ASSERT_TRUE(wtest::pumpUntil([&] { return count(hits, Event::MOUSE_DOWN) == 1; }));
    struct Case {
        int x, y;      // view
        int bx, by;    // board coordinates expected
    };
    const Case cases[] = {
        {-40, 400, -20 - BOARD_X, 200 - BOARD_Y},       // past the left edge
        {1280 + 40, 400, 660 - BOARD_X, 200 - BOARD_Y},  // past the right edge
        {400, -40, 200 - BOARD_X, -20 - BOARD_Y},        // above the top
        {400, 960 + 40, 200 - BOARD_X, 500 - BOARD_Y},   // below the bottom
        {-2, -2, -1 - BOARD_X, -1 - BOARD_Y},            // just past the corner
    };
    size_t n = 0;
    for (const Case& c : cases) {
        pushMotion(top(), c.x, c.y, SDL_BUTTON_LMASK);
        ++n;
        ASSERT_TRUE(wtest::pumpUntil([&] { return count(hits, Event::MOUSE_DRAG) == n; }));
        const Hit& d = hits.back();
        EXPECT_EQ(d.who, "board");
        EXPECT_EQ(d.x, c.bx) << c.x << "," << c.y;
        EXPECT_EQ(d.y, c.by) << c.x << "," << c.y;
    }
    pushButton(top(), false, 1280 + 100, -100);
    ASSERT_TRUE(wtest::pumpUntil([&] { return count(hits, Event::MOUSE_UP) == 1; }));
    EXPECT_EQ(hits.back().x, 690 - BOARD_X);
    EXPECT_EQ(hits.back().y, -50 - BOARD_Y);
}

}  // namespace
