// AnimateSprite: frame sheets, frame animation, glides, fades and the
// end-of-motion event; ButtonSprite's three states.
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite_fixtures.h"

#include "gfx/Component.h"
#include "gfx/Event.h"
#include "gfx/FancyHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lang::Rectangle;

namespace {

// Frame k of a 6-frame sheet (3 columns, 2 rows of 4 x 2 cells) is filled
// with 0xFF0000k0 + k, so a pixel tells which frame it came from.
uint32_t frameColour(int k) { return 0xFF000000u | uint32_t(0x10 * (k + 1)) << 16 | uint32_t(k); }

// Holds the test's own reference to the 12 x 4 picture and gives it back at the end of the scope.
// The tests declare it before the sprite, so the sprite is destroyed first, while the picture
// still has this reference.
struct Sheet {
    Image* img = stripImage(6, 4, 2, 3, frameColour);
    ~Sheet() { img->release(); }
};

// Records every end-of-motion event.
struct Listener : Component {
    // Plain copies taken during the call. The pointers hold no reference, so tests use them just
    // to compare addresses.
    struct Seen {
        int id;
        lang::Object* target;
        lang::Object* source;
        int tick;
    };
    std::vector<Seen> seen;
    // The tests use this field as their loop counter, so an event that arrives inside update() is
    // stamped with the tick of that very call.
    int tick = 0;
    bool action(Event* e) override {
        seen.push_back({e->id, e->target, e->source, tick});
        return true;
    }
};

TEST(AnimateSprite, ClassNamesAndDefaults) {
    AnimateSprite a;
    for (const char* n : {"AnimateSprite", "Sprite", "SpriteBase", "Object"}) EXPECT_TRUE(a.isInstanceOf(n)) << n;
    EXPECT_FALSE(a.isInstanceOf("NumberSprite"));
    EXPECT_TRUE(a.isLooping());
    EXPECT_FALSE(a.isBounce());
    EXPECT_FALSE(a.isMoving());
    EXPECT_EQ(0, a.getFrameStep());
    EXPECT_EQ(0, a.getTargetAlpha());
}

// The constructor divides the picture by the grid: 12 / 3 columns gives a width of 4, and 4 / 2
// rows a height of 2.
TEST(AnimateSprite, SheetGivesTheFrameSize) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    EXPECT_EQ(4, a.getWidth());
    EXPECT_EQ(2, a.getHeight());
    EXPECT_EQ(6, a.getSheetFrames());
    EXPECT_EQ(Rectangle(0, 0, 4, 2), *a.getBounds());
    // setImage alone takes the whole picture as one frame.
    AnimateSprite b;
    b.setImage(sh.img);
    EXPECT_EQ(12, b.getWidth());
    EXPECT_EQ(4, b.getHeight());
}

TEST(AnimateSprite, SetFrameClampsAndMarksOnlyChanges) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    // Takes away the mark left by setting the sheet. Without this the first isDirty() check would
    // pass even if setFrame marked nothing.
    a.update(0, nullptr);
    // Six frames number 0 to 5, so 99 is cut to 5. Asking for 5 later is then no change.
    a.setFrame(99);
    EXPECT_EQ(5, a.getFrame());
    EXPECT_TRUE(a.isDirty());
    a.update(0, nullptr);
    a.setFrame(5);
    EXPECT_FALSE(a.isDirty()) << "same frame: nothing to repaint";
    a.setFrame(-3);
    EXPECT_EQ(0, a.getFrame()) << "a negative frame is taken as the first";
}

// The visits are the positions after successive updates, one for each step of the glide.
struct GlideCase {
    int tx, ty, steps;
    std::vector<std::pair<int, int>> visits;
};

