// The screens on the shipped assets: buttons are clicked where their
// pictures really are, and the replay tool itself is run as a program.
#include "Replay.h"
#include "rules_fixture.h"
#include "game/OptionsSprite.h"
#include "game/QuadrillCanvas.h"
#include "gfx/Cursor.h"
#include "platform/Process.h"
#include "sprite/ButtonSprite.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include "scratch_dir.h"

using Q = QuadrillCanvas;

namespace {

// Without QUADRILL_BIN_DIR the current directory is used. The game library, the expected web
// addresses and the replay tool are all looked up from this one folder.
std::string binDir() {
    const char* d = std::getenv("QUADRILL_BIN_DIR");
    return d ? d : ".";
}

// Googletest makes a new fixture object for each test, so every test starts from its own Replay
// and no game state carries over. The pointer from g() is borrowed from r and must not be used
// after TearDown.
class Screens : public ::testing::Test {
protected:
    replay::Replay* r = nullptr;
    void SetUp() override {
        replay::Config c;
        // A fixed seed keeps the game the same from run to run, which the tests that count ticks
        // rely on.
        c.seed = 777;
        c.library = binDir() + "/Quadrill.dll";
        r = new replay::Replay(c);
        // A fatal failure here skips the test body, but TearDown still runs and deletes r.
        ASSERT_TRUE(r->configured());
    }
    void TearDown() override { delete r; }
    Q* g() { return r->game(); }
    // Clicks the middle of sprite table entry i (a button or a picture).
    void clickSprite(int i) {
        // The asserts return from this helper only, so the calling test carries on after a
        // failure. The bounds are copied before the click, and the middle is rounded down: x 10
        // with width 31 gives 10 + 15 = 25.
        Sprite* s = g()->getSprite(i);
        ASSERT_NE(s, nullptr);
        lang::Rectangle b = *s->getBounds();
        ASSERT_GT(b.width, 0) << "sprite " << i << " has no picture";
        r->click(b.x + b.width / 2, b.y + b.height / 2);
    }
    // The cast is unchecked, so i must name a ButtonSprite entry. In these tests 0 is an inactive
    // button, 1 an active one and 2 one under the pointer.
    int state(int i) { return static_cast<ButtonSprite*>(g()->getSprite(i))->getState(); }
};

}  // namespace

TEST_F(Screens, OnePlaceStartsPausesAndResumes) {
    ASSERT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_EQ(state(Q::S_START), 1);
    EXPECT_EQ(state(Q::S_PAUSE), 0);
    clickSprite(Q::S_START);
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    EXPECT_EQ(state(Q::S_START), 0);
    EXPECT_EQ(state(Q::S_PAUSE), 1);
    r->run(5);
    // S_START is inactive by now but still supplies the position. The click goes to whichever
    // button is active there: the pause button here, the resume button further down.
    clickSprite(Q::S_START);   // the same place
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    EXPECT_EQ(state(Q::S_RESUME), 1);
    EXPECT_FALSE(g()->getSprite(Q::S_BOARD)->isVisible());
    EXPECT_TRUE(g()->getSprite(Q::S_PAUSE_PICTURE)->isVisible());
    clickSprite(Q::S_START);
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    EXPECT_TRUE(g()->getSprite(Q::S_BOARD)->isVisible());
}

TEST_F(Screens, InfoDuringPlayPausesAndItsPanelClosesOnAClick) {
    clickSprite(Q::S_START);
    clickSprite(Q::S_INFO_BUTTON);
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    ASSERT_TRUE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    clickSprite(Q::S_INFO_PANEL);
    EXPECT_FALSE(g()->getSprite(Q::S_INFO_PANEL)->isVisible());
    EXPECT_EQ(g()->getGameState(), Q::PAUSED) << "still paused until resumed";
    // Closing the panel does not resume the game, so the key has to do it.
    EXPECT_TRUE(r->key('k'));
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
}

TEST_F(Screens, MenuOffersEndGameOnlyDuringAGame) {
    clickSprite(Q::S_MENU_BUTTON);
    ASSERT_EQ(g()->getGameState(), Q::MENU);
    EXPECT_EQ(state(Q::S_QUIT), 1);
    EXPECT_EQ(state(Q::S_CONTINUE), 1);
    EXPECT_EQ(state(Q::S_END_GAME), 0) << "opened from the title";
    // Continue goes back to the state the menu was opened from: TITLE here, PLAYING in the second
    // half.
    clickSprite(Q::S_CONTINUE);
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_FALSE(g()->getSprite(Q::S_MENU_PANEL)->isVisible());

    clickSprite(Q::S_START);
    r->run(3);
    clickSprite(Q::S_MENU_BUTTON);
    ASSERT_EQ(g()->getGameState(), Q::MENU);
    EXPECT_EQ(state(Q::S_END_GAME), 1);
    // Continue returns to the game, running.
    clickSprite(Q::S_CONTINUE);
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);
    clickSprite(Q::S_MENU_BUTTON);
    clickSprite(Q::S_END_GAME);
    EXPECT_EQ(g()->getGameState(), Q::TITLE);
    EXPECT_EQ(state(Q::S_START), 1);
    EXPECT_TRUE(g()->getSprite(Q::S_HIGH_SCORES)->isVisible());
    EXPECT_FALSE(g()->getSprite(Q::S_BOARD)->isVisible());
}

