// The built asset list, pictures and sounds, read the way the game reads
// them: GameCanvas::loadAssetList over "+datfile" in the built library, then
// the loader thread's steps with our decoders and the sound library.
#include "app/GameCanvas.h"
#include "app/LoaderFrame.h"
#include "audio/AudioClip.h"
#include "gfx/Image.h"
#include "lang/Arrays.h"
#include "lang/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using lang::String;

namespace {

struct ShippedFrame : LoaderFrame {
    void setDirectory(const char* d) { directory = d; loadingStopped = false; }
};

// Keeps the pictures for the test to examine. It counts as configured once loadAssetList has
// filled the layout, so a list that could not be read makes the loader reject it.
struct ShippedCanvas : GameCanvas {
    std::vector<Image*> images;
    bool isConfigured() override { return layout.length() > 0; }
    void setAssets(lang::ImageArray* imgs, lang::ObjectArray* sounds) override {
        for (int i = 0; i < imgs->length(); i++) {
            Image* img = imgs->get(i);
            // The test's own reference keeps the picture alive until the destructor releases it.
            // Null pictures are stored too, so positions in the vector match those in the game's
            // list.
            if (img) img->addRef();
            images.push_back(img);
        }
        GameCanvas::setAssets(imgs, sounds);
    }
    ~ShippedCanvas() override {
        for (Image* i : images)
            if (i) i->release();
    }
    using GameCanvas::loadAssetList;
};

}  // namespace

TEST(ShippedAssets, EveryPictureDecodesAndEverySoundLoads) {
    std::string bin = std::getenv("QUADRILL_BIN_DIR");
    lang::resourceLibraryName = (bin + "/Quadrill.dll").c_str();
    // The sound library must be running before the loader makes the clips, since the checks below
    // expect them to be really loaded.
    ASSERT_TRUE(initSound(nullptr, -1));

    ShippedFrame* frame = new ShippedFrame;
    frame->setDirectory(bin.c_str());
    ShippedCanvas* c = new ShippedCanvas;
    c->init(bin.c_str(), nullptr, "+datfile", -1);
    // The names and the layout must be read before run(): the loader works from the names, and
    // isConfigured looks at the layout.
    c->loadAssetList(bin.c_str());
    ASSERT_GT(c->imageNames()->length(), 0);   // archives expand to several pictures
    ASSERT_EQ(c->soundNames()->length(), 18);
    ASSERT_GE(c->getLayout()->length(), 67);
    ASSERT_GE(c->getTextList()->length(), 9);

    c->addRef();
    frame->setCanvas(c);
    frame->run();
    ASSERT_EQ(c->images.size(), 35u);
    for (size_t i = 0; i < c->images.size(); i++) {
        Image* img = c->images[i];
        ASSERT_NE(img, nullptr) << "image " << i;
        EXPECT_TRUE(img->hasBitmap()) << "image " << i << " did not decode";
        EXPECT_GT(img->getWidth() * img->getHeight(), 0) << "image " << i;
    }
    // The cell size is taken from the layout, not written here as a number, so the block strip is
    // checked against the size the layout gives. With a cell of 20, for example, it would have to
    // be 20 wide and 440 high.
    int cell = (*c->getLayout())[2];
    EXPECT_EQ(c->images[6]->getWidth(), cell);
    EXPECT_EQ(c->images[6]->getHeight(), 22 * cell);   // the block strip's 22 frames
    EXPECT_EQ(c->images[7]->getWidth() % 15, 0);
    EXPECT_EQ(c->images[8]->getWidth() % 15, 0);
    EXPECT_EQ(c->images[0]->getWidth(), 640);
    EXPECT_EQ(c->images[0]->getHeight(), 480);
    // Sprites keep their transparency through the decoders.
    EXPECT_TRUE(c->images[6]->isCompositing());
    // The top byte of a pixel is its alpha, so 0 means the corner is fully transparent.
    EXPECT_EQ(c->images[6]->getPixels()[0] >> 24, 0u);   // a block's rounded corner

    lang::ObjectArray* clips = c->getClips();
    ASSERT_EQ(clips->length(), 18);
    for (int i = 0; i < 18; i++) {
        AudioClip* clip = static_cast<AudioClip*>((*clips)[i]);
        ASSERT_NE(clip, nullptr) << "sound " << i;
        // Streams may still be unloaded after the loader has run, so they are loaded here first;
        // the other kinds must already be loaded.
        if (clip->getKind() == AudioClip::STREAM) {
            EXPECT_TRUE(clip->ensureLoaded()) << "sound " << i;
        }
        EXPECT_TRUE(clip->isLoaded()) << "sound " << i << " " << clip->getName().text();
        EXPECT_FALSE(clip->loadFailed()) << "sound " << i;
    }
    EXPECT_EQ(static_cast<AudioClip*>((*clips)[16])->getKind(), AudioClip::MODULE);
    EXPECT_EQ(static_cast<AudioClip*>((*clips)[17])->getKind(), AudioClip::MODULE);

    // The canvas is stopped before the references go, and the sound library is closed last, after
    // the canvas and frame that used the clips have been released.
    c->stop();
    c->release();
    frame->release();
    closeSound();
    lang::resourceLibraryName = "";
}