// A step moves by the remaining distance divided by the steps left, with the division cut toward
// zero. For 7 in 2 steps that is 7 / 2 = 3, then 4 / 1 = 4. For -10 in 3 steps it is -3, then -7 /
// 2 = -3, then -4. The last step divides by one, so whatever rounding left over is made up there
// and the target is hit exactly.
TEST(AnimateSprite, GlidesVisitTheFractionsOfTheRemainingDistance) {
    Sheet sh;
    for (const GlideCase& c : {GlideCase{100, 0, 4, {{25, 0}, {50, 0}, {75, 0}, {100, 0}}},
                               GlideCase{7, 0, 2, {{3, 0}, {7, 0}}},
                               GlideCase{-10, 30, 3, {{-3, 10}, {-6, 20}, {-10, 30}}},
                               GlideCase{5, 5, 1, {{5, 5}}}}) {
        AnimateSprite a(sh.img, 3, 2);
        // Clears the first mark, so the areas checked below come from the glide alone.
        a.update(0, nullptr);
        a.glideTo(c.tx, c.ty, c.steps);
        EXPECT_TRUE(a.isMoving());
        for (size_t i = 0; i < c.visits.size(); i++) {
            Rectangle area;
            // Read before the update, because the old place must be repainted as well as the new
            // one.
            int beforeX = a.getX(), beforeY = a.getY();
            EXPECT_TRUE(a.update(int(i), &area));
            EXPECT_EQ(c.visits[i].first, a.getX()) << "glide to " << c.tx << " step " << i;
            EXPECT_EQ(c.visits[i].second, a.getY()) << "glide to " << c.tx << " step " << i;
            // The handed-over area covers where the sprite was and where it is.
            Rectangle both(beforeX, beforeY, 4, 2);
            both.add(Rectangle(a.getX(), a.getY(), 4, 2));
            EXPECT_EQ(both, area);
            // The motion is over as soon as the last step is made, within the same update and not
            // one call later.
            EXPECT_EQ(i + 1 < c.visits.size(), a.isMoving()) << "step " << i;
        }
        Rectangle area;
        EXPECT_FALSE(a.update(9, &area)) << "at rest after the glide";
        EXPECT_EQ(c.tx, a.getX());
    }
}

// A glide of four steps runs in ticks 0 to 3, so the event is due in tick 3. Six updates are made
// so that a late or a second event would also be seen.
TEST(AnimateSprite, EndOfMotionComesWithTheLastStep) {
    Sheet sh;
    Listener l;
    lang::Object* tag = new lang::Object();
    AnimateSprite a(sh.img, 3, 2);
    a.setListener(&l);
    a.setTag(tag);
    // One reference belongs to the test and one to the sprite.
    EXPECT_EQ(2, tag->referenceCount());
    a.glideTo(100, 0, 4);
    for (l.tick = 0; l.tick < 6; l.tick++) a.update(l.tick, nullptr);
    ASSERT_EQ(1u, l.seen.size());
    EXPECT_EQ(ANIMATION_END, l.seen[0].id);
    EXPECT_EQ(tag, l.seen[0].target);
    EXPECT_EQ(&a, l.seen[0].source);
    EXPECT_EQ(3, l.seen[0].tick) << "the fourth update";
    // The sprite lives on the stack with its single initial reference. A count left higher here
    // would mean that the event still held on to it.
    EXPECT_EQ(1, a.referenceCount()) << "the event let go of its source";
    EXPECT_EQ(2, tag->referenceCount());
    // Makes the sprite drop its reference, so the release below gives up the last one.
    a.setTag(nullptr);
    EXPECT_EQ(1, tag->referenceCount());
    tag->release();
}

// After one step the sprite is at 25 with three steps to go. setLocation must cancel those,
// otherwise the later updates would pull the sprite from 10 on toward 100.
TEST(AnimateSprite, SetLocationEndsAGlide) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    a.glideTo(100, 0, 4);
    a.update(0, nullptr);
    EXPECT_EQ(25, a.getX());
    a.setLocation(10, 10);
    for (int t = 1; t < 5; t++) a.update(t, nullptr);
    EXPECT_EQ(10, a.getX());
    EXPECT_EQ(10, a.getY());
    EXPECT_FALSE(a.isMoving());
    EXPECT_FALSE(a.isDirty());
}

// A move at rest is reported by one update and then forgotten. The x of 5 after the second update
// shows that the sprite is not drawn back to where it rested before.
TEST(AnimateSprite, TranslateAtRestDoesNotRepaintForEver) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    a.update(0, nullptr);
    a.translate(5, 0);
    EXPECT_TRUE(a.update(1, nullptr));
    EXPECT_FALSE(a.update(2, nullptr));
    EXPECT_EQ(5, a.getX());
}

