// FancyContainer: children's areas in the container's coordinates, clipped
// painting with the origin, background fill, ownership of the children.
#include "sprite/AnimateSprite.h"
#include "sprite/FancyContainer.h"
#include "sprite_fixtures.h"

#include "gfx/Region.h"

#include <gtest/gtest.h>

using lang::Rectangle;

namespace {

constexpr uint32_t RED = 0xFFFF0000u, BLUE = 0xFF0000FFu;

// A sprite that counts its paints and says when it is destroyed.
struct Probe : Sprite {
    int paints = 0;
    // Points to a flag outside the probe, since the probe itself can no longer be read once it is
    // gone. The flag has to outlive the probe.
    bool* destroyed = nullptr;
    // Counts the calls, even those that end up drawing no pixel.
    void paint(Graphics* g) override {
        paints++;
        Sprite::paint(g);
    }
    ~Probe() override {
        if (destroyed) *destroyed = true;
    }
};

// The new sprite's first reference goes to the caller, who releases it and the image separately,
// also after adding the sprite to a container.
Sprite* imageSprite(Image* img, int x, int y) {
    Sprite* s = new Sprite();
    s->setImage(img);
    s->setLocation(x, y);
    return s;
}

// Hands everything over and paints once, so nothing is pending.
void settle(FancyContainer* c) {
    // The first update takes the pending areas, the paint clears the child area, and the second
    // update takes anything still marked. The order matters, since update alone does not clear the
    // child area.
    Rectangle r;
    c->update(0, &r);
    // One pixel is enough, because the paint is wanted for its effect on the container and not for
    // its picture.
    Image* scratch = new Image(1, 1);
    paintInto(c, scratch);
    scratch->release();
    Rectangle r2;
    c->update(0, &r2);
}

TEST(FancyContainer, ClassNamesAndBuffer) {
    FancyContainer c(30, 20);
    for (const char* n : {"FancyContainer", "Sprite", "SpriteBase", "Object"}) EXPECT_TRUE(c.isInstanceOf(n)) << n;
    ASSERT_NE(nullptr, c.getImage());
    EXPECT_EQ(30, c.getImage()->getWidth());
    EXPECT_EQ(20, c.getImage()->getHeight());
    EXPECT_FALSE(c.getImage()->isCompositing());
    EXPECT_EQ(Rectangle(0, 0, 30, 20), *c.getBounds());
    EXPECT_EQ(Rectangle(0, 0, 30, 20), c.getChildArea());
    // A new panel counts as wholly unpainted, which is why the tests below settle it before they
    // look for smaller areas.
    EXPECT_EQ(Rectangle(0, 0, 30, 20), c.getDirtyArea());
}

TEST(FancyContainer, AddsOnlySprites) {
    FancyContainer c(10, 10);
    lang::Object notASprite;
    lang::Rectangle alsoNot(0, 0, 5, 5);
    EXPECT_FALSE(c.add(&notASprite));
    EXPECT_FALSE(c.add(&alsoNot));
    EXPECT_FALSE(c.add(nullptr));
    EXPECT_EQ(0, c.getChildCount());
    // A refused object must not be retained. Here it lives on the stack, so a reference kept by
    // the container would outlast it.
    EXPECT_EQ(1, notASprite.referenceCount());
    AnimateSprite* a = new AnimateSprite();
    EXPECT_TRUE(c.add(a));
    EXPECT_EQ(1, c.getChildCount());
    EXPECT_EQ(a, c.getChild(0));
    // An index past the last child gives null.
    EXPECT_EQ(nullptr, c.getChild(1));
    EXPECT_EQ(2, a->referenceCount());
    a->release();
}

TEST(FancyContainer, AddingRecordsTheChildInTargetCoordinates) {
    FancyContainer c(50, 50);
    c.setLocation(100, 200);
    // Without this the dirty area would still be the whole 50 x 50 panel and would hide the
    // child's part.
    settle(&c);
    Image* img = solidImage(10, 10, RED);
    Sprite* s = imageSprite(img, 5, 5);
    c.add(s);
    // The child's (5, 5) is shifted by the panel's (100, 200).
    EXPECT_EQ(Rectangle(105, 205, 10, 10), c.getDirtyArea());
    s->release();
    img->release();
}

// A visible 10 x 10 child moving from (0, 0) to (20, 0) inside a container
// at (100, 100); the container's next update reports what the canvas must
// repaint.
struct MoveCase {
    const char* what;
    bool containerVisible;
    bool childVisible;
    bool reported;
    // Old and new place joined: columns 0 to 10 and 20 to 30 span a width of 30, and the panel's
    // (100, 100) is added. It stays empty when nothing is reported.
    Rectangle area;
};

class ContainerChildMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ContainerChildMove, ReportsTheChildsAreaOnlyWhileShown) {
    const MoveCase& m = GetParam();
    FancyContainer c(50, 50);
    c.setLocation(100, 100);
    Image* img = solidImage(10, 10, RED);
    Sprite* s = imageSprite(img, 0, 0);
    c.add(s);
    // Both visibilities are set before settling, so that the marks caused by hiding are used up
    // and the move is the one change left.
    s->setVisible(m.childVisible);
    c.setVisible(m.containerVisible);
    settle(&c);
    s->setLocation(20, 0);
    Rectangle area;
    EXPECT_EQ(m.reported, c.update(1, &area));
    EXPECT_EQ(m.area, area);
    // Reported once.
    Rectangle again;
    EXPECT_FALSE(c.update(2, &again));
    s->release();
    img->release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContainerChildMove,
    ::testing::Values(MoveCase{"visible", true, true, true, Rectangle(100, 100, 30, 10)},
                      MoveCase{"container_hidden", false, true, false, Rectangle()},
                      MoveCase{"child_hidden", true, false, false, Rectangle()}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.what); });

