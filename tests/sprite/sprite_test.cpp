// Sprite: dirty areas, the visible/shown pair, bounds with a clip area, hit
// tests, clones and painting into an image.
#include "sprite/Sprite.h"
#include "sprite_fixtures.h"

#include "gfx/FancyHelper.h"
#include "lang/Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using lang::Rectangle;

namespace {

// Drives Sprite through its public calls and checks the rectangle update merges into the caller's
// area, the bounds and reference counts it keeps, and the pixels it paints into small images. Many
// cases start from a 10 x 10 red sprite whose first update is already used up, so only the change
// under test is pending. A change adds to a dirty area. The next update hands that area over once
// and also makes the visible flag take effect as the shown flag, which painting obeys. Images are
// reference counted, so a test releases its own handle after giving the image to a sprite.
constexpr uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu, CLEAR = 0;

// A 10 x 10 sprite at (0, 0) with a fresh image; nothing dirty yet.
struct TenByTen {
    // This reference belongs to the fixture; setImage takes a second one for the sprite.
    Image* img = solidImage(10, 10, RED);
    Sprite* s = new Sprite();
    TenByTen() {
        s->setImage(img);
        Rectangle scratch;
        // Takes away what setImage left pending and drops it, so a later handover holds the test's
        // own change and nothing else.
        s->update(0, &scratch);
    }
    ~TenByTen() {
        // The sprite gives back its reference to the image first, then the fixture gives back its
        // own.
        s->release();
        img->release();
    }
};

// What one update hands over into an empty area.
struct Handover {
    bool returned;
    Rectangle area;
};
// Each call uses up what is pending, so a second call without a change in between reports nothing.
Handover handOver(Sprite* s) {
    // The area starts as 0 x 0, so update puts the sprite's own rectangle there without stretching
    // it.
    Handover h{false, Rectangle()};
    h.returned = s->update(0, &h.area);
    return h;
}

// Class membership is asked by string: both spellings of the class's own name and the names of its
// bases match, a derived class's name does not.
TEST(Sprite, ClassNames) {
    Sprite s;
    for (const char* n : {"Sprite", "sprite", "SpriteBase", "Object"}) EXPECT_TRUE(s.isInstanceOf(n)) << n;
    EXPECT_FALSE(s.isInstanceOf("AnimateSprite"));
}

// Visible and shown both start true, yet with no image the size is 0 x 0, so there is nothing to
// hand over.
TEST(Sprite, InitialState) {
    Sprite s;
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(s.isShown());
    EXPECT_FALSE(s.isDirty());
    EXPECT_EQ(nullptr, s.getImage());
    EXPECT_EQ(Rectangle(0, 0, 0, 0), *s.getBounds());
    Rectangle area;
    EXPECT_FALSE(s.update(0, &area));
}

// Each case: a change on a visible 10 x 10 sprite at (0, 0), the area the
// next update must hand over (width 0: update returns false).
struct DirtyCase {
    // Also becomes the test's name, so two cases must still differ after spaces turn into
    // underscores.
    const char* what;
    // A plain function pointer: the lambdas in the table cannot capture, so they make their
    // rectangles and images inside.
    void (*change)(Sprite*);
    // The union of the places before and after. Moving from x 0 to x 100 at width 10 gives x 0 to
    // 110, hence (0, 0, 110, 10).
    Rectangle expected;
};

class SpriteDirty : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(SpriteDirty, NextUpdateHandsOverExactlyTheChangedArea) {
    TenByTen f;
    GetParam().change(f.s);
    Handover h = handOver(f.s);
    const Rectangle& e = GetParam().expected;
    // One field serves both checks: a width above 0 means update must return true.
    EXPECT_EQ(e.width > 0, h.returned);
    if (e.width > 0) {
        EXPECT_EQ(e, h.area);
    }
    // Handed over once only.
    EXPECT_FALSE(handOver(f.s).returned);
    EXPECT_FALSE(f.s->isDirty());
}

// Worked cases: translate by (-5, 5) joins (0, 0, 10, 10) with (-5, 5, 10, 10) to (-5, 0, 15, 15).
// Two moves keep the middle stop, so (0, 0), (50, 0) and (50, 50) give 60 x 60. A 20 x 5 image
// after a 10 x 10 one gives 20 x 10, the larger of each side.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteDirty,
    ::testing::Values(
        DirtyCase{"move right", [](Sprite* s) { s->setLocation(100, 0); }, Rectangle(0, 0, 110, 10)},
        DirtyCase{"move diagonal", [](Sprite* s) { s->setLocation(20, 30); }, Rectangle(0, 0, 30, 40)},
        DirtyCase{"translate", [](Sprite* s) { s->translate(-5, 5); }, Rectangle(-5, 0, 15, 15)},
        DirtyCase{"two moves", [](Sprite* s) { s->setLocation(50, 0); s->setLocation(50, 50); },
                  Rectangle(0, 0, 60, 60)},
        DirtyCase{"hide", [](Sprite* s) { s->setVisible(false); }, Rectangle(0, 0, 10, 10)},
        DirtyCase{"show again", [](Sprite* s) { s->setVisible(true); }, Rectangle()},
        DirtyCase{"hide then move", [](Sprite* s) { s->setVisible(false); s->setLocation(100, 100); },
                  Rectangle(0, 0, 10, 10)},
        DirtyCase{"move while hidden, then show",
                  [](Sprite* s) {
                      s->setVisible(false);
                      Rectangle r;
                      // Uses up the area left by hiding. Without this the old place (0, 0, 10, 10)
                      // would still be pending and join the expected rectangle.
                      s->update(0, &r);
                      s->setLocation(40, 40);
                      // The move marked nothing while hidden; showing marks the new place alone.
                      s->setVisible(true);
                  },
                  Rectangle(40, 40, 10, 10)},
        DirtyCase{"clip area", [](Sprite* s) { Rectangle c(0, 0, 5, 5); s->setClipArea(&c); },
                  Rectangle(0, 0, 10, 10)},
        DirtyCase{"exclude area marks nothing", [](Sprite* s) { Rectangle c(0, 0, 5, 5); s->setExcludeArea(&c); },
                  Rectangle()},
        DirtyCase{"blend", [](Sprite* s) { s->setBlend(64, 128, 128, 128); }, Rectangle(0, 0, 10, 10)},
        DirtyCase{"shadow marks nothing", [](Sprite* s) { s->setShadow(2, 2, true); }, Rectangle()},
        DirtyCase{"larger image", [](Sprite* s) {
                      Image* big = solidImage(20, 5, BLUE);
                      s->setImage(big);
                      // The sprite holds its own reference by now, so the local one can go at
                      // once.
                      big->release();
                  }, Rectangle(0, 0, 20, 10)}),
    [](const ::testing::TestParamInfo<DirtyCase>& i) {
        std::string n;
        // GoogleTest accepts letters, digits and underscores in such names: "move right" becomes
        // "move_right". The cast is needed because isalnum is undefined for negative char values.
        for (const char* c = i.param.what; *c; c++) n += isalnum((unsigned char)*c) ? *c : '_';
        return n;
    });

