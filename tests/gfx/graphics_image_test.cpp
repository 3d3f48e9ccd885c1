// Drawing contexts on images, Image's life cycle and regions.
#include "gfx/CDC.h"
#include "gfx/FancyHelper.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "gfx/Region.h"
#include "lang/Streams.h"
#include "platform/Font.h"
#include "platform/Region.h"

#include "decode_fixtures.h"

#include <gtest/gtest.h>

namespace {

using lang::Ref;

// Checks drawing through contexts onto in-memory images, together with image loading, regions and
// device contexts. The drawing tests take a context from an image, draw through it, and then read
// the outcome straight from the image's pixel array, which holds 0xAARRGGBB words row after row.
// Contexts handed out by getGraphics and create are adopted into Ref, so the test's reference ends
// with the scope. Fills come back with alpha 0xFF, so a pixel that still reads 0 was not reached
// by one. Steps within a test build on the pixels, origin and clip left by the steps before, so
// their order matters.
uint32_t px(Image& img, int x, int y) { return img.getPixels()[y * img.getWidth() + x]; }

// The comparison binds tighter than +=, so n grows by one for each exact match, alpha byte
// included. The image must still have its pixels, since a flushed one returns a null array.
int countPixels(Image& img, uint32_t v) {
    int n = 0;
    for (int i = 0; i < img.getWidth() * img.getHeight(); i++) n += img.getPixels()[i] == v;
    return n;
}

TEST(ImageLife, BlankFlushAndSmallFiles) {
    Image img(2, 2);
    ASSERT_TRUE(img.hasBitmap());
    for (int i = 0; i < 4; i++) EXPECT_EQ(img.getPixels()[i], 0u);
    img.setCompositing(true);
    EXPECT_TRUE(img.isCompositing());
    // Flushing drops the pixels and the compositing flag together but keeps the size, so width and
    // height stay usable without a bitmap.
    img.flush();
    EXPECT_FALSE(img.hasBitmap());
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getWidth(), 2);
    EXPECT_EQ(img.getHeight(), 2);
    EXPECT_FALSE(img.isCompositing());
    img.setCompositing(true);   // no pixels: ignored
    EXPECT_FALSE(img.isCompositing());
    img.reload();               // no name: stays empty
    EXPECT_FALSE(img.hasBitmap());

    const unsigned char six[] = {'G', 'I', 'F', '8', '9', 'a'};
    // Six bytes are just the GIF signature, with no dimensions after it, so the image ends up with
    // no bitmap and width 0 instead of failing loudly.
    Image tiny(six, 6);
    EXPECT_FALSE(tiny.hasBitmap());
    EXPECT_EQ(tiny.getWidth(), 0);
    Image nothing(nullptr, 0);
    EXPECT_FALSE(nothing.hasBitmap());
}

TEST(ImageLife, LoadsFilesAndReloadsAfterFlush) {
    if (!fixtures::haveImageMagick()) GTEST_SKIP();
    // Bigger than the first 2048-byte read buffer, so it must grow.
    std::string path = fixtures::tempPath("load.png");
    fixtures::convert("-size 97x61 plasma:fractal -seed 3 '" + path + "'");
    fixtures::Bytes bytes = fixtures::readFile(path);
    ASSERT_GT(bytes.size(), 4096u);
    Image byName{lang::String(path.c_str())};
    ASSERT_TRUE(byName.hasBitmap());
    EXPECT_EQ(byName.getWidth(), 97);
    EXPECT_EQ(byName.getHeight(), 61);
    // Decoding the same file from memory gives an independent copy: it is compared with the named
    // image now, and again after that one has been flushed and reloaded.
    Image fromBytes(bytes.data(), int(bytes.size()));
    EXPECT_TRUE(std::equal(byName.getPixels(), byName.getPixels() + 97 * 61, fromBytes.getPixels()));
    byName.flush();
    byName.reload();
    ASSERT_TRUE(byName.hasBitmap());
    EXPECT_TRUE(std::equal(byName.getPixels(), byName.getPixels() + 97 * 61, fromBytes.getPixels()));

    Image missing{lang::String("/nonexistent/picture.gif")};
    EXPECT_FALSE(missing.hasBitmap());
}