TEST(FancyContainer, HiddenChildrenStillHandOverTheirAreas) {
    FancyContainer c(50, 50);
    Image* img = solidImage(10, 10, RED);
    Sprite* s = imageSprite(img, 0, 0);
    c.add(s);
    c.setVisible(false);
    settle(&c);
    s->setLocation(5, 5);
    // No area is asked for, yet the call still has to reach the child and take its mark. Otherwise
    // the old move would still be pending when the panel is shown again.
    c.update(3, nullptr);
    EXPECT_FALSE(s->isDirty()) << "the child was updated though the panel is hidden";
    s->release();
    img->release();
}

// On the target the red child covers columns 1 to 3 and loses column 1 at the panel's left edge.
// The blue one covers columns 3 to 5 and rows 2 to 4 and loses row 4 at the bottom. They overlap
// at column 3 of row 2, where blue wins because it was added later.
TEST(FancyContainer, PaintsChildrenInOrderCutAtThePanelEdges) {
    // Panel 4 x 3 at (2, 1) on an 8 x 5 target; a red child at (-1, 0) of
    // 3 x 2 and a blue one at (1, 1) of 3 x 3 drawn over it.
    Image* r = solidImage(3, 2, RED);
    Image* b = solidImage(3, 3, BLUE);
    FancyContainer c(4, 3);
    c.setLocation(2, 1);
    Sprite* red = imageSprite(r, -1, 0);
    Sprite* blue = imageSprite(b, 1, 1);
    c.add(red);
    c.add(blue);
    Image* target = new Image(8, 5);
    paintInto(&c, target);
    auto legend = [](uint32_t p) { return p == RED ? 'R' : p == BLUE ? 'B' : p == 0 ? '.' : '?'; };
    EXPECT_EQ("........", rowOf(target, 0, legend));
    EXPECT_EQ("..RR....", rowOf(target, 1, legend));
    EXPECT_EQ("..RBBB..", rowOf(target, 2, legend));
    EXPECT_EQ("...BBB..", rowOf(target, 3, legend));
    EXPECT_EQ("........", rowOf(target, 4, legend));
    EXPECT_EQ(Rectangle(0, 0, 0, 0), c.getChildArea()) << "cleared by paint";
    red->release();
    blue->release();
    r->release();
    b->release();
    target->release();
}

TEST(FancyContainer, BackgroundFillsTheWholePanelUnderTheChildren) {
    Image* r = solidImage(1, 1, RED);
    FancyContainer c(3, 2);
    c.setLocation(1, 0);
    c.setBackground(lang::Color(0x00123456u));  // alpha 0, drawn opaque
    EXPECT_TRUE(c.hasBackgroundColor());
    Sprite* s = imageSprite(r, 1, 1);
    c.add(s);
    Image* target = new Image(5, 2);
    paintInto(&c, target);
    auto legend = [](uint32_t p) {
        // The background is compared without its alpha byte. Red is tested first and an untouched
        // pixel is 0, so the three cases cannot be confused.
        return p == RED ? 'R' : (p & 0xFFFFFFu) == 0x123456u ? 'g' : p == 0 ? '.' : '?';
    };
    EXPECT_EQ(".ggg.", rowOf(target, 0, legend));
    EXPECT_EQ(".gRg.", rowOf(target, 1, legend));
    s->release();
    r->release();
    target->release();
}