TEST(Sprite, UpdateMergesIntoTheCallersArea) {
    TenByTen f;
    f.s->setLocation(20, 20);  // dirty (0, 0, 30, 30)
    // Joined with (0, 0, 30, 30), this reaches from x 0 to 60 and from y 0 to 30.
    Rectangle area(50, 0, 10, 10);
    EXPECT_TRUE(f.s->update(0, &area));
    EXPECT_EQ(Rectangle(0, 0, 60, 30), area);
    // A caller's area with no height counts as empty and takes ours as it is.
    f.s->setLocation(0, 0);
    // If its position counted, the result would stretch to x 507 and y 500. The expected (0, 0,
    // 30, 30) comes from moving 20, 20 back to 0, 0.
    Rectangle flat(500, 500, 7, 0);
    EXPECT_TRUE(f.s->update(0, &flat));
    EXPECT_EQ(Rectangle(0, 0, 30, 30), flat);
}

// isVisible answers what was last asked for, isShown what paint goes by; update brings the second
// in line with the first.
TEST(Sprite, HiddenPaintsUntilTheNextUpdate) {
    TenByTen f;
    Image* target = new Image(12, 12);
    f.s->setVisible(false);
    EXPECT_FALSE(f.s->isVisible());
    EXPECT_TRUE(f.s->isShown());
    paintInto(f.s, target);
    EXPECT_EQ(RED, pixelAt(target, 5, 5)) << "still shown until the canvas collects";
    // The area may be null: the flag still changes over, there is just nowhere to put the
    // rectangle.
    f.s->update(0, nullptr);
    EXPECT_FALSE(f.s->isShown());
    uint32_t* p = target->getPixels();
    // Wipes the red of the first paint (12 x 12 = 144 pixels), which would otherwise hide whether
    // the second paint drew anything.
    for (int i = 0; i < 144; i++) p[i] = CLEAR;
    paintInto(f.s, target);
    EXPECT_EQ(CLEAR, pixelAt(target, 5, 5));
    // Showing again takes effect at the next update too.
    f.s->setVisible(true);
    paintInto(f.s, target);
    EXPECT_EQ(CLEAR, pixelAt(target, 5, 5));
    Rectangle r;
    f.s->update(0, &r);
    EXPECT_EQ(Rectangle(0, 0, 10, 10), r);
    paintInto(f.s, target);
    EXPECT_EQ(RED, pixelAt(target, 5, 5));
    target->release();
}