TEST(GraphicsOnImage, OriginReplacesAndFillIsOpaque) {
    Image img(20, 20);
    Ref<Graphics> g = Ref<Graphics>::adopt(img.getGraphics());
    g->setOrigin(10, 10);
    // The second call replaces the first. The 2 by 1 fill therefore lands on device (5,0) and
    // (6,0); if origins added up it would start at (15,10), which is checked to be untouched.
    g->setOrigin(5, 0);
    lang::Color clear(0x00FF0000u);   // alpha 0 must not matter
    g->setColor(&clear);
    g->fillRect(0, 0, 2, 1);
    EXPECT_EQ(px(img, 5, 0), 0xFFFF0000u);
    EXPECT_EQ(px(img, 6, 0), 0xFFFF0000u);
    EXPECT_EQ(px(img, 15, 10), 0u);
    EXPECT_EQ(countPixels(img, 0xFFFF0000u), 2);
}

TEST(GraphicsOnImage, ClipsLiveUntilDispose) {
    Image img(10, 10);
    Ref<Graphics> g = Ref<Graphics>::adopt(img.getGraphics());
    g->setColor(lang::Color(0xFF00FF00u));
    {
        // The derived context gets its own origin and clip, both in its own coordinates: with
        // origin (1,1), the clip rectangle at (0,0) begins at device (1,1).
        Ref<Graphics> d = Ref<Graphics>::adopt(g->create());
        d->setOrigin(1, 1);
        d->clipRect(0, 0, 3, 2);          // device (1,1)-(4,3)
        d->excludeClipRect(1, 0, 1, 1);   // device (2,1)
        d->setColor(lang::Color(0xFFFFFFFFu));
        // Far larger than the image, so only the clip decides what turns white.
        d->fillRect(-5, -5, 50, 50);
        d->dispose();
        d->fillRect(0, 0, 10, 10);        // after dispose: nothing
    }
    // The 3 by 2 clip holds 6 pixels and the excluded one leaves 5. A sixth or more would mean
    // that the exclusion failed or that the fill after dispose still drew.
    EXPECT_EQ(countPixels(img, 0xFFFFFFFFu), 5);
    EXPECT_EQ(px(img, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(px(img, 2, 1), 0u);
    EXPECT_EQ(px(img, 3, 2), 0xFFFFFFFFu);
    // The derived context's clip is gone for the parent.
    g->fillRect(0, 0, 10, 10);
    EXPECT_EQ(countPixels(img, 0xFF00FF00u), 100);
}

TEST(GraphicsOnImage, GetClipAndSetClip) {
    Image img(16, 8);
    Ref<Graphics> g = Ref<Graphics>::adopt(img.getGraphics());
    {
        // Without a clip set, getClip still returns a region, covering the whole 16 by 8 image. It
        // is adopted here, so the caller owns what it gets.
        Ref<Region> whole = Ref<Region>::adopt(g->getClip());
        plat::Rect box;
        plat::getRgnBox(whole->getHandle(), &box);
        EXPECT_EQ(box.left, 0);
        EXPECT_EQ(box.top, 0);
        EXPECT_EQ(box.right, 16);
        EXPECT_EQ(box.bottom, 8);
    }
    Region r;
    r.add(2, 2, 3, 3);
    r.add(10, 0, 2, 2);
    // The two rectangles don't overlap, so the fill reaches 3 * 3 + 2 * 2 = 13 pixels and nothing
    // between them.
    g->setClip(&r);
    g->setColor(lang::Color(0xFF0000FFu));
    g->fillRect(0, 0, 16, 8);
    EXPECT_EQ(countPixels(img, 0xFF0000FFu), 9 + 4);
    {
        Ref<Region> clip = Ref<Region>::adopt(g->getClip());
        EXPECT_TRUE(plat::equalRgn(clip->getHandle(), r.getHandle()));
    }
    Region empty;
    g->setClip(&empty);   // removes the clip
    g->fillRect(0, 0, 16, 8);
    // An empty region means no clip, not a clip that hides everything: the fill covers 16 * 8 =
    // 128 pixels.
    EXPECT_EQ(countPixels(img, 0xFF0000FFu), 128);
}

TEST(GraphicsOnImage, DrawImageBlitsOrComposites) {
    Image src(2, 1);
    src.getPixels()[0] = 0x80FFFFFFu;   // half-transparent white
    src.getPixels()[1] = 0x00000000u;
    Image dst(4, 2);
    Ref<Graphics> g = Ref<Graphics>::adopt(dst.getGraphics());
    g->setColor(lang::Color(0xFF000000u));
    g->fillRect(0, 0, 4, 2);
    g->setOrigin(1, 1);
    // Not compositing: a plain copy, alpha byte included.
    EXPECT_TRUE(g->drawImage(&src, 0, 0));
    EXPECT_EQ(px(dst, 1, 1), 0x80FFFFFFu);
    EXPECT_EQ(px(dst, 2, 1), 0u);
    // With the origin at (1,1), starting at (-1,-1) covers the whole 4 by 2 target. It resets the
    // target to opaque black, so that the blend has a known background.
    g->fillRect(-1, -1, 4, 2);
    // Compositing: blended at level 16 over black; the transparent pixel leaves it.
    src.setCompositing(true);
    EXPECT_TRUE(g->drawImage(&src, 0, 0));
    EXPECT_EQ(px(dst, 1, 1), 0xFF808080u);
    EXPECT_EQ(px(dst, 2, 1), 0xFF000000u);
    // The compositor is clipped by the context's clip box.
    g->fillRect(-1, -1, 4, 2);
    g->clipRect(1, 0, 5, 5);   // device x >= 2
    // Drawn at -1, the source's two pixels fall on device x 0 and 1, both left of the clip edge at
    // 2, so the half-transparent white must leave no trace.
    g->drawImage(&src, -1, 0);
    EXPECT_EQ(px(dst, 0, 1), 0xFF000000u);
    // A compositor setting reaches the blend: opacity 64 makes level 8.
    g->getFancyHelper()->setScales(64, 128, 128, 128);
    g->drawImage(&src, 0, 0);
    EXPECT_EQ(px(dst, 1, 1), 0xFF000000u);   // (clipped away at x 1)
    Image empty(1, 1);
    // A flushed image still reports a size, so it is the missing bitmap that makes drawImage
    // return false; a null image gives the same answer.
    empty.flush();
    EXPECT_FALSE(g->drawImage(&empty, 0, 0));
    EXPECT_FALSE(g->drawImage(nullptr, 0, 0));
}

TEST(GraphicsOnImage, ImageThatIsAlsoATargetBlitsFromItsOwnDC) {
    Image a(3, 3), b(3, 3);
    Ref<Graphics> ga = Ref<Graphics>::adopt(a.getGraphics());
    ga->setColor(lang::Color(0xFF123456u));
    ga->fillRect(0, 0, 3, 3);
    Ref<Graphics> gb = Ref<Graphics>::adopt(b.getGraphics());
    // The source already has a context of its own. A bitmap can be selected into just one DC at a
    // time, so the copy has to read from the DC that holds it.
    EXPECT_TRUE(gb->drawImage(&a, 0, 0));
    EXPECT_EQ(countPixels(b, 0xFF123456u), 9);
    // a's own context still draws: its bitmap never left its DC.
    ga->setColor(lang::Color(0xFF654321u));
    ga->fillRect(0, 0, 1, 1);
    EXPECT_EQ(px(a, 0, 0), 0xFF654321u);
    // An image without its own DC goes through the blit DC and comes back out.
    Image c(2, 2);
    c.getPixels()[3] = 0xFFABCDEFu;
    // Index 3 in a 2 by 2 image is pixel (1,1). Drawn at (1,1), it lands on (2,2) of b.
    EXPECT_TRUE(gb->drawImage(&c, 1, 1));
    EXPECT_EQ(px(b, 2, 2), 0xFFABCDEFu);
    // The stock bitmap being back in the blit DC proves that c's bitmap was taken out again. If it
    // stayed selected, c could not get a working context below.
    EXPECT_EQ(plat::getCurrentBitmap(gb->getBlitDC()->getHandle()), plat::getStockBitmap());
    Ref<Graphics> gc = Ref<Graphics>::adopt(c.getGraphics());   // c's bitmap is free for its own DC
    gc->setColor(lang::Color(0xFF000001u));
    gc->fillRect(0, 0, 2, 2);
    EXPECT_EQ(countPixels(c, 0xFF000001u), 4);
}

TEST(GraphicsOnImage, DerivedContextsShareTheCompositorAndOrigin) {
    Image img(4, 4);
    Ref<Graphics> g = Ref<Graphics>::adopt(img.getGraphics());
    // Asking again returns the same pointer, and so does a derived context, so a scale set through
    // one of them applies to the others as well.
    FancyHelper* h = g->getFancyHelper();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g->getFancyHelper(), h);
    g->setOrigin(2, 3);
    Ref<Graphics> d = Ref<Graphics>::adopt(g->create());
    EXPECT_EQ(d->getFancyHelper(), h);
    EXPECT_EQ(d->getOriginX(), 2);
    EXPECT_EQ(d->getOriginY(), 3);
    EXPECT_TRUE(d->isInstanceOf("GraphicsI"));
    // The lower-case spelling matches too, although the class is written GraphicsW elsewhere here.
    EXPECT_TRUE(d->isInstanceOf("graphicsw"));
    EXPECT_TRUE(d->isInstanceOf("Graphics"));
    EXPECT_FALSE(d->isInstanceOf("Image"));
}

TEST(GraphicsOnImage, DrawStringPutsTheBaselineAtY) {
    if (!plat::getStockFont()) GTEST_SKIP() << "no fonts";
    Image img(60, 30);
    Ref<Graphics> g = Ref<Graphics>::adopt(img.getGraphics());
    g->setColor(lang::Color(0xFFFFFFFFu));
    g->drawString(lang::String("HH"), 2, 20);
    // Start values outside the 30 rows, so the first lit pixel replaces both, and bottom stays -1
    // if no text was drawn.
    int top = 99, bottom = -1;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 60; x++)
            if (px(img, x, y) & 0x00FFFFFFu) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "no text drawn";
    // H has no descender, so its lowest row is the one just above the baseline: y 20 gives row 19.
    EXPECT_EQ(bottom, 19);   // letters sit on row 20's top edge
    EXPECT_LT(top, 14);
    g->drawString(lang::String(""), 2, 20);   // nothing, no crash
}

