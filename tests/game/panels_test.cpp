// The high-score and options panels against a real settings file in a
// temporary XDG_CONFIG_HOME.
#include "app/User.h"
#include "audio/AudioClip.h"
#include "game/HighScoreSprite.h"
#include "game/OptionsSprite.h"
#include "gfx/Event.h"
#include "gfx/Image.h"
#include "lang/Arrays.h"
#include "lang/String.h"
#include "platform/Registry.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/TextSprite.h"

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>
#include "scratch_dir.h"

using lang::String;

namespace {

// Feeds hand-made mouse and key events straight to the high-score and options panels, without a
// window, and checks what they show and what reaches the settings file. A common fixture gives
// each test its own settings directory and an open User; one fixture per panel builds on it with
// blank pictures of known size, so click positions can be computed. Small subclasses replace the
// reset question and the full-screen switch with scripted ones. Events use canvas coordinates
// while sprites report places inside their panel, so PX and PY are added throughout.
const char* kKey = "Software\\Marbelton\\PanelTest";

// Holds the settings directory and the User for both panel fixtures, with helpers that look at the
// stored result and not only at the User in memory.
class SettingsDir : public ::testing::Test {
protected:
    std::string home;
    User* user = nullptr;

    void SetUp() override {
        home = testutil::makeScratchDir("panels");
        ASSERT_FALSE(home.empty());
        // Has to come before open(), so that the User works on the scratch directory.
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        user = new User();
        user->open("PanelTest");
    }
    void TearDown() override {
        // user is still null if SetUp stopped at the directory check.
        if (user) user->release();
        testutil::removeScratchDir(home);
    }
    // The settings file as the next start of the game would read it.
    std::string settings() {
        // Writes pending changes out first; otherwise the file could lag behind the User.
        user->flush();
        std::ifstream f(plat::regKeyFile(kKey));
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    bool hasLine(const std::string& line) {
        // The newline in front lets the first line match like any other, and the newlines around
        // the search text demand a complete line: SCORE0=d:1 is not found in SCORE0=d:1000.
        std::string all = "\n" + settings();
        return all.find("\n" + line + "\n") != std::string::npos;
    }
    // The value stored in a fresh User, i.e. what the file really holds.
    int storedInt(const char* name, int def) {
        user->flush();
        // A second User has none of the first one's values in memory, so what it returns was read
        // back from storage; def comes back when the name is missing.
        User* u = new User();
        u->open("PanelTest");
        int v = u->getInt(name, def);
        u->release();
        return v;
    }
    // The caller owns the event and releases it after the panel has handled it.
    Event* event(int id, int x, int y, int key = 0) {
        Event* e = new Event(nullptr, nullptr, id);
        e->x = x;
        e->y = y;
        e->key = key;
        return e;
    }
};

// ---------------------------------------------------------------- high scores

class ScriptedHighScores : public HighScoreSprite {
public:
    using HighScoreSprite::HighScoreSprite;
    // Starts as No, so a question a test did not expect cannot empty the table.
    bool answer = false;
    bool askTheBox = false;   // the real message box instead of `answer`
    int asked = 0;
    String lastQuestion;
    // Counts and records the question before answering, so a test can tell "not asked" from "asked
    // and refused".
    bool confirmReset(const String& q) override {
        asked++;
        lastQuestion = q;
        return askTheBox ? HighScoreSprite::confirmReset(q) : answer;
    }
};

class HighScores : public SettingsDir {
protected:
    // The panel is given a pointer to this array, so TearDown releases the panel before the
    // strings.
    lang::StringArray texts{9};
    ScriptedHighScores* panel = nullptr;
    ButtonSprite* reset = nullptr;
    enum { PX = 24, PY = 20, W = 338, H = 442 };