TEST_F(Screens, WebButtonPausesAndOpensTheAddressOfText0) {
    ASSERT_EQ(state(Q::S_WEB_BUTTON), 1) << "L17 is 1 in the shipped list";
    clickSprite(Q::S_START);
    clickSprite(Q::S_WEB_BUTTON);
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    // This has to be fatal, because the next check indexes element 0.
    ASSERT_EQ(r->webPages().size(), 1u);
    // The shipped "file:Quadrill.html" is the page in the data folder.
    EXPECT_EQ(r->webPages()[0], plat::fileUrl(binDir()) + "/Quadrill.html");
}

TEST_F(Screens, WebPageAddressResolvesOnlyRelativeFileAddresses) {
    // Only "file:" followed by a relative name gets the data folder put in front, with escapes
    // such as %20 kept as they are. An absolute file address, another scheme, a bare "file:" and
    // an empty text come back unchanged.
    struct Case {
        const char* text;
        std::string address;
    } cases[] = {
        {"file:Quadrill.html", plat::fileUrl(binDir()) + "/Quadrill.html"},
        {"file:docs/My%20Page.html", plat::fileUrl(binDir()) + "/docs/My%20Page.html"},
        {"file:///usr/share/doc/quadrill/index.html", "file:///usr/share/doc/quadrill/index.html"},
        {"https://marbelton.com/quadrill/", "https://marbelton.com/quadrill/"},
        {"file:", "file:"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Entry 0 is overwritten in place, so webPageAddress() must work from the current text on
        // each call and not from a remembered result.
        lang::String* t = g()->getTextList()->get(0);
        ASSERT_NE(t, nullptr);
        *t = c.text;
        EXPECT_EQ(std::string(g()->webPageAddress().text()), c.address) << c.text;
    }
}

TEST_F(Screens, HoverLookAndCursor) {
    Sprite* start = g()->getSprite(Q::S_START);
    lang::Rectangle b = *start->getBounds();
    r->mouseMove(b.x + 2, b.y + 2);
    EXPECT_EQ(state(Q::S_START), 2);
    EXPECT_EQ(g()->getHoveredButton(), start);
    EXPECT_EQ(g()->getCursor(), HAND_CURSOR);
    // A second move inside the same button must leave it at 2.
    r->mouseMove(b.x + 3, b.y + 3);
    EXPECT_EQ(state(Q::S_START), 2);
    r->mouseMove(5, 5);
    EXPECT_EQ(state(Q::S_START), 1);
    EXPECT_EQ(g()->getHoveredButton(), nullptr);
    EXPECT_EQ(g()->getCursor(), DEFAULT_CURSOR);
    // Inactive buttons are not found.
    Sprite* pause = g()->getSprite(Q::S_PAUSE);
    lang::Rectangle p = *pause->getBounds();
    r->mouseMove(p.x + 2, p.y + 2);
    EXPECT_EQ(state(Q::S_PAUSE), 0);
}

TEST_F(Screens, OptionsCloseResumesAndHighScoresStayPaused) {
    clickSprite(Q::S_START);
    clickSprite(Q::S_OPTIONS_BUTTON);
    ASSERT_EQ(g()->getGameState(), Q::OPTIONS);
    OptionsSprite* o = g()->getOptionsPanel();
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(o->isVisible());
    // Child bounds are relative to the panel, unlike those clickSprite uses, so the panel's origin
    // is added. A panel at x 100 with a child at x 20 and width 30 is clicked at 100 + 20 + 15 =
    // 135.
    auto clickChild = [&](Sprite* child) {
        ASSERT_NE(child, nullptr);
        lang::Rectangle c = *child->getBounds();
        ASSERT_GT(c.width, 0);
        r->click(o->getX() + c.x + c.width / 2, o->getY() + c.y + c.height / 2);
    };
    clickChild(o->getCloseButton());
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(g()->getGameState(), Q::PLAYING);

    clickSprite(Q::S_OPTIONS_BUTTON);
    clickChild(o->getHighScoreButton());
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(g()->getGameState(), Q::PAUSED);
    EXPECT_TRUE(g()->getSprite(Q::S_HIGH_SCORES)->isVisible());
    EXPECT_FALSE(g()->getSprite(Q::S_BOARD)->isVisible());
}

TEST_F(Screens, BonusCountdownRunsWhileTheMenuIsOpen) {
    clickSprite(Q::S_START);
    // The last row of level 2 is pushed on the next tick.
    QuadrillTestAccess::setLevel(g(), 2, 3);
    QuadrillTestAccess::setRowsLeft(g(), 1);
    // A full row 0, a full incoming count and a push counter already at its period make the single
    // step below enough to end the level.
    for (int c = 0; c < g()->getBoardCols(); c++) g()->setCell(c, 0, 1);
    QuadrillTestAccess::setIncomingCount(g(), g()->getBoardCols());
    QuadrillTestAccess::setPush(g(), g()->getPushPeriod(), 1);
    r->step();
    ASSERT_EQ(g()->getGameState(), Q::LEVEL_SWEEP);
    // Neighbouring cells always differ in this pattern, since one step in c or row changes the
    // remainder: column 0 gets 1, 2, 0 from row 1 upwards. It must be set during the sweep, before
    // play resumes.
    for (int c = 0; c < g()->getBoardCols(); c++)
        for (int row = 1; row < g()->getBoardRows(); row++) g()->setCell(c, row, (c + row) % 3);
    // The cap ends the loop if PLAYING never comes.
    for (int i = 0; i < 1000 && g()->getGameState() != Q::PLAYING; i++) r->step();
    ASSERT_TRUE(g()->isBonusStage());
    r->run(100);
    clickSprite(Q::S_MENU_BUTTON);
    ASSERT_EQ(g()->getGameState(), Q::MENU);
    r->run(300);
    clickSprite(Q::S_CONTINUE);
    ASSERT_EQ(g()->getGameState(), Q::PLAYING);
    int playing = 0;
    while (g()->getGameState() == Q::PLAYING && playing < 1000) {
        playing++;
        r->step();
    }
    // With 100 ticks played and 300 spent in the menu, 55 should remain. A countdown that stopped
    // behind the menu would leave 355 and make the sum 755.
    EXPECT_EQ(100 + 300 + playing, 455) << "the countdown ran on behind the menu";
    EXPECT_EQ(g()->getGameState(), Q::LEVEL_BREAK);
}

TEST(ReplayTool, WritesOneDocumentedLinePerTick) {
    // A name of this run's own: suites from other checkouts run side by side.
    testutil::ScratchDir scratch("replay");
    ASSERT_TRUE(scratch.ok());
    std::string script = scratch.path + "/script.txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("# start, a click on the board, a pause and a resume\nstart 1\nclick 4 40 380\nchar 6 p\nkey 8 32\n", f);
        // Closing flushes the script to disk before the tool opens it.
        std::fclose(f);
    }
    auto run = [&](const char* seed) {
        std::string cmd = binDir() + "/quadrill_replay --seed " + seed + " --ticks 20 " + script;
        std::string out;
        std::FILE* p = popen(cmd.c_str(), "r");
        // An assert cannot be used in a lambda that returns a value. If no run starts, all three
        // outputs are empty and the comparison of a with c fails.
        if (!p) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
        return out;
    };
    std::string a = run("123456"), b = run("123456"), c = run("654321");
    std::remove(script.c_str());
    EXPECT_EQ(a, b) << "the same seed replays the same game";
    EXPECT_NE(a, c);
    // The cells field is 17 rows of 13 characters: 16 that end in a slash and a last one without.
    std::regex line(
        "(\\d+) state=(\\d+) level=(\\d+) score=(\\d+) shown=(\\d+) rows=(-?\\d+) period=(\\d+) colours=(\\d) "
        "bonus=([01]) cells=((?:[.0-3a-d*]{13}/){16}[.0-3a-d*]{13}) sounds=(-|\\d+L?(?:,\\d+L?)*)");
    std::istringstream in(a);
    std::string l;
    int count = 0;
    std::vector<int> states;
    while (std::getline(in, l)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        EXPECT_EQ(std::stoi(m[1]), count);
        states.push_back(std::stoi(m[2]));
        count++;
    }
    EXPECT_EQ(count, 20);
    EXPECT_EQ(states[0], Q::TITLE);
    EXPECT_EQ(states[1], Q::PLAYING);
    EXPECT_EQ(states[6], Q::PAUSED);
    EXPECT_EQ(states[8], Q::PLAYING);
}