TEST(Sprite, ChangesWhileHiddenMarkNothing) {
    TenByTen f;
    f.s->setVisible(false);
    // After this the sprite is hidden and no longer shown, so no place on the canvas depends on it
    // and the changes below have nothing to repaint.
    handOver(f.s);
    f.s->setLocation(30, 30);
    f.s->translate(1, 1);
    f.s->setBlend(10, 128, 128, 128);
    Rectangle c(0, 0, 3, 3);
    f.s->setClipArea(&c);
    Image* other = solidImage(3, 3, BLUE);
    // Changes the size to 3 x 3 as well, which would be marked on a shown sprite.
    f.s->setImage(other);
    other->release();
    EXPECT_FALSE(f.s->isDirty());
    EXPECT_FALSE(handOver(f.s).returned);
}

// The fixture only lends its image here. The local sprite is declared later, so it is destroyed
// first and drops its reference before the fixture does.
TEST(Sprite, NoSizeMeansEmptyBoundsAndNothingDirty) {
    TenByTen f;
    struct Sized : Sprite {
        // The width is out of reach from outside, so a derived struct sets it to a value that is
        // not a size.
        void unsize() { width = -1; }
    };
    Sized s;
    s.setImage(f.img);
    s.update(0, nullptr);
    s.unsize();
    s.setLocation(7, 8);
    // The position survives; only the size falls to 0 x 0.
    EXPECT_EQ(Rectangle(7, 8, 0, 0), *s.getBounds());
    // Hiding and showing would each mark the bounds of a sprite that had a size.
    s.setVisible(false);
    s.setVisible(true);
    EXPECT_FALSE(s.isDirty());
}

// A position for the 100 x 100 sprite and the part of it left inside the clip (0, 0, 50, 50).
struct ClipCase {
    int x, y;
    Rectangle expected;
};

