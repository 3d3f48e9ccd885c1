// The board's rules on the replay harness: selections, points, falling,
// closing, the incoming row and the push.
#include "rules_fixture.h"

#include "sprite/AnimateSprite.h"

#include <map>

using rules::Game;
using Q = QuadrillCanvas;

namespace {

// Lays n blocks of colour 0 from row 1 leftward-to-rightward, row by row,
// plus one unrelated block in the top-right corner so the board is not
// cleared by the click.
void layGroup(Game& game, int n) {
    game.clear();
    int cols = game.g()->getBoardCols();
    // Wraps at the board width: on 13 columns, n = 15 fills columns 0 to 12 of row 1 and then
    // columns 0 and 1 of row 2. The cells are joined side to side and upward, so they form one
    // group, and (0, 1) belongs to it for any n above 0.
    for (int i = 0; i < n; i++) game.g()->setCell(i % cols, 1 + i / cols, 0);
    game.g()->setCell(cols - 1, game.g()->getBoardRows() - 1, 1);
}

// Scans column by column, then upward by row, so the pairs come out sorted. Expected lists are
// compared as vectors and must follow the same order. Bursts keep the place where a block was
// removed, even after others have fallen into that cell.
std::vector<std::pair<int, int>> visibleBursts(Game& game) {
    std::vector<std::pair<int, int>> out;
    for (int c = 0; c < game.g()->getBoardCols(); c++)
        for (int r = 0; r < game.g()->getBoardRows(); r++) {
            AnimateSprite* b = game.g()->getBurstSprite(c, r);
            if (b && b->isVisible()) out.push_back({c, r});
        }
    return out;
}

// Counts cells by value wherever they lie, row 0 included, so a test can check what survived
// without working out where falling has put it.
std::map<int, int> valueCounts(Game& game) {
    std::map<int, int> m;
    for (int c = 0; c < game.g()->getBoardCols(); c++)
        for (int r = 0; r < game.g()->getBoardRows(); r++)
            if (game.g()->getCell(c, r) != Q::EMPTY) m[game.g()->getCell(c, r)]++;
    return m;
}

}  // namespace

// The cases straddle the steps where a further block becomes worth more. From 10 to 14 blocks the
// total grows by 52, or 13 a block; the 15th adds 23, the 20th 38, the 30th 68 and the 50th 118.
TEST(RulesPoints, BasePointsRiseWithEveryBlock) {
    struct Case { int n, points; } cases[] = {
        {1, 1}, {3, 3}, {4, 6}, {6, 12}, {9, 33}, {10, 46}, {14, 98}, {15, 121},
        {19, 213}, {20, 251}, {29, 593}, {30, 661}, {49, 1953}, {50, 2071}, {51, 2189}};
    for (const Case& c : cases) EXPECT_EQ(Q::basePoints(c.n), c.points) << c.n << " blocks";
}

// A multiplied group scores its base points times (level + 2), and ten times that again with 4
// colours. The cases sit on both sides of the size limit: 14 and 15 blocks with 3 colours, 11 and
// 12 with 4.
TEST(RulesPoints, GroupScoresWithTheLargeGroupMultiplier) {
    struct Case {
        int level, colours, n, score;
        bool multiplied;
    } cases[] = {
        {2, 3, 15, 484, true},     // 121 x (2 + 2)
        {2, 3, 14, 98, false},     // below the 15 that 3 colours need
        {9, 4, 12, 7920, true},    // 72 x 11 x 10
        {9, 4, 11, 59, false},
        {1, 3, 3, 3, false},
        {1, 3, 10, 46, false},
        {5, 4, 20, 17570, true},   // 251 x 7 x 10
        {1, 3, 50, 6213, true},    // 2071 x 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", " << c.colours << " colours, " << c.n << " blocks");
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), c.level, c.colours);
        layGroup(game, c.n);
        int before = game.g()->getScore();
        // The result is dropped on purpose: reading the sounds here leaves the next call with
        // those of the click alone.
        game.soundsSince();
        game.clickCell(0, 1);
        std::vector<std::string> sounds = game.soundsSince();
        EXPECT_EQ(game.g()->getScore() - before, c.score);
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_GROUP)));
        EXPECT_EQ(Game::has(sounds, Game::played(Q::CLIP_MULTIPLIER)), c.multiplied);
        EXPECT_EQ(int(visibleBursts(game).size()), c.n);
        // The multiplied value floats up from the click point.
        Sprite* popup = game.g()->getSprite(Q::S_POPUP0);
        // The lines below dereference the popup, so a null one has to end the test here rather
        // than merely be recorded as a failure.
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->isVisible(), c.multiplied);
        if (c.multiplied) {
            EXPECT_EQ(static_cast<NumberSprite*>(popup)->getValue(), c.score);
        }
    }
}