// The fade divides the remaining alpha by the steps left, as a glide does with distance: 128 / 4 =
// 32 per update gives 96, 64, 32 and 0. The fifth update finds nothing left to do.
TEST(AnimateSprite, FadeStepsTheAlphaScale) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    a.setBlend(128, 128, 128, 128);
    // setBlend moves the target along with the current alpha, so a sprite with a fixed blend does
    // not start to fade by itself.
    EXPECT_EQ(128, a.getTargetAlpha());
    a.fadeTo(0, 4);
    std::vector<int> seen;
    for (int t = 0; t < 5; t++) {
        a.update(t, nullptr);
        seen.push_back(a.getAlpha());
    }
    EXPECT_EQ((std::vector<int>{96, 64, 32, 0, 0}), seen);
    EXPECT_FALSE(a.isMoving());
    // steps 0 becomes one step; -1 keeps the running count.
    a.fadeTo(128, 0);
    EXPECT_EQ(1, a.getStepsLeft());
    // Glide and fade share one step count. The glide sets it to 5 and the fade joins with -1, so
    // both end in the same update.
    a.glideTo(50, 0, 5);
    a.fadeTo(0, -1);
    EXPECT_EQ(5, a.getStepsLeft());
}

// A shadow without a blend must leave the alpha at 128 while a motion is running. The glide uses
// up ticks 0 and 1, and the third update has nothing to report.
TEST(AnimateSprite, AShadowAloneKeepsTheSpriteOpaqueThroughAGlide) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    a.setShadow(2, 2, true);
    a.glideTo(8, 0, 2);
    a.update(0, nullptr);
    a.update(1, nullptr);
    EXPECT_EQ(128, a.getAlpha());
    EXPECT_FALSE(a.update(2, nullptr)) << "settled";
}

// Frame animation: each case sets up the animation on a 6-frame sheet and
// lists the frame after each of the ticks 0, 1, 2, ...
struct FrameCase {
    const char* what;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*setup)(AnimateSprite*);
    // Its length also sets how many updates the test makes.
    std::vector<int> frames;
    int endStep;  // frameStep expected at the end
};

class FrameAnimation : public ::testing::TestWithParam<FrameCase> {};

// The frame is read after the update, so the first entry is already the result of tick 0. That is
// why a loop starting on frame 0 lists 1 first.
TEST_P(FrameAnimation, FramesPerTick) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    GetParam().setup(&a);
    std::vector<int> seen;
    for (size_t t = 0; t < GetParam().frames.size(); t++) {
        a.update(int(t), nullptr);
        seen.push_back(a.getFrame());
    }
    EXPECT_EQ(GetParam().frames, seen);
    EXPECT_EQ(GetParam().endStep, a.getFrameStep());
}

