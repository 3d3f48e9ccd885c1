// The render thread updates and paints sprites while another thread moves
// them: no lost repaint and, under the thread sanitizer, no data race.
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/FancyContainer.h"
#include "sprite/NumberSprite.h"
#include "sprite_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using lang::Rectangle;

namespace {

// Does a contain b?
bool covers(const Rectangle& a, const Rectangle& b) {
    // Far edges are compared as position plus size, so a rectangle covers itself.
    return b.x >= a.x && b.y >= a.y && b.x + b.width <= a.x + a.width && b.y + b.height <= a.y + a.height;
}

// The render thread collects areas in reported while the mover notes in marked each place it
// leaves or enters. Each union belongs to one thread until the joins, so neither needs a lock. At
// the end reported must cover marked.
TEST(SpriteThreads, RenderAndMoverTogether) {
    Image* block = solidImage(8, 8, 0xFFFF0000u);
    Image* sheet = stripImage(6, 8, 8, 3, [](int k) { return 0xFF000000u | uint32_t(k + 1); });
    Image* digits = stripImage(15, 4, 6, 15, [](int k) { return 0xFF000000u | uint32_t(k << 8); });
    Image* back = new Image(160, 120);

    Sprite* plain = new Sprite();
    plain->setImage(block);
    AnimateSprite* anim = new AnimateSprite(sheet, 3, 2);
    anim->setFrameStep(1);
    NumberSprite* number = new NumberSprite();
    number->setImage(digits);
    number->setAlign(1);
    ButtonSprite* button = new ButtonSprite(sheet, 3, 2, 0, 1);
    FancyContainer* panel = new FancyContainer(60, 60);
    panel->setLocation(80, 40);
    panel->setBackground(lang::Color(0xFF202020u));
    Sprite* child = new Sprite();
    child->setImage(block);
    AnimateSprite* glider = new AnimateSprite(sheet, 3, 2);
    panel->add(child);
    panel->add(glider);
    // The child and the glider are missing here on purpose: the panel they were added to takes
    // them along.
    std::vector<Sprite*> top = {plain, anim, number, button, panel};

    std::atomic<bool> stop(false);
    std::atomic<int> frames(0);
    Rectangle reported;  // union of every area the render side collected

    std::thread render([&] {
        int tick = 0;
        while (!stop) {
            Rectangle frameArea;
            for (Sprite* s : top) {
                Rectangle area;
                // Merged only when update returned true, that is, when it handed something over.
                if (s->update(tick, &area)) Sprite::mergeArea(frameArea, area);
            }
            Sprite::mergeArea(reported, frameArea);
            Graphics* g = back->getGraphics();
            Graphics* d = g->create();
            for (Sprite* s : top) {
                // The value is not used; the call makes the render thread read the bounds while
                // the mover changes them.
                Rectangle b = s->boundsSnapshot();
                (void)b;
                s->paint(d);
            }
            d->dispose();
            d->release();
            g->dispose();
            g->release();
            tick++;
            frames++;
        }
    });

    // Everything the mover makes dirty, as a union.
    Rectangle marked;
    auto mark = [&](Sprite* s) { Sprite::mergeArea(marked, s->boundsSnapshot()); };
    auto markChild = [&](Sprite* s) {
        Rectangle r = s->boundsSnapshot();
        // A child's bounds are relative to the panel at (80, 40): a child at (5, 6) lies at (85,
        // 46) on the canvas.
        r.x += 80;
        r.y += 40;
        Sprite::mergeArea(marked, r);
    };
    std::thread mover([&] {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        int i = 0;
        // Runs for at least 300 ms and also until 20 frames are done, so the threads overlap on a
        // slow machine too.
        while (std::chrono::steady_clock::now() < until || frames < 20) {
            // Marked before and after the move, because the old place needs a repaint as much as
            // the new one.
            mark(plain);
            plain->setLocation(i % 70, (i * 3) % 50);
            mark(plain);
            anim->translate(1, 0);
            if (i % 50 == 0) anim->setLocation(0, 60);
            mark(anim);
            number->setLocation(40, 100);
            number->setValue(i * 37);
            mark(number);
            button->setState(i % 3);
            markChild(child);
            child->setLocation(i % 40, i % 30);
            markChild(child);
            if (i % 20 == 0) glider->glideTo((i / 20) % 40, 10, 5);
            // Hides at i = 0, 14, 28 and shows at 7, 21, 35.
            if (i % 7 == 0) panel->setVisible(i % 14 != 0);
            i++;
            std::this_thread::yield();
        }
        // The panel may have been left hidden; shown again, it is painted with its children at
        // their last places.
        panel->setVisible(true);
        markChild(child);
        mark(plain);
        mark(number);
    });
    mover.join();
    // Set only after the mover has finished, since the mover itself waits for frames.
    stop = true;
    render.join();

    // One more frame collects what was marked after the render's last one.
    for (Sprite* s : top) {
        Rectangle area;
        if (s->update(1 << 20, &area)) Sprite::mergeArea(reported, area);
    }
    EXPECT_GT(frames.load(), 0);
    // Covering is enough: reported also holds first paints and animation areas that the mover
    // never noted.
    EXPECT_TRUE(covers(reported, marked)) << "reported " << reported << " marked " << marked;
    for (Sprite* s : top) EXPECT_FALSE(s->isDirty());

    for (Sprite* s : top) s->release();
    child->release();
    glider->release();
    for (Image* img : {block, sheet, digits, back}) img->release();
}

}  // namespace