// The clicks cover both halves of a pair, an empty cell beside it, a single block, row 0 and an
// empty cell far from the blocks. The last string given to board() is row 1, so the pair "00" lies
// at the bottom.
TEST(RulesSelection, TooSmallOrEmptyClicksRemoveNothing) {
    Game game;
    game.startEmpty();
    game.board({"1.2",
                "00."});
    game.g()->setCell(0, 0, 0);   // row 0 can never be clicked
    // Together with columns 0 and 2 this puts three more 0s directly under the pair. If row 0
    // counted toward a group, the pair would grow to five blocks and be removed.
    game.g()->setCell(1, 0, 0);
    game.g()->setCell(2, 0, 0);
    struct Click { int c, r; } clicks[] = {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {0, 0}, {9, 9}};
    for (const Click& k : clicks) {
        SCOPED_TRACE(testing::Message() << "cell " << k.c << "," << k.r);
        game.soundsSince();
        game.clickCell(k.c, k.r);
        // Compares the whole list, so a second sound beside the refusal fails as well.
        EXPECT_EQ(game.soundsSince(), std::vector<std::string>{Game::played(Q::CLIP_NOTHING)});
        EXPECT_EQ(game.g()->getScore(), 0);
        EXPECT_TRUE(visibleBursts(game).empty());
        // Measuring a group must leave no marks behind when the click is refused.
        for (int c = 0; c < game.g()->getBoardCols(); c++)
            for (int r = 0; r < game.g()->getBoardRows(); r++) EXPECT_FALSE(game.g()->isMarked(c, r));
    }
    EXPECT_EQ(game.row(1).substr(0, 3), "00.");
    EXPECT_EQ(game.row(0).substr(0, 3), "000");
}

// A block goes when its squared distance from the bomb is below 20: offset (3, 3) gives 18 and
// goes, (4, 2) gives 20 and stays. That makes 61 cells in the open, 20 in a corner and 41 at (3,
// 2), where the left edge and row 0 cut the disc.
TEST(RulesSelection, BombRemovesExactlyTheBlocksWithinItsRadius) {
    struct Case { int c, r, removed; } cases[] = {{0, 1, 20}, {6, 8, 61}, {12, 16, 20}, {3, 2, 41}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "bomb at " << k.c << "," << k.r);
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), 3, 3);
        int rows = game.g()->getBoardRows(), cols = game.g()->getBoardCols();
        for (int c = 0; c < cols; c++) {
            game.g()->setCell(c, 0, 1);   // row 0 is out of reach
            // Neighbours side by side or above one another always differ in colour here, so no
            // plain group exists and whatever disappears is the bomb's doing. The full board also
            // gives each cell in reach a block to burst.
            for (int r = 1; r < rows; r++) game.g()->setCell(c, r, (c + r) % 3);
        }
        game.g()->setCell(k.c, k.r, Q::BOMB);
        game.soundsSince();
        game.clickCell(k.c, k.r);
        std::vector<std::string> sounds = game.soundsSince();
        std::vector<std::pair<int, int>> expected;
        for (int c = 0; c < cols; c++)
            for (int r = 1; r < rows; r++)
                if ((c - k.c) * (c - k.c) + (r - k.r) * (r - k.r) < 20) expected.push_back({c, r});
        // Checks the distance formula above against the counts in the table, so the two can't
        // drift apart unnoticed.
        EXPECT_EQ(int(expected.size()), k.removed);
        EXPECT_EQ(visibleBursts(game), expected);
        // A special removal never takes the multiplier, however large.
        EXPECT_EQ(game.g()->getScore(), Q::basePoints(k.removed));
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_SPECIAL)));
        EXPECT_FALSE(Game::has(sounds, Game::played(Q::CLIP_GROUP)));
        EXPECT_FALSE(Game::has(sounds, Game::played(Q::CLIP_MULTIPLIER)));
        EXPECT_EQ(game.row(0), std::string(size_t(cols), '1'));
    }
}

