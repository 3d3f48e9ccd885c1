// A language at start: its catalogue through the C library's gettext even
// where the player's locale is not installed, its pictures from locale/LL/
// of the data folder, and English for every text and picture it lacks.
// Each test runs in a process of its own (initLanguage sets the process's
// language once).
#include "app/LoaderFrame.h"
#include "lang/String.h"
#include "platform/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "scratch_dir.h"

namespace {

std::string binDir() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe(buf, n > 0 ? size_t(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

// A data folder with the build's German catalogue and one German picture.
std::string germanData(const testutil::ScratchDir& scratch) {
    namespace fs = std::filesystem;
    std::string dir = scratch.path;
    fs::create_directories(dir + "/locale/de/LC_MESSAGES");
    fs::copy_file(binDir() + "/locale/de/LC_MESSAGES/quadrill.mo", dir + "/locale/de/LC_MESSAGES/quadrill.mo");
    std::ofstream(dir + "/locale/de/gameover.png") << "picture";
    return dir;
}

}  // namespace

TEST(LanguageFiles, LanguageAloneGivesTheCataloguesTextsAndPictures) {
    testutil::ScratchDir scratch("language");
    ASSERT_TRUE(scratch.ok());
    std::string dir = germanData(scratch);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);   // not generated on most test machines
    unsetenv("LANGUAGE");
    plat::initLanguage(dir);
    ASSERT_EQ(plat::currentLanguage(), "de");
    EXPECT_STREQ(plat::tr("Options"), "Optionen");
    EXPECT_STREQ(plat::tr("Clear the whole high-score table?"), "Die ganze Bestenliste l\xC3\xB6schen?");
    EXPECT_EQ(plat::toLatin1(plat::tr("Clear the whole high-score table?")), "Die ganze Bestenliste l\xF6schen?");
    EXPECT_STREQ(plat::trn("Streak: %d day, best %d", "Streak: %d days, best %d", 2), "Serie: %d Tage, beste %d");
    // A text the catalogue lacks stays English.
    EXPECT_STREQ(plat::tr("A text no catalogue has"), "A text no catalogue has");
    // Pictures: the language's own where it has one, else the English.
    lang::String d(dir.c_str());
    EXPECT_STREQ(LoaderFrame::languageCopy(lang::String("+gameover.png"), d).text(), "locale/de/gameover.png");
    EXPECT_STREQ(LoaderFrame::languageCopy(lang::String("gameover.png"), d).text(), "locale/de/gameover.png");
    EXPECT_EQ(LoaderFrame::languageCopy(lang::String("+timeup.png"), d).length(), 0);
    EXPECT_EQ(LoaderFrame::languageCopy(lang::String("buttons.bin"), d).length(), 0);
    EXPECT_EQ(LoaderFrame::languageCopy(lang::String("../gameover.png"), d).length(), 0);
}

TEST(LanguageFiles, AMissingCatalogueIsEnglishWithOneLine) {
    testutil::ScratchDir scratch("language");
    ASSERT_TRUE(scratch.ok());
    std::string dir = scratch.path;
    std::filesystem::create_directories(dir + "/locale/fr");
    std::ofstream(dir + "/locale/fr/gameover.png") << "picture";
    setenv("LANGUAGE", "fr", 1);
    testing::internal::CaptureStderr();
    plat::initLanguage(dir);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(plat::currentLanguage(), "");
    EXPECT_STREQ(plat::tr("Options"), "Options");
    EXPECT_EQ(err, "quadrill: " + dir + "/locale/fr/LC_MESSAGES/quadrill.mo: missing; the game is shown in English\n");
    // English pictures, whatever lies in the language's folder.
    EXPECT_EQ(LoaderFrame::languageCopy(lang::String("+gameover.png"), lang::String(dir.c_str())).length(), 0);
}