    void SetUp() override {
        // googletest calls only the most derived SetUp, so the base part must be run by hand, and
        // first, because the panel needs the User.
        SettingsDir::SetUp();
        const char* t[9] = {"http://x", "Quadrill", "Name", "Level", "Score",
                            "New high score!", "Type your name", "Options", "Clear the table?"};
        for (int i = 0; i < 9; i++) texts.set(i, new String(t[i]));
        panel = new ScriptedHighScores(user, W, H, &texts, nullptr);
        panel->setLocation(PX, PY);
        Image* titleImg = new Image(200, 40);
        Sprite* title = new Sprite();
        title->setImage(titleImg);
        titleImg->release();
        panel->setTitlePicture(title);
        title->release();
        // One column and two rows make each frame 120 x 30, so the centre that clickReset aims at
        // is 60, 15 from the button's corner.
        Image* resetImg = new Image(120, 60);   // two frames of 120 x 30
        reset = new ButtonSprite(resetImg, 1, 2, 0, 1);
        resetImg->release();
        panel->setResetButton(reset);
        // Gives up the test's own reference; the pointer stays usable while the panel holds the
        // button.
        reset->release();
        Image* digits = new Image(150, 24);
        NumberSprite* n = new NumberSprite();
        n->setImage(digits);
        digits->release();
        panel->setNumbers(n);
        n->release();
        // Done once title, button and digits are all in place, so the panel is laid out with them.
        panel->rebuild();
        panel->setVisible(true);
    }
    void TearDown() override {
        // The panel goes first, while the texts and the User it was built with still exist.
        panel->release();
        for (int i = 0; i < 9; i++) texts.get(i)->release();
        SettingsDir::TearDown();
    }
    void type(const std::vector<int>& keys) {
        for (int k : keys) {
            Event* e = event(Event::KEY_PRESS, 0, 0, k);
            panel->keyDown(e);
            e->release();
        }
    }
    void typeText(const char* s) {
        std::vector<int> keys;
        // Without the cast, a char above 127 could become a negative key code where char is
        // signed.
        for (; *s; s++) keys.push_back((unsigned char)*s);
        type(keys);
    }
    void fillTable() {
        // Gives P0 with level 1 and 10000 points down to P9 with level 10 and 1000 points, already
        // in table order.
        for (int i = 0; i < 10; i++) user->addScore(String("P") + String(i), i + 1, 10000 - i * 1000);
        // The scores went to the User directly, so the panel has to be told to show them.
        panel->rebuild();
    }
    // The reset button's centre in canvas coordinates.
    void clickReset() {
        Event* e = event(Event::MOUSE_DOWN, PX + reset->getX() + 60, PY + reset->getY() + 15);
        // A click on the reset button returns 0 whether or not the question is asked or answered
        // with Yes.
        EXPECT_EQ(panel->mouseDown(e), 0);
        e->release();
    }
    // The texts the panel shows, in drawing order.
    std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < panel->getChildCount(); i++) {
            Sprite* c = panel->getChild(i);
            // The class is checked before the cast because the children also include pictures, the
            // button and the digits.
            if (c && c->isInstanceOf("TextSprite")) out.push_back(static_cast<TextSprite*>(c)->getText().text());
        }
        return out;
    }
};

TEST_F(HighScores, NameEntryStoresTheFirstScoreInTheSettingsFile) {
    // Any score above 0 enters an empty table, here at the top row.
    panel->offerScore(4, 56789);
    ASSERT_TRUE(panel->isEnteringName());
    EXPECT_EQ(panel->getHighlightRow(), 0);
    EXPECT_EQ(panel->getScoreNumber()->getValue(), 56789);
    EXPECT_EQ(reset->getState(), 0) << "the reset button hides during name entry";
    typeText("Ann");
    EXPECT_STREQ(panel->getNameText()->getText().text(), "Ann");
    // 13 is Return, which ends the entry and stores it.
    type({13});
    EXPECT_FALSE(panel->isEnteringName());
    // The file marks strings with s: and numbers with d:, so these lines check the type as well as
    // the value.
    EXPECT_TRUE(hasLine("SCORENAME0=s:Ann")) << settings();
    EXPECT_TRUE(hasLine("SCORE0=d:56789")) << settings();
    EXPECT_TRUE(hasLine("LEVEL0=d:4")) << settings();
    // The table shows it, and the row stays highlighted.
    std::vector<std::string> t = shownTexts();
    EXPECT_NE(std::find(t.begin(), t.end(), "Ann"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "56,789"), t.end());
    EXPECT_EQ(panel->getHighlightRow(), 0);
    // State 0 is the hidden button, 1 the normal look and 2 the look under the pointer.
    EXPECT_EQ(reset->getState(), 1);
}