// Stepping past an end starts over at the other: by two, 4 + 2 passes 5 and gives 0. A bounce
// spends one tick on turning, hence 5, 5, 4. Delay and extra add up, so 1 + 1 changes the frame on
// ticks 0, 2 and 4. With two loops left, the first wrap goes back to 0 and the second end is
// final. An animation that has stopped leaves a frame step of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameAnimation,
    ::testing::Values(
        FrameCase{"loop", [](AnimateSprite* a) { a->setFrameStep(1); },
                  {1, 2, 3, 4, 5, 0, 1, 2}, 1},
        FrameCase{"loop by two", [](AnimateSprite* a) { a->setFrameStep(2); },
                  {2, 4, 0, 2, 4, 0}, 2},
        FrameCase{"backwards", [](AnimateSprite* a) { a->setFrameStep(-1); },
                  {5, 4, 3, 2, 1, 0, 5}, -1},
        FrameCase{"once", [](AnimateSprite* a) { a->setFrameStep(1); a->setLooping(false); },
                  {1, 2, 3, 4, 5, 5, 5}, 0},
        FrameCase{"backwards once", [](AnimateSprite* a) { a->setFrame(2); a->setFrameStep(-1); a->setLooping(false); },
                  {1, 0, 0, 0}, 0},
        FrameCase{"bounce", [](AnimateSprite* a) { a->setFrameStep(1); a->setBounce(true); },
                  {1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0, 0, 1}, 1},
        FrameCase{"every third tick", [](AnimateSprite* a) { a->setFrameStep(1); a->setFrameDelay(3); },
                  {1, 1, 1, 2, 2, 2, 3}, 1},
        FrameCase{"delay plus extra", [](AnimateSprite* a) { a->setFrameStep(1); a->setFrameDelay(1); a->setDelayExtra(1); },
                  {1, 1, 2, 2, 3}, 1},
        FrameCase{"pause before the wrap",
                  [](AnimateSprite* a) { a->setFrame(3); a->setFrameStep(1); a->setLoopPause(4); },
                  // ticks 0..: 4, 5, then held on 5 until tick 4, then 0
                  {4, 5, 5, 5, 0, 1}, 1},
        FrameCase{"last of two loops",
                  [](AnimateSprite* a) { a->setFrame(4); a->setFrameStep(1); a->setLoopsLeft(2); },
                  {5, 0, 1, 2, 3, 4, 5, 5, 5}, 0}),
    [](const ::testing::TestParamInfo<FrameCase>& i) {
        std::string n;
        // Test names may not contain spaces, so "loop by two" becomes "loop_by_two". The cast is
        // needed because isalnum is undefined for negative char values.
        for (const char* c = i.param.what; *c; c++) n += isalnum((unsigned char)*c) ? *c : '_';
        return n;
    });

// The pause is not counted from the arrival on the last frame: in these cases the wrap falls on a
// tick divisible by the pause. With a pause of 2, frame 5 reached at tick 0 waits until 2, but
// reached at tick 7 it wraps at 8, the very next update.
TEST(AnimateSprite, LoopPauseWithNoLoopsLeftTellsTheListenerAtEachWrap) {
    Sheet sh;
    Listener l;
    AnimateSprite a(sh.img, 3, 2);
    a.setListener(&l);
    a.setFrame(4);
    a.setFrameStep(1);
    a.setLoopPause(2);
    for (l.tick = 0; l.tick < 12; l.tick++) a.update(l.tick, nullptr);
    // 5 at tick 0; wrap held to tick 2; 0 at 2, ... 5 at 7; wrap at tick 8.
    ASSERT_EQ(2u, l.seen.size());
    EXPECT_EQ(2, l.seen[0].tick);
    EXPECT_EQ(8, l.seen[1].tick);
    // No tag was set, so the event has no target.
    EXPECT_EQ(nullptr, l.seen[0].target);
}

// The one-step fade is done at tick 0, but no event is sent while frames are still running. Frame
// 4 comes at tick 0, 5 at tick 1, and the attempt to go past 5 at tick 2 ends the whole motion
// with a single event.
TEST(AnimateSprite, AFrameAnimationThatEndsKeepsTheMotionGoing) {
    Sheet sh;
    Listener l;
    AnimateSprite a(sh.img, 3, 2);
    a.setListener(&l);
    a.setFrame(3);
    a.setFrameStep(1);
    a.setLooping(false);
    a.fadeTo(0, 1);  // a motion, over at once, but the frames still run
    for (l.tick = 0; l.tick < 5; l.tick++) a.update(l.tick, nullptr);
    ASSERT_EQ(1u, l.seen.size());
    EXPECT_EQ(2, l.seen[0].tick) << "frames 4, 5, then the stop on 5 ends it";
}

