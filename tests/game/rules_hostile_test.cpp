// Asset lists that are short or damaged: the game must neither crash nor
// read outside its arrays, and must report what it can use.
#include "rules_fixture.h"

#include <cstdlib>
#include <iterator>

using rules::Game;
using Q = QuadrillCanvas;

namespace {

// Plays a little on whatever the list gave: clicks all over, keys, ticks.
void exercise(Game& game) {
    // A few ticks on the title come first. The start may be refused when the list gives no board,
    // and the input below then lands on the title screen.
    game.replay()->run(3);
    game.replay()->pressStart();
    for (int i = 0; i < 400; i++) {
        // The offsets of -20 and -30 and the wide ranges put some clicks outside a 640 x 480
        // picture: the first is at (-20, -30), and i = 189 gives x = 673. The arithmetic is fixed,
        // so a failure repeats.
        if (i % 7 == 0) game.replay()->click((i * 37) % 700 - 20, (i * 53) % 540 - 30);
        if (i % 11 == 0) game.replay()->mouseMove((i * 13) % 640, (i * 29) % 480);
        // A new key every 50 ticks, in the order of the string: p at 0, 4 at 50, up to x at 250,
        // then p again at 300.
        if (i % 50 == 0) game.replay()->key("p4s80x"[i / 50 % 6]);
        game.replay()->step();
    }
}

}  // namespace