TEST_F(HighScores, BackspaceLengthLimitAndCharacterFilter) {
    // Key 8 is Backspace. In the third case the percent sign, 0xE9 and the exclamation mark are
    // dropped while letters, digits, space, hyphen, dot and underscore stay. In the last one
    // Backspace takes the g away from a full name of seven, which leaves room for Z.
    struct Case {
        std::vector<int> keys;
        const char* name;
    } cases[] = {
        {{'A', 'B', 8}, "A"},
        {{8, 8, 8}, ""},                                      // Backspace on nothing
        {{'x', '%', 0xE9, '!', '-', '.', '_', ' ', '9'}, "x-._ 9"},
        {{'J', 'o', 'h', 'a', 'n', 'n', 'e', 's', 'X'}, "Johanne"},   // seven at most
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 8, 'Z'}, "abcdefZ"},
    };
    for (const Case& c : cases) {
        // Each offer starts with an empty name, so nothing is carried over from the previous case.
        panel->offerScore(1, 500);
        type(c.keys);
        EXPECT_STREQ(panel->getTypedName().text(), c.name);
        EXPECT_STREQ(panel->getNameText()->getText().text(), c.name);
        type({13});
        EXPECT_STREQ(user->getScoreName(0)->text(), c.name);
        // With the table empty again, the next case's 500 points qualify and its name is at index
        // 0.
        user->clearScores();
    }
}

TEST_F(HighScores, EmptyNameWithReturnIsStored) {
    panel->offerScore(2, 700);
    // Return with nothing typed still stores the entry, with an empty string as the name.
    type({13});
    EXPECT_EQ(user->scoreCount(), 1);
    EXPECT_TRUE(hasLine("SCORENAME0=s:")) << settings();
    EXPECT_TRUE(hasLine("SCORE0=d:700")) << settings();
}

TEST_F(HighScores, QualifyingScores) {
    fillTable();   // the tenth score is 1000
    panel->offerScore(3, 1000);
    EXPECT_FALSE(panel->isEnteringName()) << "an equal score does not enter";
    // One point more than the tenth score is enough, and it takes the last row, index 9.
    panel->offerScore(3, 1001);
    EXPECT_TRUE(panel->isEnteringName());
    EXPECT_EQ(panel->getHighlightRow(), 9);
    // An offer that does not qualify also closes the entry still open from the offer before.
    panel->offerScore(3, 0);
    EXPECT_FALSE(panel->isEnteringName()) << "a later offer ends the entry";
    user->clearScores();
    panel->offerScore(1, 0);
    EXPECT_FALSE(panel->isEnteringName()) << "0 points never ask for a name";
    EXPECT_EQ(user->scoreCount(), 0);
}

TEST_F(HighScores, HidingDuringEntryStoresThePartialName) {
    panel->offerScore(5, 4242);
    typeText("Bo");
    // Hiding acts as Return does: the letters typed so far become the name.
    panel->setVisible(false);
    EXPECT_FALSE(panel->isEnteringName());
    EXPECT_TRUE(hasLine("SCORENAME0=s:Bo")) << settings();
    EXPECT_TRUE(hasLine("SCORE0=d:4242")) << settings();
    // Shown again, it is the table with the entry (nothing stored twice).
    panel->setVisible(true);
    // The count stays 1, so showing the panel again did not store the score a second time.
    EXPECT_EQ(user->scoreCount(), 1);
    std::vector<std::string> t = shownTexts();
    EXPECT_NE(std::find(t.begin(), t.end(), "Bo"), t.end());
}