TEST(RulesSelection, ColourBombClearsItsColourAndEveryBomb) {
    Game game;
    game.startEmpty();
    QuadrillTestAccess::setLevel(game.g(), 5, 4);
    game.board({"1b0.c",
                "2*1a1",
                "11d02"});
    game.g()->setCell(0, 0, 1);
    game.g()->setCell(1, 0, Q::BOMB);
    game.soundsSince();
    game.clickCell(1, 3);
    // Five blocks of colour 1, the bomb at (1, 2) and the clicked b itself make seven. The bomb is
    // taken without going off: the 2 beside it at (0, 2) stays.
    std::vector<std::pair<int, int>> removed = {{0, 1}, {0, 3}, {1, 1}, {1, 2}, {1, 3}, {2, 2}, {4, 2}};
    EXPECT_EQ(visibleBursts(game), removed);
    EXPECT_EQ(game.g()->getScore(), Q::basePoints(7));   // 19: no multiplier
    EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_SPECIAL)));
    // What is left, wherever it has fallen: other colours, other colour
    // bombs, and row 0.
    std::map<int, int> left = valueCounts(game);
    // The keys 4, 8 and 10 are the colour bombs a, c and d. The single 1 and the single bomb are
    // the two cells set in row 0.
    std::map<int, int> expected = {{0, 2}, {2, 2}, {4, 1}, {8, 1}, {10, 1}, {1, 1}, {Q::BOMB, 1}};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(game.g()->getCell(0, 0), 1);
    EXPECT_EQ(game.g()->getCell(1, 0), Q::BOMB);
}

// The two 0s in row 1 are too few on their own; the special above the second one joins the group
// and brings it to the three blocks that score 3. Had the bomb gone off, it would also have
// reached the 0 at (3, 3), whose squared distance is 4 + 1 = 5.
TEST(RulesSelection, PlainGroupTakesSpecialsAlongWithoutSettingThemOff) {
    struct Case { const char* special; } cases[] = {{"1*2"}, {"1a2"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.special);
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), 5, 4);
        game.board({"...0",
                    k.special,
                    "001."});
        game.soundsSince();
        game.clickCell(0, 1);
        std::vector<std::pair<int, int>> removed = {{0, 1}, {1, 1}, {1, 2}};
        EXPECT_EQ(visibleBursts(game), removed);
        EXPECT_EQ(game.g()->getScore(), 3);
        std::vector<std::string> sounds = game.soundsSince();
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_GROUP)));
        EXPECT_FALSE(Game::has(sounds, Game::played(Q::CLIP_SPECIAL)));
        // The far 0 and the blocks beside the special stay.
        EXPECT_EQ(valueCounts(game), (std::map<int, int>{{0, 1}, {1, 2}, {2, 1}}));
    }
}

// One click leaves two gaps, column 4 that was empty from the start and column 6 that it clears,
// so both halves have to move in the same pass. The outermost columns end up empty.
TEST(RulesSettling, ColumnsCloseTowardTheMiddle) {
    struct Case { int cols; const char* row1; const char* closed; } cases[] = {
        // Odd: the middle column 6 belongs to the right half and takes
        // column 7's block; the left half closes toward column 5.
        {13, "1212.10212121", ".12121212121."},
        {12, "1212.1021212", ".1212121212."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row1);
        std::vector<int> layout = rules::shippedLayout();
        // Entry 8 sets the number of columns and has to be changed before the Game is built from
        // the layout.
        layout[8] = k.cols;
        Game game(1, 4242, layout);
        game.startEmpty();
        std::string mid(size_t(k.cols), '.');
        // Used for rows 2 and 3, this stacks two 0s on the one in row 1: a group of three that
        // empties column 6 completely.
        mid[6] = '0';
        game.board({mid, mid, k.row1});
        game.soundsSince();
        game.clickCell(6, 1);
        EXPECT_EQ(game.g()->getCloseSteps(), 1);
        EXPECT_EQ(game.row(1), k.closed) << "after the first pass";
        int ticks = game.runUntil([&] { return game.settled(); }, 30);
        // The row already has its final form after the first pass, yet the board must still count
        // as unsettled until a later tick ends the closing.
        EXPECT_GE(ticks, 1);
        EXPECT_EQ(game.row(1), k.closed);
        std::vector<std::string> sounds = game.soundsSince();
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_CLOSED))) << "closing finished";
        EXPECT_FALSE(game.g()->isClosePending());
    }
}