TEST(RulesHostileLists, ShortOrDamagedLayouts) {
    std::vector<int> full = rules::shippedLayout();
    // One number is enough to configure the game, but a board needs nine: cell size is at index 2,
    // rows at 7 and columns at 8. Eight numbers thus configure a game without a board, as does a
    // size that cannot be used.
    struct Case {
        const char* what;
        std::vector<int> layout;
        bool configured, board;
    } cases[] = {
        {"no numbers", {}, false, false},
        {"five numbers", {24, 436, 26, 604, 118}, true, false},
        {"eight numbers", {24, 436, 26, 604, 118, 176, 234, 17}, true, false},
        {"nine numbers", {24, 436, 26, 604, 118, 176, 234, 17, 13}, true, true},
        {"cell size 0", {24, 436, 0, 604, 118, 176, 234, 17, 13}, true, false},
        {"negative rows", {24, 436, 26, 604, 118, 176, 234, -17, 13}, true, false},
        {"one row", {24, 436, 26, 604, 118, 176, 234, 1, 13}, true, false},
        {"huge board", {24, 436, 26, 604, 118, 176, 234, 17, 100000}, true, false},
        {"small board", {0, 100, 10, 0, 0, 0, 0, 3, 2}, true, true},
        {"the shipped layout", full, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Game game(1, 99, k.layout);
        EXPECT_EQ(game.replay()->configured(), k.configured);
        EXPECT_EQ(game.g()->hasBoard(), k.board);
        if (!k.configured) continue;
        exercise(game);
        // exercise() has pressed start and clicked all over, yet the state must not have left
        // TITLE.
        if (!k.board) {
            EXPECT_EQ(game.g()->getGameState(), Q::TITLE) << "no game without a board";
        }
    }
}

TEST(RulesHostileLists, MissingPicturesSoundsAndTexts) {
    struct Case { const char* what; int images, sounds, texts; } cases[] = {
        {"nothing but numbers", 0, 0, 0},
        {"three pictures", 3, 18, 9},
        {"no sounds", 31, 0, 9},
        {"five sounds", 31, 5, 9},
        {"no texts", 31, 18, 0},
        {"one picture, one sound, one text", 1, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Game game(1, 7, rules::shippedLayout(), k.images, k.sounds, k.texts);
        ASSERT_TRUE(game.replay()->configured());
        // With no picture at all no sprite is built.
        EXPECT_EQ(game.g()->getSprite(Q::S_BOARD) != nullptr, k.images > 0);
        exercise(game);
        // stoi reads the leading index and stops at the L of a looped clip. With 0 sounds even
        // index 0 would fail, so nothing may be recorded at all.
        for (const std::string& s : game.replay()->allSounds())
            EXPECT_LT(std::stoi(s), k.sounds) << "a clip the list does not have";
    }
}

// Numbers far outside the int range: counts read as no items, layout
// values are clamped far off screen, and nothing downstream (sprite
// placement, dirty areas, the board) overflows. The pictures are the
// shipped ones, so every sprite has its real size.
TEST(RulesHostileLists, NumbersOutsideTheIntRange) {
    // QUADRILL_SOURCE_DIR must be set, as its value is used without a test for null.
    std::ifstream src(std::string(std::getenv("QUADRILL_SOURCE_DIR")) + "/assets/datfile", std::ios::binary);
    std::string shipped((std::istreambuf_iterator<char>(src)), std::istreambuf_iterator<char>());
    // The line that starts with 73 ends the two name lists. The cut keeps the line break before
    // it, so another count can be appended directly.
    size_t layoutAt = shipped.find("\n73");
    ASSERT_NE(layoutAt, std::string::npos);
    std::string names = shipped.substr(0, layoutAt + 1);   // images and sounds
    std::vector<int> full = rules::shippedLayout();
    std::string layout = std::to_string(full.size()) + "\r\n";
    for (size_t i = 0; i < full.size(); i++) {
        // The board's position, cell size, rows and columns keep their real values, so that a
        // board exists while the other places, except index 17, are far out of range.
        bool board = i <= 2 || i == 7 || i == 8 || i == 17;
        layout += board ? std::to_string(full[i]) : (i % 2 ? "99999999999" : "-99999999999");
        layout += "\r\n";
    }
    std::string texts = "2\r\n\"https://example.invalid/\"\r\n\"Quadrill\"\r\n";
    // The second case drops the real image count by starting at the first quote. In the last,
    // 10^310 is too large even for a double, whose limit is about 1.8 x 10^308.
    struct { const char* what; std::string list; bool configured; } cases[] = {
        {"positions of 1e11", names + layout + texts, true},
        {"an image count of 1e11", "99999999999\r\n" + names.substr(names.find('"')) + layout + texts, false},
        {"a layout count of -1e11", names + "-99999999999\r\n" + texts, false},
        {"a layout count of 10^310", names + "1" + std::string(310, '0') + "\r\n" + texts, false},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Declared before the replay, so the folder is removed only after the replay is gone.
        rules::TempDir dir;
        replay::Config c;
        c.seed = 5;
        c.list = dir.write("huge.dat", k.list);
        c.loadImages = true;
        replay::Replay r(c);
        ASSERT_EQ(r.configured(), k.configured);
        if (!k.configured) continue;
        EXPECT_TRUE(r.game()->hasBoard());
        for (size_t i = 0; i < full.size(); i++) {
            bool board = i <= 2 || i == 7 || i == 8 || i == 17;
            int v = r.game()->layoutAt(int(i));
            // Odd indices were written as 1e11 and even ones as -1e11, so index 3 reads 1 000 000
            // and index 4 reads -1 000 000.
            int expect = board ? full[i] : (i % 2 ? 1000000 : -1000000);
            EXPECT_EQ(v, expect) << "L" << i;
        }
        r.run(3);
        r.pressStart();
        // The same input pattern as exercise(), which takes a Game and so cannot drive this
        // replay; 200 ticks reach the keys p, 4, s and 8.
        for (int i = 0; i < 200; i++) {
            if (i % 7 == 0) r.click((i * 37) % 700 - 20, (i * 53) % 540 - 30);
            if (i % 11 == 0) r.mouseMove((i * 13) % 640, (i * 29) % 480);
            if (i % 50 == 0) r.key("p4s80x"[i / 50 % 6]);
            r.step();
        }
    }
}