TEST_F(HighScores, ResetQuestionClearsAllTenIndexes) {
    fillTable();
    ASSERT_TRUE(hasLine("SCORE9=d:1000")) << settings();

    // No first, on the same full table, so that the later clearing can only come from the Yes.
    panel->answer = false;
    clickReset();
    EXPECT_EQ(panel->asked, 1);
    EXPECT_STREQ(panel->lastQuestion.text(), "Clear the table?");
    EXPECT_EQ(user->scoreCount(), 10) << "No keeps the table";

    panel->answer = true;
    clickReset();
    EXPECT_EQ(panel->asked, 2);
    EXPECT_EQ(user->scoreCount(), 0);
    std::string s = settings();
    for (int i = 0; i < 10; i++) {
        std::string n = std::to_string(i);
        // The leading newline ties the search to the start of a line, and the equals sign to the
        // complete name.
        EXPECT_EQ(s.find("\nSCORE" + n + "="), std::string::npos) << s;
        EXPECT_EQ(s.find("\nSCORENAME" + n + "="), std::string::npos) << s;
        EXPECT_EQ(s.find("\nLEVEL" + n + "="), std::string::npos) << s;
    }
    // A fresh User falls back to the default, so the entry is gone from storage and not just from
    // this User's memory.
    EXPECT_EQ(storedInt("SCORE0", -1), -1);
    std::vector<std::string> t = shownTexts();
    EXPECT_EQ(std::find(t.begin(), t.end(), "P0"), t.end()) << "the table is rebuilt empty";

    // A click beside the button asks nothing.
    Event* e = event(Event::MOUSE_DOWN, PX + 2, PY + 2);
    panel->mouseDown(e);
    e->release();
    EXPECT_EQ(panel->asked, 2);
}

// With no display the box's text goes to standard error and its default
// button answers: for the reset question that must be No.
TEST_F(HighScores, ResetBoxWithoutDisplayKeepsTheTable) {
    fillTable();
    panel->askTheBox = true;
    // Capture starts after the table is filled and ends right after the click, so only the
    // question's own output is compared.
    testing::internal::CaptureStderr();
    clickReset();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(panel->asked, 1);
    EXPECT_EQ(err, "Quadrill: Clear the table?\n") << "captioned with the game's name";
    EXPECT_EQ(user->scoreCount(), 10) << "the default answer keeps every score";
    EXPECT_TRUE(hasLine("SCORE9=d:1000")) << settings();
}

TEST_F(HighScores, ResetCannotBeClickedDuringNameEntry) {
    fillTable();
    panel->offerScore(9, 99999);
    // Set to Yes so that a question asked by mistake would empty the table and show in the count
    // below.
    panel->answer = true;
    clickReset();
    EXPECT_EQ(panel->asked, 0);
    EXPECT_EQ(user->scoreCount(), 10);
}

TEST_F(HighScores, ResetButtonHover) {
    int cx = PX + reset->getX() + 60, cy = PY + reset->getY() + 15;
    Event* over = event(Event::MOUSE_MOVE, cx, cy);
    Event* away = event(Event::MOUSE_MOVE, PX + 5, PY + 5);
    // mouseMove reports whether the pointer is over something that reacts, and changes the
    // button's look on the way.
    EXPECT_TRUE(panel->mouseMove(over));
    EXPECT_EQ(reset->getState(), 2);
    EXPECT_FALSE(panel->mouseMove(away));
    EXPECT_EQ(reset->getState(), 1);
    // Five points enter the empty table, which starts the name entry and hides the button.
    panel->offerScore(1, 5);
    EXPECT_FALSE(panel->mouseMove(over)) << "a hidden button does not react";
    EXPECT_EQ(reset->getState(), 0);
    over->release();
    away->release();
}

// ---------------------------------------------------------------- options

class RecordingClip : public AudioClip {
public:
    std::vector<int> volumes;
    void setVolume(int v) override { volumes.push_back(v); }
};

// Stands between the panel and the window: switches counts the requests, and frameFull is the
// state the panel reads back.
class TestOptions : public OptionsSprite {
public:
    using OptionsSprite::OptionsSprite;
    bool frameFull = false;
    bool grant = true;
    int switches = 0;

protected:
    void switchFullScreen(bool on) override {
        switches++;
        // Only switching on can be refused; switching off takes effect regardless of grant.
        if (grant || !on) frameFull = on;
    }
    bool frameIsFullScreen() override { return frameFull; }
};