// Clip and panel share columns and rows 10 to 14. The first child starts at (10, 10) and is
// painted. The second starts at (25, 25), inside the panel but beyond the clip, and its paint must
// not even be called.
TEST(FancyContainer, PaintsOnlyChildrenThatMeetTheClip) {
    Image* r = solidImage(2, 2, RED);
    FancyContainer c(20, 20);
    c.setLocation(10, 10);
    Probe* inClip = new Probe();
    inClip->setImage(r);
    Probe* outside = new Probe();
    outside->setImage(r);
    outside->setLocation(15, 15);
    c.add(inClip);
    c.add(outside);
    Image* target = new Image(40, 40);
    Graphics* g = target->getGraphics();
    g->clipRect(0, 0, 15, 15);  // meets the panel only at its top-left corner
    c.paint(g);
    g->dispose();
    g->release();
    EXPECT_EQ(1, inClip->paints);
    EXPECT_EQ(0, outside->paints);
    EXPECT_EQ(RED, pixelAt(target, 10, 10));
    EXPECT_EQ(0u, pixelAt(target, 25, 25));
    inClip->release();
    outside->release();
    r->release();
    target->release();
}

TEST(FancyContainer, HiddenPanelDrawsNothing) {
    Image* r = solidImage(2, 2, RED);
    FancyContainer c(4, 4);
    Probe* p = new Probe();
    p->setImage(r);
    c.add(p);
    c.setVisible(false);
    Image* target = new Image(4, 4);
    paintInto(&c, target);
    // The hidden panel returns before it reaches its children, although the child itself is
    // visible.
    EXPECT_EQ(0, p->paints);
    EXPECT_EQ(0u, pixelAt(target, 0, 0));
    p->release();
    r->release();
    target->release();
}

TEST(FancyContainer, RemoveAllReleasesTheChildren) {
    bool gone = false, kept = false;
    FancyContainer c(10, 10);
    Probe* onlyHere = new Probe();
    onlyHere->destroyed = &gone;
    Probe* shared = new Probe();
    shared->destroyed = &kept;
    c.add(onlyHere);
    c.add(shared);
    // The container now holds the last reference to this probe, while the other one is still held
    // by the test as well.
    onlyHere->release();
    // Clears the areas left by adding, so the full panel area below can come from removeAll alone.
    settle(&c);
    c.removeAll();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(kept);
    EXPECT_EQ(1, shared->referenceCount());
    EXPECT_EQ(0, c.getChildCount());
    EXPECT_EQ(Rectangle(0, 0, 10, 10), c.getChildArea());
    EXPECT_TRUE(c.isDirty());
    shared->release();
    EXPECT_TRUE(kept);
}

TEST(FancyContainer, DestructionReleasesTheChildren) {
    Sprite* s = new Sprite();
    {
        // The inner scope destroys the container while the test still has its own reference to the
        // sprite and can read the count.
        FancyContainer c(5, 5);
        c.add(s);
        EXPECT_EQ(2, s->referenceCount());
    }
    EXPECT_EQ(1, s->referenceCount());
    s->release();
}

// The panel keeps no effect of its own and passes the blend to the children it has at that moment.
// For an AnimateSprite the target alpha changes too, so the child does not fade away from the new
// value.
TEST(FancyContainer, SetBlendGoesToTheChildren) {
    FancyContainer c(5, 5);
    Sprite* a = new Sprite();
    AnimateSprite* b = new AnimateSprite();
    c.add(a);
    c.add(b);
    c.setBlend(40, 128, 128, 128);
    EXPECT_EQ(nullptr, c.peekEffect());
    EXPECT_EQ(40, a->getAlpha());
    EXPECT_EQ(40, b->getAlpha());
    EXPECT_EQ(40, b->getTargetAlpha());
    a->release();
    b->release();
}

TEST(FancyContainer, CloneIsAPlainSpriteOfThePanel) {
    FancyContainer c(12, 7);
    Sprite* k = c.clone();
    EXPECT_FALSE(k->isInstanceOf("FancyContainer"));
    // The image is shared and not copied, so both sprites show the same buffer.
    EXPECT_EQ(c.getImage(), k->getImage());
    EXPECT_EQ(12, k->getWidth());
    EXPECT_EQ(7, k->getHeight());
    k->release();
}

}  // namespace
