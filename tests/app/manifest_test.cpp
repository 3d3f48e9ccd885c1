// The data manifest: our SHA-256, the build's manifest of its own data
// folder, and the check's verdict on damaged, cut and missing files.
#include "app/GameCanvas.h"
#include "app/LoaderFrame.h"
#include "app/Manifest.h"
#include "lang/Arrays.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "scratch_dir.h"

namespace {

std::string hashOf(const std::string& s) {
    return manifest::sha256(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

std::string binDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

TEST(Manifest, Sha256KnownAnswers) {
    EXPECT_EQ(hashOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hashOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the first block.
    EXPECT_EQ(hashOf("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hashOf(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(hashOf(std::string(64, 'x')).size(), 64u);
}

// The build writes the manifest of the data folder beside the program; our
// check agrees with it (sizes and SHA-256 as CMake computed them).
TEST(Manifest, TheBuildsDataFolderMatchesItsManifest) {
    std::vector<manifest::Problem> problems;
    ASSERT_TRUE(manifest::check(binDir(), &problems)) << "no manifest in " << binDir();
    for (auto& p : problems) ADD_FAILURE() << p.name << ": " << p.why;
    std::ifstream f(binDir() + "/" + manifest::FILE_NAME);
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (const char* name : {"Quadrill.dll\t", "buttons.bin\t", "menu.bin\t", "options.bin\t", "info.jpg\t"})
        EXPECT_NE(all.find(std::string("\n") + name), std::string::npos) << name;
}

TEST(Manifest, DamagedCutAndMissingFilesAreNamed) {
    testutil::ScratchDir scratch("manifest");
    ASSERT_TRUE(scratch.ok());
    std::string dir = scratch.path;
    std::string a = "first file", b = std::string(300, 'b'), c = "third", d = "fourth";
    std::string m = "# comment\n";
    for (auto& nv : {std::make_pair("a.bin", a), std::make_pair("b.png", b), std::make_pair("c.jpg", c),
                     std::make_pair("d.wav", d)})
        m += std::string(nv.first) + "\t" + std::to_string(nv.second.size()) + "\t" + hashOf(nv.second) + "\n";
    // A language's files are named by their path in the data folder.
    std::string e = "german picture";
    m += "locale/de/e.png\t" + std::to_string(e.size()) + "\t" + hashOf(e) + "\n";
    m += "locale/fr/f.png\t1\t" + hashOf("f") + "\n";
    m += "../outside\t1\t00\nbroken line\n/etc/passwd\t1\t00\nlocale/../x\t1\t00\nlocale//x\t1\t00\n"
         "./x\t1\t00\n";
    writeText(dir + "/" + manifest::FILE_NAME, m);
    writeText(dir + "/a.bin", a);
    ASSERT_EQ(mkdir((dir + "/locale").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/locale/de").c_str(), 0755), 0);
    writeText(dir + "/locale/de/e.png", e);
    writeText(dir + "/b.png", b.substr(0, 100));    // cut short
    std::string c2 = c;
    c2[2] ^= 1;
    writeText(dir + "/c.jpg", c2);                   // one bit changed
    std::vector<manifest::Problem> problems;
    ASSERT_TRUE(manifest::check(dir, &problems));
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].name, "b.png");
    EXPECT_EQ(problems[0].why, "damaged (100 bytes, 300 expected)");
    EXPECT_EQ(problems[1].name, "c.jpg");
    EXPECT_EQ(problems[1].why, "damaged (its contents differ)");
    EXPECT_EQ(problems[2].name, "d.wav");
    EXPECT_EQ(problems[2].why, "missing");
    EXPECT_EQ(problems[3].name, "locale/fr/f.png");
    EXPECT_EQ(problems[3].why, "missing");

    // At start the loader shows them in one box (under the dummy driver the
    // box's text goes to standard error) and goes on loading.
    struct Frame : LoaderFrame {
        Frame() { loadingStopped = false; }   // as startLoading leaves it
        void setDirectory(const std::string& dd) { directory = dd.c_str(); }
        void onClose() override {}
    };
    struct Canvas : GameCanvas {
        bool given = false;
        Canvas() {
            imageNameList.setLength(1);
            imageNameList[0] = new lang::String("c.jpg");
        }
        bool isConfigured() override { return true; }
        void setAssets(lang::ImageArray* i, lang::ObjectArray* s) override {
            given = true;
            GameCanvas::setAssets(i, s);
        }
    };
    Frame* frame = new Frame;
    frame->setDirectory(dir);
    Canvas* canvas = new Canvas;
    canvas->addRef();
    frame->setCanvas(canvas);
    testing::internal::CaptureStderr();
    frame->run();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(canvas->given) << "loading goes on";
    for (const char* s : {"b.png: damaged (100 bytes, 300 expected)", "c.jpg: damaged", "d.wav: missing", "reinstall"})
        EXPECT_NE(err.find(s), std::string::npos) << s << " in:\n" << err;
    EXPECT_EQ(err.find("a.bin"), std::string::npos) << err;
    canvas->stop();
    canvas->shutdown();
    canvas->release();
    frame->release();
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