TEST(AnimateSprite, PaintShowsOnlyTheCurrentFrame) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    // A 4 x 2 frame at (1, 1) leaves a border one pixel wide in the 6 x 4 target, so parts of
    // neighbouring frames spilling over any edge would be seen.
    a.setLocation(1, 1);
    Image* target = new Image(6, 4);
    // Frame 0 is the top left cell, 4 the middle and 5 the right one of the second row, so both
    // column and row offsets are tried.
    for (int f : {0, 4, 5}) {
        uint32_t* p = target->getPixels();
        for (int i = 0; i < 24; i++) p[i] = 0;
        a.setFrame(f);
        paintInto(&a, target);
        for (int yy = 0; yy < 4; yy++)
            for (int xx = 0; xx < 6; xx++) {
                bool in = xx >= 1 && xx < 5 && yy >= 1 && yy < 3;
                EXPECT_EQ(in ? frameColour(f) : 0u, pixelAt(target, xx, yy)) << "frame " << f << " at " << xx << "," << yy;
            }
    }
    // A clip area cuts the frame further.
    Rectangle clip(0, 0, 3, 2);
    a.setClipArea(&clip);
    uint32_t* p = target->getPixels();
    for (int i = 0; i < 24; i++) p[i] = 0;
    paintInto(&a, target);
    auto legend = [&](uint32_t v) { return v == frameColour(5) ? 'F' : v == 0 ? '.' : '?'; };
    EXPECT_EQ("......", rowOf(target, 0, legend));
    EXPECT_EQ(".FF...", rowOf(target, 1, legend));
    EXPECT_EQ("......", rowOf(target, 2, legend));
    target->release();
}

TEST(AnimateSprite, PaintWithAnEffectBlendsTheFrame) {
    Sheet sh;
    AnimateSprite a(sh.img, 3, 2);
    a.setFrame(1);
    a.setBlend(64, 128, 128, 128);
    Image* target = solidImage(4, 2, 0xFF000000u);
    paintInto(&a, target);
    // frame 1: red 0x20 (level 4), green 0, blue 1 (level 0) at level 15.
    uint32_t red5 = uint32_t(blendTable[15][0][0x20 >> 3]) << 3;
    EXPECT_EQ(0xFF000000u | red5 << 16, pixelAt(target, 2, 1));
    target->release();
}

TEST(AnimateSprite, HitTestLooksAtTheCurrentFrame) {
    Image* img = new Image(4, 2);  // 2 x 2 frames of 2 x 1: frame k pixel (0, 0) solid only for k = 2
    uint32_t* p = img->getPixels();
    // Pixels run row by row across the whole picture, so frame 0 is p[0] and p[1], with the right
    // one solid. Frame 2 starts the second row at p[4], with the left one solid, and frame 3 has
    // no solid pixel.
    p[0] = 0; p[1] = 0xFF000000u; p[2] = 0; p[3] = 0;
    p[4] = 0xFF000000u; p[5] = 0; p[6] = 0; p[7] = 0;
    AnimateSprite a(img, 2, 2);
    a.setLocation(10, 10);
    EXPECT_FALSE(a.hitTest(10, 10));
    // The point is in target coordinates: (11, 10) less the location (10, 10) is pixel (1, 0) of
    // the frame.
    EXPECT_TRUE(a.hitTest(11, 10));
    a.setFrame(2);
    EXPECT_TRUE(a.hitTest(10, 10));
    EXPECT_FALSE(a.hitTest(11, 10));
    a.setFrame(3);
    EXPECT_FALSE(a.hitTest(10, 10));
    EXPECT_FALSE(a.hitTest(10, 12)) << "outside the sheet";
    img->release();
}

TEST(AnimateSprite, CloneCopiesTheAnimation) {
    Sheet sh;
    Listener l;
    lang::Object* tag = new lang::Object();
    AnimateSprite a(sh.img, 3, 2);
    a.setLocation(40, 50);
    a.setFrame(4);
    a.setFrameStep(-1);
    a.setFrameDelay(2);
    a.setDelayExtra(1);
    a.setLooping(false);
    a.setBounce(true);
    a.setLoopPause(3);
    a.setLoopsLeft(2);
    a.setListener(&l);
    a.setTag(tag);
    // The glide is started last because setLocation would end it.
    a.glideTo(7, 8, 3);
    Sprite* c = a.clone();
    ASSERT_TRUE(c->isInstanceOf("AnimateSprite"));
    AnimateSprite* b = static_cast<AnimateSprite*>(c);
    // The position is not taken over but the glide is, so the clone heads for (7, 8) from (0, 0)
    // instead of from (40, 50).
    EXPECT_EQ(0, b->getX());
    EXPECT_EQ(4, b->getWidth());
    EXPECT_EQ(6, b->getSheetFrames());
    EXPECT_EQ(3, b->getColumns());
    EXPECT_EQ(4, b->getFrame());
    EXPECT_EQ(-1, b->getFrameStep());
    EXPECT_EQ(2, b->getFrameDelay());
    EXPECT_EQ(1, b->getDelayExtra());
    EXPECT_FALSE(b->isLooping());
    EXPECT_TRUE(b->isMoving());
    EXPECT_EQ(7, b->getTargetX());
    EXPECT_EQ(8, b->getTargetY());
    EXPECT_EQ(3, b->getStepsLeft());
    EXPECT_EQ(&l, b->getListener());
    EXPECT_EQ(tag, b->getTag());
    // One reference each for the test, the original and the clone. Releasing the clone must bring
    // it back to 2.
    EXPECT_EQ(3, tag->referenceCount());
    // Not copied.
    EXPECT_FALSE(b->isBounce());
    EXPECT_EQ(0, b->getLoopPause());
    EXPECT_EQ(0, b->getLoopsLeft());
    c->release();
    EXPECT_EQ(2, tag->referenceCount());
    a.setTag(nullptr);
    tag->release();
}