// Three 0s lie under 2, 1, 2 in column 0. The click itself makes the first pass, which brings the
// lowest 2 from row 4 to row 3; the ticks that follow carry the stack down to row 1 in unchanged
// order.
TEST(RulesSettling, BlocksFallOneRowPerPassThenFallingEnds) {
    Game game;
    game.startEmpty();
    game.board({"2",
                "1",
                "2",
                "0",
                "0",
                "0"});
    // No empty column, so nothing closes.
    for (int c = 1; c < 13; c++) game.g()->setCell(c, 1, 1 + c % 2);
    game.clickCell(0, 1);
    EXPECT_EQ(game.g()->getCell(0, 3), 2) << "one row down at once";
    EXPECT_TRUE(game.g()->isFallPending());
    // Drops the sounds of the click, so the end-of-fall sound checked below must come from a later
    // tick.
    game.soundsSince();
    int ticks = game.runUntil([&] { return game.settled(); }, 40);
    ASSERT_GT(ticks, 0);
    std::string column;
    for (int r = 1; r <= 6; r++) column += replay::Replay::cellChar(game.g()->getCell(0, r));
    EXPECT_EQ(column, "212...");
    EXPECT_EQ(game.row(1), "2212121212121");
    EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_FALLEN))) << "falling finished";
}

TEST(RulesIncoming, PushWaitsWhileBlocksMove) {
    Game game;
    game.startEmpty();
    game.board({"1", "2", "1", "0", "0", "0"});
    for (int c = 1; c < 13; c++) game.g()->setCell(c, 1, 1 + c % 2);
    for (int c = 0; c < 13; c++) game.g()->setCell(c, 0, 2);
    // The count has to agree with row 0, which was filled by hand above: 13 blocks make it full.
    QuadrillTestAccess::setIncomingCount(game.g(), 13);
    QuadrillTestAccess::setPush(game.g(), 12, 1);
    game.clickCell(0, 1);
    ASSERT_TRUE(game.g()->isFallPending());
    game.soundsSince();
    game.replay()->step();   // the countdown runs out while the blocks fall
    EXPECT_FALSE(Game::has(game.soundsSince(), Game::played(Q::CLIP_PUSH)));
    EXPECT_EQ(game.row(0), "2222222222222");
    // The push that was held back has started a whole new period of 12 ticks; it is not retried on
    // the next tick.
    EXPECT_EQ(game.g()->getPushCountdown(), 12);
    EXPECT_EQ(game.g()->getGameState(), Q::PLAYING);
    // Tried again one period later, when all has settled.
    for (int i = 0; i < 11; i++) {
        // Eleven quiet ticks here and the one after the loop make up the 12 of the new period.
        game.replay()->step();
        EXPECT_FALSE(Game::has(game.soundsSince(), Game::played(Q::CLIP_PUSH))) << "tick " << i;
    }
    EXPECT_TRUE(game.settled());
    game.replay()->step();
    EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_PUSH)));
    // The push moves the row up into row 1 and leaves row 0 empty, with no new block entering in
    // the same tick.
    EXPECT_EQ(game.row(0), ".............");
    EXPECT_EQ(game.row(1), "2222222222222");
}

// Row 16 is the top. A block there has nowhere to go and ends the game, one in row 15 moves into
// the top row and brings the warning, and one in row 14 stops just short of it.
TEST(RulesIncoming, PushIntoTheTopRowWarnsAndOneFromItEndsTheGame) {
    struct Case { int row; int state; bool warning, over; } cases[] = {
        {16, Q::GAME_OVER, false, true},
        {15, Q::PLAYING, true, false},
        {14, Q::PLAYING, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "block in row " << k.row);
        Game game;
        game.startEmpty();
        game.g()->setCell(3, k.row, 1);
        // Fills the column below the tested block without gaps, so nothing hangs in the air when
        // the push comes.
        for (int r = 1; r < k.row; r++) game.g()->setCell(3, r, 1 + r % 2);
        for (int c = 0; c < 13; c++) game.g()->setCell(c, 0, 0);
        QuadrillTestAccess::setIncomingCount(game.g(), 13);
        QuadrillTestAccess::setPush(game.g(), 12, 1);
        int rows = game.g()->getRowsLeft();
        game.soundsSince();
        game.replay()->step();
        std::vector<std::string> sounds = game.soundsSince();
        EXPECT_EQ(game.g()->getGameState(), k.state);
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_PUSH)));
        EXPECT_EQ(Game::has(sounds, Game::played(Q::CLIP_WARNING)), k.warning);
        EXPECT_EQ(Game::has(sounds, Game::played(Q::CLIP_GAME_OVER)), k.over);
        // The push that ends the game is not taken off the rows left, although its sound is
        // played.
        EXPECT_EQ(game.g()->getRowsLeft(), k.over ? rows : rows - 1);
        if (k.over) {
            // 100 ticks of the game-over picture, no sweep, then the title
            // with the table in place of the board.
            int ticks = game.runUntil([&] { return game.g()->getGameState() != Q::GAME_OVER; }, 200);
            EXPECT_EQ(ticks, 100);
            EXPECT_EQ(game.g()->getGameState(), Q::TITLE);
            EXPECT_FALSE(game.g()->getSprite(Q::S_BOARD)->isVisible());
        }
    }
}

