// Choosing the player's language from the environment as the C library
// orders it, and the Latin-1 <-> UTF-8 steps between catalogues and the
// game's texts.
#include "platform/Language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> kBuilt = {"de", "fr", "es", "it", "pt_BR", "nl", "sv"};

struct Case {
    const char *language, *lcAll, *lcMessages, *lang;
    const char* chosen;
};

}  // namespace

TEST(Language, ChosenFromTheEnvironmentInTheCLibrarysOrder) {
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, ""},                    // nothing set: English
        {"fr", nullptr, nullptr, nullptr, "fr"},                     // LANGUAGE alone is enough
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},            // LANG alone, territory and codeset dropped
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt_BR"},         // a territory the catalogue has
        {nullptr, nullptr, nullptr, "pt_PT.UTF-8", ""},              // one it has not: no pt catalogue
        {nullptr, nullptr, nullptr, "sv_SE.UTF-8@euro", "sv"},       // a modifier
        {nullptr, "it_IT.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "it"},  // LC_ALL first
        {nullptr, nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},      // then LC_MESSAGES
        {nullptr, "", "", "nl_NL.UTF-8", "nl"},                      // empty counts as unset
        {"es:de", nullptr, nullptr, "fr_FR.UTF-8", "es"},            // LANGUAGE before the locale
        {"ja:de", nullptr, nullptr, "fr_FR.UTF-8", "de"},            // its list in order, past one we lack
        {"ja:ko", nullptr, nullptr, "fr_FR.UTF-8", "fr"},            // none of it: the locale
        {"en:de", nullptr, nullptr, nullptr, ""},                    // English asked for first
        {nullptr, nullptr, nullptr, "en_GB.UTF-8", ""},
        {"de", "C", nullptr, nullptr, ""},                           // the C locale ignores LANGUAGE
        {"de", "POSIX", nullptr, nullptr, ""},
        {"de", nullptr, nullptr, "C.UTF-8", "de"},                   // C.UTF-8 does not
        {nullptr, nullptr, nullptr, "C.UTF-8", ""},
        {":::", nullptr, nullptr, nullptr, ""},                      // odd values stay English
        {"../../etc", nullptr, nullptr, "/x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::chooseLanguage(c.language, c.lcAll, c.lcMessages, c.lang, kBuilt), c.chosen)
            << "LANGUAGE=" << (c.language ? c.language : "-") << " LC_ALL=" << (c.lcAll ? c.lcAll : "-")
            << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "-") << " LANG=" << (c.lang ? c.lang : "-");
}

TEST(Language, TheBuildKnowsItsLanguages) { EXPECT_EQ(plat::builtLanguages(), kBuilt); }

TEST(Language, EnglishIsTheTextsThemselves) {
    // Without initLanguage the game is English: tr hands back its argument.
    const char* id = "Options";
    EXPECT_EQ(plat::tr(id), id);
    EXPECT_STREQ(plat::trn("%d day", "%d days", 1), "%d day");
    EXPECT_STREQ(plat::trn("%d day", "%d days", 2), "%d days");
    EXPECT_STREQ(plat::trn("%d day", "%d days", 0), "%d days");
    EXPECT_STREQ(plat::tr(""), "");
    EXPECT_EQ(plat::currentLanguage(), "");
}

TEST(Language, Latin1AndUtf8) {
    const struct { const char *utf8, *latin1; } cases[] = {
        {"Options", "Options"},
        {"L\xC3\xB6schen \xC3\xA9\xC3\xA0\xC3\xB1\xC3\xA7\xC3\x85", "L\xF6schen \xE9\xE0\xF1\xE7\xC5"},
        {"\xC2\xB7", "\xB7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plat::toLatin1(c.utf8), c.latin1) << c.utf8;
        EXPECT_EQ(plat::fromLatin1(c.latin1), c.utf8) << c.utf8;
    }
    // Past Latin-1, broken or cut sequences: one '?' each, never a crash.
    EXPECT_EQ(plat::toLatin1("a\xE2\x80\x9C" "b"), "a?b");
    EXPECT_EQ(plat::toLatin1("a\xC3"), "a?");
    EXPECT_EQ(plat::toLatin1("\xC3(x"), "?(x");
    EXPECT_EQ(plat::toLatin1("\xFF\xFE"), "??");
    EXPECT_EQ(plat::toLatin1(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Language, FormatText) {
    EXPECT_EQ(plat::formatText("First try: %s, level %d", "1,234", 7), "First try: 1,234, level 7");
    std::string big(1000, 'x');
    EXPECT_EQ(plat::formatText("<%s>", big.c_str()), "<" + big + ">");
}
