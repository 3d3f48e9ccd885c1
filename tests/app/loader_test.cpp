// Asset loading: archives written by our own archive tool (and damaged
// copies of them), name marks and suffixes, the resource library, and the
// canvas's verdict on the list.
#include "app/ArchiveFormat.h"
#include "app/GameCanvas.h"
#include "app/LoaderFrame.h"
#include "audio/AudioClip.h"
#include "gfx/Image.h"
#include "lang/Arrays.h"
#include "lang/Exception.h"
#include "lang/Streams.h"
#include "lang/Vector.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/window_test_util.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>
#include "scratch_dir.h"

using lang::String;

namespace {

// A 1x1 GIF: white pixel.
const unsigned char kGif[] = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
    0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};

std::string tempDir() { return testutil::freshScratchDir("loader"); }

// An existing file is emptied first, so a test can write the same name again for its next case. An
// empty vector gives an empty file, which the "empty file" case relies on.
void writeBytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A file that can't be opened reads as an empty vector, so callers first assert that the tool
// succeeded before they index into the result.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs the project's archive tool.
bool archiveTool(const std::string& out, const std::vector<std::string>& inputs) {
    // With the variable unset this returns false, and the callers' ASSERT_TRUE then fails the test
    // instead of skipping it. Paths go to the shell in single quotes, so they must not contain one
    // themselves. An input of "-" becomes an entry of length 0, which loads as a null picture.
    const char* tool = std::getenv("QUADRILL_ARCHIVE_TOOL");
    if (!tool) return false;
    std::string cmd = std::string(tool) + " '" + out + "'";
    for (auto& i : inputs) cmd += " '" + i + "'";
    return std::system(cmd.c_str()) == 0;
}