TEST(ButtonSprite, ThreeStates) {
    Sheet sh;
    // The last two arguments are the frames for states 1 and 2. State 0 has no frame of its own
    // and hides the sprite.
    ButtonSprite b(sh.img, 3, 2, 2, 3);
    for (const char* n : {"ButtonSprite", "AnimateSprite", "Sprite", "SpriteBase", "Object"})
        EXPECT_TRUE(b.isInstanceOf(n)) << n;
    EXPECT_FALSE(b.isVisible());
    EXPECT_FALSE(b.isShown());
    EXPECT_EQ(0, b.getState());
    Image* target = new Image(4, 2);
    paintInto(&b, target);
    EXPECT_EQ(0u, pixelAt(target, 0, 0)) << "hidden until a state shows it";

    struct Step {
        int state;
        bool visible;
        int frame;
    };
    // Hiding leaves the frame alone, so state 0 after state 1 still reports 2. State 2 is entered
    // both from state 1 and from hidden.
    for (const Step& s : {Step{1, true, 2}, Step{2, true, 3}, Step{1, true, 2}, Step{0, false, 2}, Step{2, true, 3}}) {
        b.setState(s.state);
        b.update(0, nullptr);
        EXPECT_EQ(s.state, b.getState());
        EXPECT_EQ(s.visible, b.isVisible()) << "state " << s.state;
        EXPECT_EQ(s.frame, b.getFrame()) << "state " << s.state;
        uint32_t* p = target->getPixels();
        for (int i = 0; i < 8; i++) p[i] = 0;
        paintInto(&b, target);
        EXPECT_EQ(s.visible ? frameColour(s.frame) : 0u, pixelAt(target, 1, 1)) << "state " << s.state;
    }
    b.setState(7);
    EXPECT_EQ(2, b.getState()) << "unknown states are ignored";
    // The clone is a plain AnimateSprite, so it must not be cast to ButtonSprite or given states.
    Sprite* c = b.clone();
    EXPECT_TRUE(c->isInstanceOf("AnimateSprite"));
    EXPECT_FALSE(c->isInstanceOf("ButtonSprite"));
    c->release();
    target->release();
}

TEST(ButtonSprite, ShowingMarksTheNewFrame) {
    Sheet sh;
    ButtonSprite b(sh.img, 3, 2, 0, 1);
    b.update(0, nullptr);  // the sheet was set while the sprite was still visible
    // Moving a hidden sprite marks nothing. The area handed over once it is shown must therefore
    // use the location at that time.
    b.setLocation(10, 20);
    EXPECT_FALSE(b.isDirty()) << "hidden";
    b.setState(1);
    Rectangle r;
    EXPECT_TRUE(b.update(0, &r));
    EXPECT_EQ(Rectangle(10, 20, 4, 2), r);
    b.setState(0);
    Rectangle r2;
    EXPECT_TRUE(b.update(1, &r2));
    EXPECT_EQ(Rectangle(10, 20, 4, 2), r2) << "hiding repaints the place it left";
}

}  // namespace