class Options : public SettingsDir {
protected:
    // The asset list's panel places (L49..L66).
    lang::IntArray layout{67};
    TestOptions* panel = nullptr;
    RecordingClip* music = nullptr;
    // O is the left end of both sliders inside the panel. A knob's x is O plus the volume, so 0
    // lies at 100 and 255 at 355.
    enum { PX = 124, PY = 65, O = 100 };

    void SetUp() override {
        SettingsDir::SetUp();
        // Nine x, y pairs for indexes 49 to 66, the last two being the left ends of the effects
        // slider in row 128 and the music slider in row 167.
        static const int places[] = {350, 9, 116, 296, 100, 212, 100, 254, 164, 254, 228, 254, 196, 33, O, 128, O, 167};
        for (int i = 0; i < 18; i++) layout[49 + i] = places[i];
        // The panel applies the effects volume to the mixer, and the tests read it back with
        // Mix_MasterVolume, so a mixer has to be open.
        ASSERT_TRUE(initSound(nullptr, -1)) << "SDL_AUDIODRIVER=dummy should give a mixer";
    }
    // Kept apart from SetUp so that a test can store settings before the panel is built and reads
    // them.
    void make() {
        Image* imgs[6] = {new Image(400, 340), new Image(24, 48), new Image(20, 20),
                          new Image(120, 60), new Image(10, 20), new Image(150, 60)};
        panel = new TestOptions(user, imgs[0], imgs[1], imgs[2], imgs[3], imgs[4], imgs[5], String("Options"),
                                &layout, nullptr);
        for (Image* i : imgs) i->release();
        panel->setLocation(PX, PY);
        music = new RecordingClip();
        panel->addMusicClip(music);
    }
    void TearDown() override {
        // The panel is released before the sound is closed and before the base fixture drops the
        // User.
        if (panel) panel->release();
        if (music) music->release();
        closeSound();
        SettingsDir::TearDown();
    }
    int down(int x, int y) {
        Event* e = event(Event::MOUSE_DOWN, x, y);
        int r = panel->mouseDown(e);
        e->release();
        return r;
    }
    bool move(int x, int y) {
        Event* e = event(Event::MOUSE_DRAG, x, y);
        bool r = panel->mouseMove(e);
        e->release();
        return r;
    }
    void up(int x, int y) {
        Event* e = event(Event::MOUSE_UP, x, y);
        EXPECT_EQ(panel->mouseUp(e), 0);
        e->release();
    }
    // Canvas coordinates of a point 3 pixels into a knob.
    int knobX(Sprite* k) { return PX + k->getX() + 3; }
    int knobY(Sprite* k) { return PY + k->getY() + 3; }
};

TEST_F(Options, FreshInstallationShowsFullVolumesAndLevelOne) {
    make();
    EXPECT_EQ(panel->getEffectsKnob()->getX(), O + 255);
    EXPECT_EQ(panel->getEffectsKnob()->getY(), 128);
    EXPECT_EQ(panel->getMusicKnob()->getX(), O + 255);
    EXPECT_EQ(panel->getMusicKnob()->getY(), 167);
    // State 2 marks the chosen start level, 1 the other two.
    EXPECT_EQ(panel->getLevelButton(0)->getState(), 2);
    EXPECT_EQ(panel->getLevelButton(1)->getState(), 1);
    EXPECT_EQ(panel->getLevelButton(2)->getState(), 1);
    EXPECT_FALSE(panel->getFullScreenMark()->isVisible());
    EXPECT_EQ(panel->getWidth(), 400);
    EXPECT_EQ(panel->getHeight(), 340);
}