TEST(Sprite, BoundsWithAClipArea) {
    Image* img = solidImage(100, 100, RED);
    Sprite s;
    s.setImage(img);
    // The clip is in the same coordinates as the sprite's location and does not move with it.
    Rectangle clip(0, 0, 50, 50);
    s.setClipArea(&clip);
    // At (25, 25) the sprite spans 25 to 125 and the clip ends at 50, which leaves 25 x 25. At
    // (-30, 10) it covers the clip's full width but starts at y 10, which leaves 50 x 40. At (60,
    // 60) nothing overlaps, and the position becomes 0 as well.
    for (const ClipCase& c : {ClipCase{25, 25, Rectangle(25, 25, 25, 25)},
                              ClipCase{60, 60, Rectangle(0, 0, 0, 0)},
                              ClipCase{-30, 10, Rectangle(0, 10, 50, 40)},
                              ClipCase{0, 0, Rectangle(0, 0, 50, 50)}}) {
        s.setLocation(c.x, c.y);
        EXPECT_EQ(c.expected, *s.getBounds()) << c.x << "," << c.y;
    }
    // The sprite keeps its own copy of the clip.
    clip.width = 1;
    s.setLocation(0, 0);
    EXPECT_EQ(Rectangle(0, 0, 50, 50), *s.getBounds());
    s.setClipArea(nullptr);
    EXPECT_EQ(nullptr, s.getClipArea());
    EXPECT_EQ(Rectangle(0, 0, 100, 100), *s.getBounds());
    img->release();
}

TEST(Sprite, InsideUsesTheLastComputedBounds) {
    TenByTen f;
    f.s->setLocation(20, 20);
    // Called for its effect: it recomputes the rectangle that inside compares with.
    f.s->getBounds();
    EXPECT_TRUE(f.s->inside(20, 20));
    // The far edges are exclusive: 20 + 10 = 30 is the first miss, 29 the last hit.
    EXPECT_TRUE(f.s->inside(29, 29));
    EXPECT_FALSE(f.s->inside(30, 29));
    EXPECT_FALSE(f.s->inside(19, 25));
    // Moved while hidden: the bounds are not recomputed until asked.
    f.s->setVisible(false);
    f.s->setLocation(100, 100);
    EXPECT_TRUE(f.s->inside(25, 25));
    f.s->getBounds();
    EXPECT_FALSE(f.s->inside(25, 25));
    EXPECT_TRUE(f.s->inside(105, 105));
}