TEST(Regions, EmptyIntersectsEverything) {
    Region r;
    lang::Rectangle far(20, 20, 5, 5), near(5, 5, 10, 10);
    EXPECT_TRUE(r.intersects(&far));
    r.add(0, 0, 10, 10);
    EXPECT_FALSE(r.intersects(&far));
    EXPECT_TRUE(r.intersects(&near));
    // Moves the region from 0..10 to 15..25 on both axes, which now overlaps the far rectangle at
    // 20..25.
    r.translate(15, 15);
    EXPECT_TRUE(r.intersects(&far));
    r.clear();
    EXPECT_EQ(r.getHandle(), nullptr);
    EXPECT_TRUE(r.intersects(&far));
}

TEST(DeviceContexts, TempDCNeverReleasesAndMemoryDCIsDeleted) {
    plat::Hdc mem = plat::createCompatibleDC(nullptr);
    {
        // Wraps a DC that the test created and still owns. Wrapper and context are both released
        // by the end of the block, and neither may delete the DC.
        CTempDC* t = new CTempDC(mem);
        Ref<Graphics> g = Ref<Graphics>::adopt(new GraphicsW(t));
        t->release();
    }
    // Still a live DC: a bitmap can be selected into it.
    plat::Hbitmap bmp = plat::createDIBSection(1, 1, nullptr);
    EXPECT_NE(plat::selectBitmap(mem, bmp), nullptr);
    // The bitmap is still selected into the DC, so the DC goes first and the bitmap after it.
    plat::deleteDC(mem);
    plat::deleteBitmap(bmp);
    Ref<CMainDC> screen = Ref<CMainDC>::adopt(new CMainDC());
    EXPECT_NE(screen->getHandle(), nullptr);
    EXPECT_TRUE(screen->isInstanceOf("CDC"));
}

}  // namespace