TEST_F(Options, StoredSettingsPlaceTheControls) {
    // 77 puts the knob at 177, while -5 and 9999 end at 100 and 355. The buttons stand for levels
    // 1, 4 and 8, so a stored 3 lights none of them.
    struct Case {
        int fx, music, level;
        int fxKnob, musicKnob, selected;
    } cases[] = {
        {0, 0, 4, O, O, 1},
        {77, 200, 8, O + 77, O + 200, 2},
        {-5, 9999, 3, O, O + 255, -1},   // damaged values stay on the slider; 3 selects none
    };
    for (const Case& c : cases) {
        user->setInt("VOLUMEFX", c.fx);
        user->setInt("VOLUMEMUSIC", c.music);
        user->setInt("STARTLEVEL", c.level);
        make();
        EXPECT_EQ(panel->getEffectsKnob()->getX(), c.fxKnob);
        EXPECT_EQ(panel->getMusicKnob()->getX(), c.musicKnob);
        for (int i = 0; i < 3; i++) EXPECT_EQ(panel->getLevelButton(i)->getState(), i == c.selected ? 2 : 1);
        panel->release();
        // Cleared so that TearDown does not release the last round's panel again.
        panel = nullptr;
        music->release();
        music = nullptr;
    }
}

TEST_F(Options, SlidersMapKnobPositionsToVolumesAndClampDrags) {
    make();
    panel->setVisible(true);
    Sprite* fx = panel->getEffectsKnob();
    Sprite* mu = panel->getMusicKnob();
    // The pointer positions lie before, on and past both ends. For example, PX + O + 300 is 297 to
    // the right of the left end once the grip of 3 is taken off, and is held at 255.
    struct Case {
        bool effects;
        int dragTo;     // canvas x of the pointer at the end of the drag
        int volume;
    } cases[] = {
        {true, -40, 0},                 // left of the window: negative x
        {true, -100000, 0},
        {true, PX + O + 128 + 3, 128},
        {true, 5000, 255},
        {false, PX + O + 3, 0},         // exactly the left end
        {false, -1, 0},
        {false, PX + O + 255 + 3, 255}, // exactly the right end
        {false, PX + O + 300, 255},
    };
    for (const Case& c : cases) {
        Sprite* k = c.effects ? fx : mu;
        int y = knobY(k);
        ASSERT_EQ(down(knobX(k), y), OptionsSprite::INSIDE);
        EXPECT_TRUE(panel->isDragging());
        EXPECT_TRUE(move(c.dragTo, y));
        int v = c.effects ? panel->getEffectsVolume() : panel->getMusicVolume();
        EXPECT_EQ(v, c.volume) << "drag to " << c.dragTo;
        EXPECT_GE(k->getX(), O);
        EXPECT_LE(k->getX(), O + 255);
        EXPECT_EQ(k->getY(), c.effects ? 128 : 167) << "a knob keeps its row";
        // Released 50 pixels lower but at the same x: only x counts, so the volume stays as
        // dragged.
        up(c.dragTo, y + 50);
        EXPECT_FALSE(panel->isDragging());
        EXPECT_EQ(c.effects ? panel->getEffectsVolume() : panel->getMusicVolume(), c.volume);
    }
    // A move after the drag ended leaves the knobs alone.
    move(PX + O + 10, knobY(fx));
    // Had the drag still been active, the pointer 10 pixels from the left end would have set the
    // volume to 7.
    EXPECT_EQ(panel->getEffectsVolume(), 255);

    panel->setVisible(false);
    EXPECT_EQ(storedInt("VOLUMEFX", -1), 255);
    EXPECT_EQ(storedInt("VOLUMEMUSIC", -1), 255);
}

TEST_F(Options, UpOutsideTheWindowClampsTheDrop) {
    make();
    Sprite* fx = panel->getEffectsKnob();
    down(knobX(fx), knobY(fx));
    // No move comes in between, so the release itself has to place the knob and hold it at the
    // left end.
    up(-300, -20);
    EXPECT_EQ(panel->getEffectsVolume(), 0);
    panel->setVisible(false);
    EXPECT_TRUE(hasLine("VOLUMEFX=d:0")) << settings();
    // Passing -1 asks the mixer for its volume without changing it.
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
}

