// Asset lists that are short or damaged: the game must neither crash nor
// read outside its arrays, and must report what it can use.
#include "rules_fixture.h"

using rules::Game;
using Q = QuadrillCanvas;

namespace {

// Plays a little on whatever the list gave: clicks all over, keys, ticks.
void exercise(Game& game) {
    game.replay()->run(3);
    game.replay()->pressStart();
    for (int i = 0; i < 400; i++) {
        if (i % 7 == 0) game.replay()->click((i * 37) % 700 - 20, (i * 53) % 540 - 30);
        if (i % 11 == 0) game.replay()->mouseMove((i * 13) % 640, (i * 29) % 480);
        if (i % 50 == 0) game.replay()->key("p4s80x"[i / 50 % 6]);
        game.replay()->step();
    }
}

}  // namespace

TEST(RulesHostileLists, ShortOrDamagedLayouts) {
    std::vector<int> full = rules::shippedLayout();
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
        for (const std::string& s : game.replay()->allSounds())
            EXPECT_LT(std::stoi(s), k.sounds) << "a clip the list does not have";
    }
}
