// Where the program finds its data: beside itself in a build tree, else the
// installed data folder relative to it, wherever the tree was moved.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "scratch_dir.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

// Builds a fresh scratch tree for each test, holding both the share and the games layout but no
// Quadrill.dll. A test puts that file where it wants the data to be found, then compares the
// answer as a plain string.
class DataFolder : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override {
        std::string tmpl = testutil::makeScratchDir("data");
        ASSERT_FALSE(tmpl.empty());
        // Made canonical because the expected strings are built from root: were the scratch folder
        // reached through a link, a resolved answer would never equal them.
        root = fs::canonical(tmpl);
        fs::create_directories(root / "prefix/bin");
        fs::create_directories(root / "prefix/share/quadrill");
        fs::create_directories(root / "prefix/games");
        fs::create_directories(root / "prefix/share/games/quadrill");
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // lookup runs. The parent folder must already exist, as a stream that fails to open reports
    // nothing here.
    void touch(const fs::path& p) { std::ofstream(p) << "zip"; }
    std::string at(const char* rel) { return (root / rel).string(); }
};

}  // namespace

// Each row places at most one Quadrill.dll and asks from one program folder. In the "default
// layout" row, prefix/bin with ../share/quadrill leads to prefix/share/quadrill, which exists but
// is empty, so the program's own folder comes back.
TEST_F(DataFolder, TableOfLayouts) {
    struct Case {
        const char* name;
        const char* dll;        // where Quadrill.dll is made ("" none)
        const char* program;    // the program's folder
        const char* relative;   // the configured data folder
        const char* expected;   // relative to root; "" means the program's folder
    } cases[] = {
        {"build tree: beside the program", "prefix/bin/Quadrill.dll", "prefix/bin", "../share/quadrill", "prefix/bin"},
        {"installed: ../share/quadrill", "prefix/share/quadrill/Quadrill.dll", "prefix/bin", "../share/quadrill",
         "prefix/share/quadrill"},
        {"games layout", "prefix/share/games/quadrill/Quadrill.dll", "prefix/games", "../share/games/quadrill",
         "prefix/share/games/quadrill"},
        {"games data, default layout looked for", "prefix/share/games/quadrill/Quadrill.dll", "prefix/bin",
         "../share/quadrill", ""},
        {"no data anywhere", "", "prefix/bin", "../share/quadrill", ""},
        {"empty relative folder", "", "prefix/bin", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one tree, so the last row's file has to go first: left in prefix/bin, it
        // would win in the second row. Removing a file that isn't there is no error.
        fs::remove(root / "prefix/bin/Quadrill.dll");
        fs::remove(root / "prefix/share/quadrill/Quadrill.dll");
        fs::remove(root / "prefix/share/games/quadrill/Quadrill.dll");
        if (*c.dll) touch(root / c.dll);
        std::string want = *c.expected ? at(c.expected) : at(c.program);
        EXPECT_EQ(findDataDirectory(at(c.program), c.relative), want);
    }
}

TEST_F(DataFolder, BesideTheProgramWinsOverTheInstalledFolder) {
    touch(root / "prefix/bin/Quadrill.dll");
    touch(root / "prefix/share/quadrill/Quadrill.dll");
    EXPECT_EQ(findDataDirectory(at("prefix/bin"), "../share/quadrill"), at("prefix/bin"));
}

TEST_F(DataFolder, AFolderNamedQuadrillDllIsNotTheLibrary) {
    // A directory takes the file's name, so a check for mere existence would wrongly stop at
    // prefix/bin.
    fs::create_directories(root / "prefix/bin/Quadrill.dll");
    touch(root / "prefix/share/quadrill/Quadrill.dll");
    EXPECT_EQ(findDataDirectory(at("prefix/bin"), "../share/quadrill"), at("prefix/share/quadrill"));
}

TEST_F(DataFolder, AMovedTreeFindsItsDataAtItsNewPlace) {
    touch(root / "prefix/share/quadrill/Quadrill.dll");
    // Renamed after the file is placed, so no path under the old prefix is valid any more and only
    // one worked out from moved/bin can match.
    fs::rename(root / "prefix", root / "moved");
    EXPECT_EQ(findDataDirectory(at("moved/bin"), "../share/quadrill"), at("moved/share/quadrill"));
}

TEST_F(DataFolder, TheAnswerIsCanonicalThroughLinks) {
    touch(root / "prefix/share/quadrill/Quadrill.dll");
    // The link sits directly in root, so dropping ".." by text alone would give
    // root/share/quadrill, which doesn't exist.
    fs::create_directory_symlink(root / "prefix/bin", root / "linked-bin");
    // realpath resolves the link first, then "..": the real prefix's data.
    EXPECT_EQ(findDataDirectory(at("linked-bin"), "../share/quadrill"), at("prefix/share/quadrill"));
}

TEST(Process, DataDirectoryOfATestIsTheBuildsProgramFolder) {
    // The test programs live beside Quadrill.dll in the build tree.
    const char* bin = std::getenv("QUADRILL_BIN_DIR");
    // Fatal, because a null pointer must not reach the path built from it below.
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(dataDirectory(), fs::canonical(bin).string());
    // Compares addresses, not text: both calls must return a reference to the same string.
    EXPECT_EQ(&dataDirectory(), &dataDirectory()) << "computed once";
}

TEST(Process, ConfiguredDataFolderIsRelative) {
    std::string rel = relativeDataDirectory();
    ASSERT_FALSE(rel.empty());
    EXPECT_NE(rel[0], '/') << "an absolute folder would tie the install to one prefix: " << rel;
    EXPECT_NE(rel.find("quadrill"), std::string::npos) << rel;
}

// Encoding goes byte by byte with capital hex digits, so the two UTF-8 bytes of one accented
// letter become %C3%A9. Slashes stay, and a literal percent sign turns into %25.
TEST(Process, FileUrlsEncodeWhatAnAddressCannotHold) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/usr/share/games/quadrill", "file:///usr/share/games/quadrill"},
        {"/home/ann/My Games/q", "file:///home/ann/My%20Games/q"},
        {"/a%b#c?d", "file:///a%25b%23c%3Fd"},
        {"/caf\xc3\xa9", "file:///caf%C3%A9"},
        {"/x\ny", "file:///x%0Ay"},
        {"/keep-._~", "file:///keep-._~"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileUrl(c.path), c.url) << c.path;
}