TEST(Sprite, HitTestFollowsTheAlphaByte) {
    Image* img = new Image(3, 2);
    uint32_t* p = img->getPixels();
    // alpha: row 0: 00 01 FF, row 1: 80 00 00 (colours under alpha 0 do not count)
    p[0] = 0x00FFFFFFu; p[1] = 0x01000000u; p[2] = 0xFF000000u;
    p[3] = 0x80123456u; p[4] = 0x00000000u; p[5] = 0x00FF0000u;
    Sprite s;
    s.setImage(img);
    s.setLocation(10, 20);
    // Any alpha above 0 is a hit, even 01.
    const bool expected[2][3] = {{false, true, true}, {true, false, false}};
    for (int r = 0; r < 2; r++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(expected[r][c], s.hitTest(10 + c, 20 + r)) << c << "," << r;
    // Off the picture is a miss, never a read outside it.
    EXPECT_FALSE(s.hitTest(9, 20));
    EXPECT_FALSE(s.hitTest(13, 20));
    EXPECT_FALSE(s.hitTest(10, 22));
    img->flush();
    // This pixel has alpha FF and was a hit before the flush.
    EXPECT_FALSE(s.hitTest(12, 20)) << "no pixels after a flush";
    img->release();
}

TEST(Sprite, CloneCopiesTheLookNotThePosition) {
    Image* img = solidImage(4, 6, RED);
    Sprite s;
    s.setImage(img);
    s.setLocation(30, 40);
    Rectangle clip(1, 2, 3, 4), ex(0, 0, 1, 1);
    s.setClipArea(&clip);
    s.setExcludeArea(&ex);
    s.setBlend(10, 20, 30, 40);
    // Compared relatively: the clone must add exactly one reference, and its release must give it
    // back.
    int before = img->referenceCount();
    Sprite* c = s.clone();
    EXPECT_TRUE(c->isInstanceOf("Sprite"));
    EXPECT_EQ(0, c->getX());
    EXPECT_EQ(0, c->getY());
    // The size comes from the 4 x 6 image, not from the 3 x 4 clip area.
    EXPECT_EQ(4, c->getWidth());
    EXPECT_EQ(6, c->getHeight());
    EXPECT_EQ(img, c->getImage());
    EXPECT_EQ(before + 1, img->referenceCount());
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(nullptr, c->peekEffect()) << "the effect is not copied";
    EXPECT_FALSE(c->isDirty());
    // Stops the test here on null, since the lines below read through the pointer.
    ASSERT_NE(nullptr, c->getClipArea());
    EXPECT_NE(s.getClipArea(), c->getClipArea()) << "a copy, not the same rectangle";
    EXPECT_EQ(clip, *c->getClipArea());
    ASSERT_NE(nullptr, c->getExcludeArea());
    EXPECT_EQ(ex, *c->getExcludeArea());
    c->release();
    EXPECT_EQ(before, img->referenceCount());

    // Visibility is copied too.
    s.setVisible(false);
    Sprite* hidden = s.clone();
    EXPECT_FALSE(hidden->isVisible());
    hidden->release();
    img->release();
}

TEST(Sprite, SetImageSwapsReferences) {
    Image* a = solidImage(2, 3, RED);
    Image* b = solidImage(5, 7, BLUE);
    {
        // The inner scope ends the sprite's life before the count is checked after it.
        Sprite s;
        s.setImage(a);
        // One reference from new and one held by the sprite.
        EXPECT_EQ(2, a->referenceCount());
        s.setImage(b);
        EXPECT_EQ(1, a->referenceCount());
        EXPECT_EQ(2, b->referenceCount());
        EXPECT_EQ(5, s.getWidth());
        EXPECT_EQ(7, s.getHeight());
        s.setImage(nullptr);
        EXPECT_EQ(1, b->referenceCount());
        EXPECT_EQ(0, s.getWidth());
        // Leaves the sprite holding an image, so its destructor has something to release.
        s.setImage(a);
    }
    EXPECT_EQ(1, a->referenceCount()) << "the destructor releases the image";
    a->release();
    b->release();
}

TEST(Sprite, EffectIsMadeOnFirstUse) {
    Sprite s;
    EXPECT_EQ(nullptr, s.peekEffect());
    // Asking for the alpha creates the effect, with 128 as the unchanged level; peekEffect only
    // looks.
    EXPECT_EQ(128, s.getAlpha());
    ASSERT_NE(nullptr, s.peekEffect());
    EXPECT_TRUE(s.setShadow(3, -2, true));
    EXPECT_TRUE(s.peekEffect()->hasShadow());
    EXPECT_EQ(3, s.peekEffect()->getShadowDx());
    EXPECT_EQ(-2, s.peekEffect()->getShadowDy());
    // The arguments are alpha, red, green and blue, in that order.
    s.setBlend(64, 100, 110, 120);
    EXPECT_EQ(64, s.getAlpha());
    EXPECT_EQ(100, s.peekEffect()->getRedScale());
    EXPECT_EQ(120, s.peekEffect()->getBlueScale());
}

// Painting into an image: the sprite's pixels land at its position, cut by
// the clip area, with holes for the exclusion area.
TEST(SpritePaint, PlainClipAndExclude) {
    auto legend = [](uint32_t p) { return p == RED ? 'R' : p == CLEAR ? '.' : '?'; };
    Image* img = solidImage(4, 1, RED);
    Sprite s;
    s.setImage(img);
    s.setLocation(1, 0);
    Image* target = new Image(6, 1);
    paintInto(&s, target);
    // Four pixels starting at x 1 fill columns 1 to 4 of 6.
    EXPECT_EQ(".RRRR.", rowOf(target, 0, legend));

    // Each step paints into a fresh image, so pixels from the step before cannot fill a gap.
    Image* t2 = new Image(6, 1);
    // The clip is in the target's coordinates and keeps columns 2 and 3.
    Rectangle clip(2, 0, 2, 1);
    s.setClipArea(&clip);
    paintInto(&s, t2);
    EXPECT_EQ("..RR..", rowOf(t2, 0, legend));

    Image* t3 = new Image(6, 1);
    s.setClipArea(nullptr);
    Rectangle ex(3, 0, 1, 1);
    s.setExcludeArea(&ex);
    paintInto(&s, t3);
    EXPECT_EQ(".RR.R.", rowOf(t3, 0, legend));

    // The caller's context is left as it was: a later plain draw is unclipped.
    Image* t4 = new Image(6, 1);
    Graphics* g = t4->getGraphics();
    s.paint(g);
    s.setExcludeArea(nullptr);
    // The first paint left a hole at column 3. This one fills it only if the exclusion did not
    // stay behind in the context.
    s.paint(g);
    g->dispose();
    g->release();
    EXPECT_EQ(".RRRR.", rowOf(t4, 0, legend));
    for (Image* i : {img, target, t2, t3, t4}) i->release();
}

TEST(SpritePaint, EffectGoesThroughTheCompositor) {
    // alphaScale 64 on opaque red over opaque black: level (31 * 64) >> 7 = 15,
    // so red becomes blendTable[15][0][31] << 3 = 15 << 3 = 120.
    Image* img = solidImage(2, 1, RED);
    Image* target = solidImage(3, 1, 0xFF000000u);
    Sprite s;
    s.setImage(img);
    s.setBlend(64, 128, 128, 128);
    Graphics* g = target->getGraphics();
    s.paint(g);
    // 120 is 0x78, in the red byte; the alpha stays FF.
    EXPECT_EQ(0xFF780000u, pixelAt(target, 0, 0));
    EXPECT_EQ(0xFF780000u, pixelAt(target, 1, 0));
    // The sprite is 2 pixels wide, so the third keeps the background.
    EXPECT_EQ(0xFF000000u, pixelAt(target, 2, 0));
    EXPECT_TRUE(img->isCompositing());
    // The context's compositor is back to its defaults afterwards.
    FancyHelper* c = g->getFancyHelper();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(128, c->getAlphaScale());
    g->dispose();
    g->release();
    img->release();
    target->release();
}

TEST(SpritePaint, NothingWithoutAnImage) {
    Sprite s;
    Image* target = solidImage(2, 2, BLUE);
    paintInto(&s, target);
    EXPECT_EQ(BLUE, pixelAt(target, 0, 0));
    target->release();
}

TEST(Sprite, FlushAndReload) {
    // A 1 x 1 GIF, opaque, colour index 0 = (255, 0, 0).
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
                                 255, 0, 0, 0, 0, 0,
                                 ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                                 2, 2, 0x44, 0x01, 0, ';'};
    std::string path = ::testing::TempDir() + "sprite_reload.gif";
    {
        // The stream must close before the image reads the file, or the bytes may still sit in its
        // buffer.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(gif), sizeof gif);
    }
    Image* img = new Image(lang::String(path.c_str()));
    ASSERT_TRUE(img->hasBitmap()) << "fixture GIF did not decode";
    Sprite s;
    s.setImage(img);
    s.flushImage();
    EXPECT_FALSE(img->hasBitmap());
    // The size outlives the pixels, so layout does not change on a flush.
    EXPECT_EQ(1, s.getWidth());
    // Reads the file again by its name, which is why the file is removed only at the end.
    s.reloadImage();
    ASSERT_TRUE(img->hasBitmap());
    // The alpha byte is masked out; only the colour is compared.
    EXPECT_EQ(0x00FF0000u, pixelAt(img, 0, 0) & 0x00FFFFFFu);

    // A picture made by size has no name to come back from.
    Image* blank = solidImage(2, 2, RED);
    Sprite b;
    b.setImage(blank);
    b.flushImage();
    b.reloadImage();
    EXPECT_FALSE(blank->hasBitmap());
    // With no image set, both calls must simply return.
    Sprite none;
    none.flushImage();
    none.reloadImage();
    img->release();
    blank->release();
    std::remove(path.c_str());
}

}  // namespace