TEST_F(Options, StartLevelButtonsStoreOneFourEight) {
    make();
    const int expected[] = {8, 1, 4, 8, 4};
    // Indexes into the level buttons, matched with the levels above: 0 stores 1, 1 stores 4 and 2
    // stores 8.
    const int button[] = {2, 0, 1, 2, 1};
    for (int n = 0; n < 5; n++) {
        ButtonSprite* b = panel->getLevelButton(button[n]);
        EXPECT_EQ(down(PX + b->getX() + 25, PY + b->getY() + 15), OptionsSprite::INSIDE);
        // Read without closing the panel, so the click itself stores the level, unlike the
        // volumes.
        EXPECT_EQ(storedInt("STARTLEVEL", -1), expected[n]);
        EXPECT_TRUE(hasLine("STARTLEVEL=d:" + std::to_string(expected[n]))) << settings();
        for (int i = 0; i < 3; i++) EXPECT_EQ(panel->getLevelButton(i)->getState(), i == button[n] ? 2 : 1);
    }
}

TEST_F(Options, EveryCloseStoresAndApplies) {
    make();
    // Already hidden, never touched: a fresh installation stores 255 twice.
    panel->setVisible(false);
    EXPECT_EQ(storedInt("VOLUMEFX", -1), 255);
    EXPECT_EQ(storedInt("VOLUMEMUSIC", -1), 255);
    // Hiding a hidden panel is not skipped: the music clip gets its volume exactly once.
    ASSERT_EQ(music->volumes.size(), 1u);
    EXPECT_EQ(music->volumes.back(), 255);
    EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);

    struct Step {
        // Effects and music differ in the first two steps, so storing one in the other's place
        // would be noticed.
        int fx, mu;
    } steps[] = {{0, 60}, {200, 0}, {255, 255}};
    for (const Step& s : steps) {
        panel->setVisible(true);
        Sprite* f = panel->getEffectsKnob();
        down(knobX(f), knobY(f));
        up(PX + O + s.fx + 3, 0);
        Sprite* m = panel->getMusicKnob();
        down(knobX(m), knobY(m));
        up(PX + O + s.mu + 3, 0);
        // Dragging may not add to this count, so the check below finds exactly one more volume
        // from the close.
        size_t before = music->volumes.size();
        panel->setVisible(false);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(storedInt("VOLUMEFX", -1), s.fx);
        EXPECT_EQ(storedInt("VOLUMEMUSIC", -1), s.mu);
        ASSERT_EQ(music->volumes.size(), before + 1);
        EXPECT_EQ(music->volumes.back(), s.mu);
        // Scales 0..255 to the mixer's 0..128 with rounding: 200 gives (25600 + 127) / 255 = 100,
        // and 255 gives 128.
        EXPECT_EQ(Mix_MasterVolume(-1), (s.fx * MIX_MAX_VOLUME + 127) / 255);
    }
    // Hidden again without showing: stored and applied once more.
    panel->setVisible(false);
    // One from the first close, three from the steps and one from this.
    EXPECT_EQ(music->volumes.size(), 5u);
    // The panel comes back with its pictures.
    panel->setVisible(true);
    EXPECT_NE(panel->getImage(), nullptr);
    EXPECT_TRUE(panel->getBackgroundSprite()->getImage()->hasBitmap());
}

TEST_F(Options, MouseDownResults) {
    make();
    ButtonSprite* close = panel->getCloseButton();
    ButtonSprite* hs = panel->getHighScoreButton();
    EXPECT_EQ(down(PX + close->getX() + 5, PY + close->getY() + 5), OptionsSprite::CLOSE);
    EXPECT_EQ(down(PX + hs->getX() + 5, PY + hs->getY() + 5), OptionsSprite::HIGH_SCORES);
    EXPECT_EQ(down(PX + 5, PY + 330), OptionsSprite::INSIDE) << "no control there: absorbed";
    // One pixel left of the panel is outside, and so is PX + 400 below, the first column past its
    // width of 400.
    EXPECT_EQ(down(PX - 1, PY + 10), OptionsSprite::OUTSIDE);
    EXPECT_EQ(down(PX + 400, PY + 10), OptionsSprite::OUTSIDE);
    EXPECT_FALSE(panel->isDragging());
}