// Builds headers and lengths by hand, four bytes to a word with the high byte first. Negative
// words pass through as two's complement: -5 becomes FF FF FF FB.
std::vector<unsigned char> be(std::initializer_list<int> words) {
    std::vector<unsigned char> out;
    for (int w : words) {
        unsigned char b[4];
        archive::writeBE32(b, unsigned(w));
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

// Opens up the members that the loader's normal start would set, so that a test can call run()
// directly. onClose counts and does nothing else, so the window stays until the test destroys it.
struct TestFrame : LoaderFrame {
    int closes = 0;
    void setDirectory(const std::string& d) { directory = d.c_str(); }
    void onClose() override { closes++; }
    void setStopped(bool s) { loadingStopped = s; }
};

// Stands in for the game's canvas and records what the loader hands over. imagesGiven stays at -1
// until setAssets is called, which tells "never called" apart from "called with an empty list".
struct TestCanvas : GameCanvas {
    bool configured = true;
    int imagesGiven = -1;
    std::vector<int> widths;   // -1 for a null image
    bool isConfigured() override { return configured; }
    void setNames(std::vector<std::string> images, std::vector<std::string> sounds) {
        imageNameList.setLength(int(images.size()));
        for (size_t i = 0; i < images.size(); i++) imageNameList[int(i)] = new String(images[i].c_str());
        soundNameList.setLength(int(sounds.size()));
        for (size_t i = 0; i < sounds.size(); i++) soundNameList[int(i)] = new String(sounds[i].c_str());
    }
    // Takes the widths first and then passes both lists on to GameCanvas, whose own state
    // (areAssetsSet, getClips, isRunning) the tests check afterwards.
    void setAssets(lang::ImageArray* images, lang::ObjectArray* sounds) override {
        imagesGiven = images->length();
        for (int i = 0; i < images->length(); i++) {
            Image* img = images->get(i);
            widths.push_back(img ? img->getWidth() : -1);
        }
        GameCanvas::setAssets(images, sounds);
    }
};

// Gives the tests a scratch folder holding pic.gif and a frame that reads from it. Tests that need
// a canvas make their own and hand it to the frame; the others call load() or the frame's methods
// directly.
class Loader : public ::testing::Test {
protected:
    std::string dir;
    TestFrame* frame = nullptr;
    void SetUp() override {
        dir = tempDir();
        frame = new TestFrame;
        frame->setDirectory(dir);
        frame->setStopped(false);   // as startLoading leaves it for the loader
        writeBytes(dir + "/pic.gif", std::vector<unsigned char>(kGif, kGif + sizeof kGif));
    }
    void TearDown() override {
        // Tests that use load() alone never set a canvas, so it may be null here. Where there is
        // one, it is stopped and shut down while the frame still holds it, after the test has
        // dropped its own reference.
        if (frame->getCanvas()) {
            frame->getCanvas()->stop();
            frame->getCanvas()->shutdown();
        }
        frame->release();
        // The library name is a global, so it is cleared here to keep one test's library from
        // reaching the next.
        lang::resourceLibraryName = "";
    }
    // The images one archive adds, as widths (-1: a null entry).
    std::vector<int> load(const std::string& name) {
        // In the result -1 is a null entry and 0 is a picture object that did not decode. An entry
        // that was skipped leaves no element at all, so the length of the result matters as much
        // as its values.
        lang::Vector list(4);
        frame->loadArchive(name.c_str(), &list);
        std::vector<int> w;
        for (int i = 0; i < list.size(); i++) {
            Image* img = static_cast<Image*>(list.elementAt(i));
            w.push_back(img ? img->getWidth() : -1);
        }
        return w;
    }
};

}  // namespace

TEST_F(Loader, ArchivesWrittenByTheTool) {
    ASSERT_TRUE(archiveTool(dir + "/three.bin", {"-", dir + "/pic.gif", "-"}));
    std::vector<unsigned char> a = readBytes(dir + "/three.bin");
    ASSERT_EQ(archive::readBE32(a.data()), 3u);
    ASSERT_EQ(archive::readBE32(a.data() + 4), a.size());
    // Offset 16 follows from the layout: 8 bytes of header, 4 for the first entry's zero length, 4
    // for the second entry's length, then the picture. XOR with the key gives back the first
    // letter of "GIF89a".
    EXPECT_EQ(a[16] ^ archive::XOR_KEY, 'G');   // the data is scrambled
    EXPECT_EQ(load("three.bin"), (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(load("missing.bin"), std::vector<int>{});

    // A declared size that lets the second entry pass its end: only the first.
    std::vector<unsigned char> two = a;
    // Count 2 and size 26 replace the first 8 bytes; the entries stay as the tool wrote them. The
    // GIF is 35 bytes and starts at 16, so it would end at 51, past the declared 26. The null
    // entry before it is kept.
    std::vector<unsigned char> hdr = be({2, 8 + 4 + 0 + 4 + 10});
    std::copy(hdr.begin(), hdr.end(), two.begin());
    writeBytes(dir + "/short.bin", two);
    EXPECT_EQ(load("short.bin"), (std::vector<int>{-1}));

    // Cut inside the picture: the picture is skipped, later lengths read as -1.
    std::vector<unsigned char> cut(a.begin(), a.begin() + 8 + 4 + 4 + 10);
    // Here the header still declares the full 55 bytes, but the file ends after 26, ten bytes into
    // the picture. This tests the real end of the data, where the case above tests the declared
    // one.
    writeBytes(dir + "/cut.bin", cut);
    EXPECT_EQ(load("cut.bin"), (std::vector<int>{-1}));
}

TEST_F(Loader, ArchiveHeaderAndEntryCases) {
    std::vector<unsigned char> gif(kGif, kGif + sizeof kGif);
    // The loader unscrambles the entries it reads, so hand-made pictures must be scrambled in the
    // same way or they would not decode.
    for (auto& b : gif) b ^= archive::XOR_KEY;
    auto withEntries = [&](std::vector<unsigned char> head, std::vector<std::vector<unsigned char>> entries) {
        for (auto& e : entries) head.insert(head.end(), e.begin(), e.end());
        return head;
    };
    int L = int(gif.size());
    std::vector<unsigned char> lenL = be({L});
    lenL.insert(lenL.end(), gif.begin(), gif.end());
    // In "two tens" the first entry ends at 22 and the second would end at 36, past 28; the first
    // is no picture, so its width is 0. The length -5 uses up its four bytes and adds nothing, and
    // the next two entries still load. For the large counts, 4 x (2^30 + 1) wraps to 4 in 32 bits
    // and 4 x (2^31 - 1) to -4 when signed, so a 32-bit product would look small enough for the
    // declared size.
    struct { const char* what; std::vector<unsigned char> bytes; std::vector<int> expect; } cases[] = {
        {"the Part's three entries", withEntries(be({3, 8 + 12 + L}), {be({0}), lenL, be({0})}), {-1, 1, -1}},
        {"declared size below 4 x N", withEntries(be({3, 11}), {be({0}), be({0}), be({0})}), {}},
        {"no entries", be({0, 8}), {}},
        {"declared size too large", withEntries(be({1, 10000001}), {lenL}), {}},
        {"two tens in 28 bytes", withEntries(be({2, 28, 10}), {std::vector<unsigned char>(10, 1), be({10}), std::vector<unsigned char>(10, 1)}), {0}},
        {"a negative length adds nothing", withEntries(be({3, 1000, -5}), {be({0}), lenL}), {-1, 1}},
        {"empty file", {}, {}},
        {"header cut short", {0, 0, 0}, {}},
        // 4 x N overflows 32 bits: the 8-byte header must not pass.
        {"entry count 2^30 + 1", withEntries(be({0x40000001, 10000000}), {std::vector<unsigned char>(1 << 20, 0)}), {}},
        {"entry count 2^31 - 1", withEntries(be({0x7FFFFFFF, 10000000}), {std::vector<unsigned char>(4096, 0)}), {}},
    };
    for (auto& c : cases) {
        writeBytes(dir + "/case.bin", c.bytes);
        EXPECT_EQ(load("case.bin"), c.expect) << c.what;
    }
}

TEST_F(Loader, NamesMarksSuffixesAndTheStopFlag) {
    ASSERT_TRUE(archiveTool(dir + "/pack.bin", {dir + "/pic.gif", dir + "/pic.gif"}));
    std::vector<unsigned char> gif(kGif, kGif + sizeof kGif);
    // This needs a file system that tells capitals from small letters; elsewhere the GIF would
    // overwrite pack.bin.
    writeBytes(dir + "/PACK.BIN", gif);   // capital suffix: one picture, not an archive
    TestCanvas* c = new TestCanvas;
    c->setNames({"pic.gif", "*pic.gif", "", "pack.bin", "*pack.bin", "PACK.BIN", "nothing.png"},
                {"a.wav", "*a.wav", "m.mod", "*m.mod", "", "tune.xm"});
    // This reference belongs to the test and is paired with the release at its end, so the canvas
    // can still be examined after the frame has been given it.
    c->addRef();
    frame->setCanvas(c);
    // The loader's work runs in the test's own thread, so the results can be checked as soon as
    // the call returns.
    frame->run();
    // 7 names give 1 + 1 + null + 2 + 2 + 1 + 1 entries; a missing picture is empty, not null.
    EXPECT_EQ(c->imagesGiven, 9);
    EXPECT_EQ(c->widths, (std::vector<int>{1, 1, -1, 1, 1, 1, 1, 1, 0}));
    lang::ObjectArray* clips = c->getClips();
    ASSERT_EQ(clips->length(), 6);
    // Not to be used on entry 4, which is null and is compared directly. No sound file is written
    // in this test, so the kinds come from the names: "*" turns a .wav from SAMPLE into STREAM but
    // leaves a .mod as MODULE.
    auto kind = [&](int i) { return static_cast<AudioClip*>((*clips)[i])->getKind(); };
    EXPECT_EQ(kind(0), AudioClip::SAMPLE);
    EXPECT_EQ(kind(1), AudioClip::STREAM);
    EXPECT_EQ(kind(2), AudioClip::MODULE);
    EXPECT_EQ(kind(3), AudioClip::MODULE);
    EXPECT_EQ((*clips)[4], nullptr);
    EXPECT_EQ(kind(5), AudioClip::MODULE);
    EXPECT_TRUE(c->areAssetsSet());
    EXPECT_TRUE(c->isRunning());
    EXPECT_EQ(c->imageNames()->length(), 0);   // the names are not kept
    c->release();
}

TEST_F(Loader, StopFlagHandsNothingOver) {
    TestCanvas* c = new TestCanvas;
    c->setNames({"pic.gif", "pic.gif"}, {"a.wav"});
    c->addRef();
    frame->setCanvas(c);
    // Undoes what SetUp did. With the flag set before run(), setAssets is never reached, although
    // the picture exists and the canvas would accept the list.
    frame->setStopped(true);
    frame->run();
    EXPECT_EQ(c->imagesGiven, -1);
    EXPECT_FALSE(c->areAssetsSet());
    EXPECT_FALSE(c->isRunning());
    c->release();
}

TEST_F(Loader, RejectedListClosesTheProgram) {
    lang::Rectangle r(0, 0, 640, 480);
    // The close request needs a real window to arrive at, so this test creates one where the
    // others do without.
    ASSERT_TRUE(frame->create(nullptr, &r));
    TestCanvas* c = new TestCanvas;
    c->configured = false;
    c->setNames({"pic.gif"}, {"a.wav"});
    c->addRef();
    frame->setCanvas(c);
    frame->run();
    EXPECT_EQ(c->imagesGiven, -1);
    EXPECT_FALSE(c->isRunning());
    // run() has returned by now, but the close arrives through the window's messages, so they are
    // pumped until onClose has counted it.
    wtest::pumpUntil([&] { return frame->closes != 0; }, 500);
    EXPECT_EQ(frame->closes, 1);
    EXPECT_EQ(frame->getExitCode(), 1);   // a failed start
    plat::destroyWindow(frame->getHwnd());
    c->release();
}

// The canvas would report itself as configured, so the exit code of 1 does not come from its
// verdict. One sound name is not enough to go on with when the library is missing and there are no
// picture names.
TEST_F(Loader, MissingResourceLibraryWithNoNamesStopsAtOnce) {
    lang::resourceLibraryName = (dir + "/Absent.dll").c_str();
    TestCanvas* c = new TestCanvas;
    c->setNames({}, {"a.wav"});
    c->addRef();
    frame->setCanvas(c);
    EXPECT_EQ(frame->getExitCode(), 0);
    frame->run();
    EXPECT_EQ(c->imagesGiven, -1);
    EXPECT_FALSE(c->isRunning());
    EXPECT_EQ(frame->getExitCode(), 1);
    c->release();
}

TEST_F(Loader, ResourceNamesComeFromTheLibrary) {
    std::string lib = dir + "/Quadrill.dll";
    int err = 0;
    zip_t* z = zip_open(lib.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    // The library is a zip in which resource "pic" is stored as "FILE/pic". libzip does not copy
    // the buffer and, with the last argument 0, does not free it; it reads the bytes in zip_close,
    // so they must live until then.
    zip_file_add(z, "FILE/pic", zip_source_buffer(z, kGif, sizeof kGif, 0), 0);
    ASSERT_EQ(zip_close(z), 0);
    lang::resourceLibraryName = lib.c_str();
    TestCanvas* c = new TestCanvas;
    c->setNames({"+pic", "*+pic", "+absent"}, {});
    c->addRef();
    frame->setCanvas(c);
    testing::internal::CaptureStderr();
    frame->run();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c->widths, (std::vector<int>{1, 1, 0}));
    // The resource that is not there, by library and name; nothing else.
    EXPECT_NE(out.find(lib + ":absent: missing\n"), std::string::npos) << out;
    // The search also covers the word "picture", so no damage report may appear for the resource
    // that loaded.
    EXPECT_EQ(out.find("pic"), std::string::npos) << out;
    c->release();

    // A library that cannot be loaded: its own box per resource stream as
    // always, and the report adds no box of its own.
    lang::resourceLibraryName = (dir + "/Absent.dll").c_str();
    testing::internal::CaptureStderr();
    Image* img = frame->makeImage("+pic");
    out = testing::internal::GetCapturedStderr();
    img->release();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;   // the box's text and one report
    EXPECT_NE(out.find("Absent.dll:pic: missing"), std::string::npos) << out;
}

// Names are relative to the game's folder: "..", absolute paths and
// backslash spellings of them read as missing.
TEST_F(Loader, NamesOutsideTheFolderReadAsMissing) {
    // The game's folder is one level below the files to be kept out. pic.gif and outside.bin
    // really exist up there, so an empty result means the name was turned down, not that there was
    // nothing to find.
    std::string inner = dir + "/inner";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    ASSERT_TRUE(archiveTool(dir + "/outside.bin", {dir + "/pic.gif"}));
    frame->setDirectory(inner);
    writeBytes(inner + "/here.gif", std::vector<unsigned char>(kGif, kGif + sizeof kGif));
    ASSERT_EQ(mkdir((inner + "/sub").c_str(), 0700), 0);
    writeBytes(inner + "/sub/deep.gif", std::vector<unsigned char>(kGif, kGif + sizeof kGif));
    writeBytes(inner + "/..gif", std::vector<unsigned char>(kGif, kGif + sizeof kGif));
    struct { std::string name; bool inside; } cases[] = {
        {"here.gif", true},
        {"sub/deep.gif", true},
        {"sub\\deep.gif", true},
        {"../pic.gif", false},
        {"sub/../../pic.gif", false},
        {"..\\pic.gif", false},
        {dir + "/pic.gif", false},
        {"\\tmp\\x.gif", false},
        {"..", false},
        {"..gif", true},   // only a whole ".." component leaves
    };
    for (auto& c : cases) {
        EXPECT_EQ(LoaderFrame::isInsideName(c.name.c_str()), c.inside) << c.name;
        testing::internal::CaptureStderr();
        Image* img = frame->makeImage(c.name.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        // "sub\\deep.gif" is the one inside name with a backslash; it is checked by isInsideName
        // and its width is left open. The outside names must all give an empty picture, however
        // they are spelt.
        if (c.name.find('\\') == std::string::npos || !c.inside) {
            EXPECT_EQ(img->getWidth(), c.inside ? 1 : 0) << c.name;
        }
        if (!c.inside) {
            EXPECT_NE(err.find("refused"), std::string::npos) << c.name << ": " << err;
        }
        img->release();
    }
    EXPECT_EQ(load("../outside.bin"), std::vector<int>{});
    EXPECT_EQ(load(dir + "/outside.bin"), std::vector<int>{});
    AudioClip* clip = frame->loadAudio("../x.wav", true);
    EXPECT_FALSE(clip->isLoaded());
    clip->release();
}

// Every missing or damaged file gives one line on standard error with its
// path and what is wrong; a good one gives none.
TEST_F(Loader, DamagedFilesSayWhatIsDamaged) {
    std::vector<unsigned char> gif(kGif, kGif + sizeof kGif);
    writeBytes(dir + "/cut.gif", std::vector<unsigned char>(gif.begin(), gif.begin() + 6));
    writeBytes(dir + "/notapicture.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    ASSERT_TRUE(archiveTool(dir + "/good.bin", {dir + "/pic.gif", "-", dir + "/pic.gif"}));
    std::vector<unsigned char> a = readBytes(dir + "/good.bin");
    // Entries count from 0 and "-" is entry 1, so losing the last three bytes damages entry 2, the
    // second picture.
    writeBytes(dir + "/short.bin", std::vector<unsigned char>(a.begin(), a.end() - 3));
    writeBytes(dir + "/header.bin", be({0, 8}));
    std::vector<unsigned char> bad = a;
    // In this archive the picture comes first and its data starts at 8 + 4 = 12, so offset 16 is
    // the fifth byte of the signature, the '9' of "GIF89a". Flipping its bits in the scrambled
    // data flips them in the unscrambled byte as well.
    bad[16] ^= 0xFF;   // the first picture's signature
    writeBytes(dir + "/badentry.bin", bad);
    struct { const char* name; const char* expect; } cases[] = {
        {"pic.gif", nullptr},
        {"good.bin", nullptr},
        {"missing.png", "/missing.png: missing"},
        {"cut.gif", "/cut.gif: damaged: not a readable picture"},
        {"notapicture.png", "/notapicture.png: damaged: not a readable picture"},
        {"nothere.bin", "/nothere.bin: missing"},
        {"short.bin", "/short.bin: damaged: entry 2 cut short"},
        {"header.bin", "/header.bin: damaged: bad header"},
        {"badentry.bin", "/badentry.bin: damaged: entry 0 is not a readable picture"},
    };
    for (auto& c : cases) {
        lang::Vector list(4);
        testing::internal::CaptureStderr();
        // loadImage takes archives and single pictures alike and chooses by suffix, so one loop
        // covers both.
        frame->loadImage(c.name, &list);
        std::string err = testing::internal::GetCapturedStderr();
        if (!c.expect) {
            EXPECT_EQ(err, "") << c.name;
            continue;
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(dir + c.expect), std::string::npos) << c.name << ": " << err;
    }
}

// After the first four bytes two are left, too few for another number, and the read gives -1.
// Taken as an entry length this is negative, so a cut archive adds nothing more.
TEST(LoaderInts, BigEndianAndPastTheEnd) {
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF};
    lang::ByteArrayInputStream* s = new lang::ByteArrayInputStream(bytes, 6);
    EXPECT_EQ(LoaderFrame::readInt(s), 0x01020304);
    EXPECT_EQ(LoaderFrame::readInt(s), -1);   // runs past the end
    s->release();
}