TEST(RulesIncoming, BlocksEnterFromTheLeftWithColoursInRange) {
    Game game;
    game.startEmpty();
    std::map<int, int> seen;
    for (int i = 0; i < 600; i++) {
        int before = game.g()->getIncomingCount();
        game.replay()->step();
        // A rise by exactly one means a block was placed in this tick, and the old count is its
        // column, since row 0 fills from column 0. Ticks without a new block, or with a push that
        // empties the row, are passed over.
        if (game.g()->getIncomingCount() == before + 1) {
            int v = game.g()->getCell(before, 0);
            seen[v]++;
            // Values from 4 up are specials and exempt from the colour limit, which leaves 3 as
            // the plain colour that must not turn up.
            if (v >= 0 && v < 4) {
                EXPECT_LT(v, 3) << "3 colours at level 1";
            }
        }
        // Keep the stack low so the game never ends.
        for (int c = 0; c < 13; c++)
            for (int r = 1; r < 17; r++) game.g()->setCell(c, r, Q::EMPTY);
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    EXPECT_EQ(seen[3], 0);
}

// The quota is the larger of 100 and a level-dependent count, 116 at level 1 and 40 at level 20.
// The cases lie one above it, where a special is certain, so the outcome does not hang on chance.
TEST(RulesIncoming, SpecialsComeAtTheLatestAfterTheirQuota) {
    struct Case { int level, colours, since; bool special; } cases[] = {
        {1, 3, 117, true},    // more than max(100, 29 x 4) plain blocks
        {1, 3, 11, false},    // below 12 nothing is drawn for a special
        {20, 4, 101, true},   // max(100, 40)
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level << ", since " << k.since);
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), k.level, k.colours);
        QuadrillTestAccess::setSinceSpecial(game.g(), k.since);
        // A cycler already running at (5, 5) keeps the step from starting another; the block set
        // next gives it a cell to stand on.
        QuadrillTestAccess::setCycler(game.g(), 5, 5, 10);   // no cycler may start
        game.g()->setCell(5, 5, 0);
        // Calls the step directly instead of running a tick, so exactly one block enters, at
        // column 0.
        EXPECT_EQ(game.g()->incomingStep(), Q::PLACED);
        int v = game.g()->getCell(0, 0);
        EXPECT_EQ(v >= 4, k.special) << "value " << v;
        if (k.special) {
            EXPECT_EQ(game.g()->getSinceSpecial(), 0);
            // At this level the special must be a bomb; for the level 20 case its kind is left
            // open.
            if (k.level <= 3) {
                EXPECT_EQ(v, Q::BOMB);
            }
        } else {
            EXPECT_EQ(game.g()->getSinceSpecial(), k.since + 1);
        }
    }
}

TEST(RulesCycler, ChangesColourEveryTenTicksAndEndsWhenRemoved) {
    Game game;
    game.startEmpty();
    QuadrillTestAccess::setLevel(game.g(), 6, 4);
    game.board({"2",
                "1"});
    game.g()->setCell(1, 1, 1);
    game.g()->setCell(2, 1, 1);
    QuadrillTestAccess::setCycler(game.g(), 1, 0, 10);
    std::vector<int> values;
    for (int i = 0; i < 30; i++) {
        game.replay()->step();
        values.push_back(game.g()->getCell(0, 1));
    }
    // Entry i is the colour after tick i + 1, so entry 8 still shows the old colour and entry 9,
    // the tenth tick, the first change.
    EXPECT_EQ(values[8], 1);
    EXPECT_EQ(values[9], 2);
    EXPECT_EQ(values[19], 3);
    EXPECT_EQ(values[29], 0);   // (3 + 1) mod 4
    // Now 0: make it part of a group and remove it.
    game.g()->setCell(1, 1, 0);
    game.g()->setCell(2, 1, 0);
    // Clicks the neighbour, not the cycler's own cell: being removed with the group is enough to
    // end it. The 2 that lay above must not take the cycler over, so both coordinates go to -1.
    game.clickCell(1, 1);
    EXPECT_EQ(game.g()->getCyclerRow(), -1);
    EXPECT_EQ(game.g()->getCyclerCol(), -1);
}