TEST_F(Options, HoverLooks) {
    make();
    ButtonSprite* close = panel->getCloseButton();
    EXPECT_TRUE(move(PX + close->getX() + 5, PY + close->getY() + 5));
    EXPECT_EQ(close->getState(), 2);
    EXPECT_EQ(panel->getHighScoreButton()->getState(), 1);
    // Moving onto an empty part reports nothing to react to and takes the highlight off the close
    // button.
    EXPECT_FALSE(move(PX + 5, PY + 330));
    EXPECT_EQ(close->getState(), 1);
    Sprite* mark = panel->getFullScreenMark();
    EXPECT_TRUE(move(PX + mark->getX() + 2, PY + mark->getY() + 2)) << "the hidden mark still reacts";
    EXPECT_TRUE(move(knobX(panel->getMusicKnob()), knobY(panel->getMusicKnob())));
}

// A replay's clicks on the panel store nothing and switch no window; when it
// ends the controls and volumes are the player's again.
TEST_F(Options, WhileWatchingNothingIsStoredAndTheEndRestores) {
    make();
    panel->setVisible(true);
    Sprite* f = panel->getEffectsKnob();
    down(knobX(f), knobY(f));
    up(PX + O + 40 + 3, 0);
    panel->setVisible(false);
    // Makes sure 40 is really stored, since the end of watching is expected to bring it back.
    ASSERT_EQ(storedInt("VOLUMEFX", -1), 40);
    // The complete file is kept, so a change to any setting would show, not only to the volumes.
    std::string before = settings();

    // Comes before the panel is shown and clicked, so that everything up to setWatching(false)
    // counts as the replay's.
    panel->setWatching(true);
    panel->setVisible(true);
    down(knobX(f), knobY(f));
    up(PX + O + 200 + 3, 0);
    ButtonSprite* eight = panel->getLevelButton(2);
    down(PX + eight->getX() + 25, PY + eight->getY() + 15);
    Sprite* mark = panel->getFullScreenMark();
    down(PX + mark->getX() + 5, PY + mark->getY() + 5);
    panel->setVisible(false);
    EXPECT_EQ(panel->switches, 0) << "the window stays as the player has it";
    EXPECT_EQ(Mix_MasterVolume(-1), (200 * MIX_MAX_VOLUME + 127) / 255) << "the replay is heard as it went";
    EXPECT_EQ(settings(), before) << "nothing of the replay is stored";

    panel->setWatching(false);
    EXPECT_EQ(panel->getEffectsVolume(), 40);
    // 40 gives (5120 + 127) / 255 = 20, so the mixer follows the restored volume and not just the
    // knob.
    EXPECT_EQ(Mix_MasterVolume(-1), (40 * MIX_MAX_VOLUME + 127) / 255);
    EXPECT_FALSE(mark->isVisible());
    // The replay had chosen the third button; level 1, the player's, is lit again.
    for (int i = 0; i < 3; i++) EXPECT_EQ(panel->getLevelButton(i)->getState(), i == 0 ? 2 : 1);
}

TEST_F(Options, FullScreenMark) {
    make();
    Sprite* mark = panel->getFullScreenMark();
    // Computed once: the mark reacts at the same place whether it is shown or hidden.
    int mx = PX + mark->getX() + 5, my = PY + mark->getY() + 5;

    EXPECT_EQ(down(mx, my), OptionsSprite::INSIDE);
    EXPECT_TRUE(panel->frameFull);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(storedInt("FULLSCREEN", -1), 1);

    down(mx, my);
    EXPECT_FALSE(panel->frameFull);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(storedInt("FULLSCREEN", -1), 0);

    // A refused switch: the mark and the stored value tell the truth.
    panel->grant = false;
    down(mx, my);
    // The panel asked for full screen, but frameFull stayed false, and both mark and stored value
    // follow frameFull, not the request.
    EXPECT_FALSE(panel->frameFull);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(storedInt("FULLSCREEN", -1), 0);
    // On, off and the refused attempt: a refusal is asked for once and not repeated.
    EXPECT_EQ(panel->switches, 3);
}

}  // namespace
