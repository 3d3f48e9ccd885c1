// The game's flow on the replay harness: levels and their pace, bonus
// stages, the sweep, skips, start levels, the score display, pause.
#include "rules_fixture.h"

using rules::Game;
using Q = QuadrillCanvas;

namespace {

// Makes the next tick push the last row of the level.
void finishOnNextTick(Game& game, int level, int colours) {
    // One row left, a full row 0 and a countdown of 1 together make the next step push row 0 up
    // and count the level's last row, so callers make exactly one step() before they look for
    // LEVEL_SWEEP.
    QuadrillTestAccess::setLevel(game.g(), level, colours);
    QuadrillTestAccess::setRowsLeft(game.g(), 1);
    for (int c = 0; c < game.g()->getBoardCols(); c++) game.g()->setCell(c, 0, 1);
    // The count of queued cells is set beside the cells themselves, so that the two agree on a
    // complete row 0.
    QuadrillTestAccess::setIncomingCount(game.g(), game.g()->getBoardCols());
    QuadrillTestAccess::setPush(game.g(), game.g()->getPushPeriod(), 1);
}

// Fills row 1 up to the top row with (c + r) % 3, so cells side by side or one above another
// differ: (0, 1) is 1, while (1, 1) and (0, 2) are 2. Row 0 is left as it is. With no holes to
// fill, the sweep is over in a tick or two.
void fillBoard(Game& game) {
    for (int c = 0; c < game.g()->getBoardCols(); c++)
        for (int r = 1; r < game.g()->getBoardRows(); r++) game.g()->setCell(c, r, (c + r) % 3);
}

// Runs until the state differs from the current one; the ticks it took.
int ticksInState(Game& game, int limit = 5000) {
    // The state is read once, before the first step, and runUntil tests before it steps. The
    // result is the number of steps up to and including the one that changed the state; -1 means
    // that limit steps did not change it.
    int state = game.g()->getGameState();
    return game.runUntil([&] { return game.g()->getGameState() != state; }, limit);
}

}  // namespace

TEST(RulesLevels, TableAndFormula) {
    // The level table as the game's rules give it, a dash (the colours stay as
    // they were) as 0; from level 13 on its formula.
    struct Row { int level, rows, period, colours, initial; };
    std::vector<Row> table = {
        {1, 25, 12, 3, 5},  {2, 30, 10, 0, 6}, {3, 30, 8, 0, 7},  {4, 30, 9, 4, 6},
        {5, 35, 8, 4, 7},   {6, 50, 7, 0, 8},  {7, 50, 6, 0, 8},  {8, 75, 6, 4, 8},
        {9, 75, 5, 4, 6},   {10, 100, 5, 4, 6}, {11, 100, 4, 4, 8}, {12, 100, 4, 4, 8}};
    // Level 13 needs 50 x 13 - 400 = 250 rows and level 60 needs 2600; level 12 is still a table
    // row with its own 100.
    for (int n = 13; n <= 60; n++) table.push_back({n, 50 * n - 400, 4, 4, 8});
    // Bonus stages, with their colours, follow these levels.
    auto stageColours = [](int level) {
        // A stage also decides the colours that the next level inherits when its own entry is 0:
        // level 3 follows the three-colour stage of level 2, so it has 3 whatever came before.
        return level == 2 || level == 4 || level == 14 ? 3 : level == 8 || level == 10 || level == 16 ? 4 : 0;
    };

    for (const Row& t : table) {
        // Two starting counts tell a level that sets its colours from one that keeps them: level 7
        // must show 3 and then 4, level 8 shows 4 both times.
        for (int before : {3, 4}) {
            SCOPED_TRACE(testing::Message() << "level " << t.level << ", " << before << " colours before");
            Game game(t.level == 1 ? 1 : t.level - 1);
            game.startEmpty();
            int colours = before;
            if (t.level > 1) {
                // Entered as in a game: the level before ends (and its bonus stage, if one follows).
                QuadrillTestAccess::setLevel(game.g(), t.level - 1, before);
                QuadrillTestAccess::setRowsLeft(game.g(), 1);
                // With one row left, a direct call ends the level at once, without the ticks of
                // the sweep and the break.
                game.g()->countPushedRow();
                if (int stage = stageColours(t.level - 1)) {
                    ASSERT_TRUE(game.g()->isBonusStage());
                    colours = stage;
                    // A stage has no rows left, so one more call ends it and loads the next level.
                    game.g()->countPushedRow();
                }
            } else {
                // Level 1 has no level before it, so before is not used and both rounds check the
                // values of a fresh start.
                colours = game.g()->getColourCount();
            }
            ASSERT_EQ(game.g()->getLevel(), t.level);
            EXPECT_EQ(game.g()->getRowsLeft(), t.rows);
            EXPECT_EQ(game.g()->getPushPeriod(), t.period);
            EXPECT_EQ(game.g()->getColourCount(), t.colours ? t.colours : colours);
            EXPECT_EQ(game.g()->getInitialRows(), t.initial);
        }
    }
}

TEST(RulesLevels, PaceQuickensByTheRowsPushed) {
    struct Change { int rowsLeft, period; bool clip; };
    // Each change holds the rows left right after the push that caused it. Level 2 has 30 rows, so
    // 9 left means 21 pushed; level 12 has 100, so 79 and 58 left mean 21 and 42 pushed. The last
    // change in these two comes at 3 rows left and plays the clip, while level 13 reaches period 1
    // at 39 left without it.
    struct Case { int level; std::vector<Change> changes; } cases[] = {
        {2, {{9, 9, false}, {3, 8, true}}},
        {12, {{79, 3, false}, {58, 2, false}, {3, 1, true}}},
        // From level 13 the pace may drop below 2 once fewer than 40 rows are left.
        {13, {{229, 3, false}, {208, 2, false}, {39, 1, false}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "level " << k.level);
        Game game(k.level);
        game.startEmpty();
        ASSERT_EQ(game.g()->getLevel(), k.level);
        std::vector<Change> seen;
        // Discards the sounds of the start, so that the first push is judged by its own.
        game.soundsSince();
        int period = game.g()->getPushPeriod();
        // Stops with one row left, because the next call would end the level and load the rows and
        // period of what follows.
        while (game.g()->getRowsLeft() > 1) {
            EXPECT_FALSE(game.g()->countPushedRow());
            // Fetched after each push, even when the pace stays, so that a clip is not credited to
            // a later push.
            std::vector<std::string> sounds = game.soundsSince();
            if (game.g()->getPushPeriod() != period) {
                period = game.g()->getPushPeriod();
                seen.push_back({game.g()->getRowsLeft(), period, Game::has(sounds, Game::played(Q::CLIP_LAST_SPEEDUP))});
            } else {
                EXPECT_FALSE(Game::has(sounds, Game::played(Q::CLIP_LAST_SPEEDUP)));
            }
            EXPECT_EQ(game.display(Q::S_ROWS), game.g()->getRowsLeft());
        }
        // An extra or absent change fails here, before the loop indexes both lists.
        ASSERT_EQ(seen.size(), k.changes.size());
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_EQ(seen[i].rowsLeft, k.changes[i].rowsLeft) << i;
            EXPECT_EQ(seen[i].period, k.changes[i].period) << i;
            EXPECT_EQ(seen[i].clip, k.changes[i].clip) << i;
        }
    }
}

TEST(RulesBonus, StagesFollowTheirLevelsWithTheirColours) {
    for (int level = 1; level <= 17; level++) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        Game game;
        game.startEmpty();
        // Four colours beforehand make a three-colour stage show up as a change to 3.
        QuadrillTestAccess::setLevel(game.g(), level, 4);
        QuadrillTestAccess::setRowsLeft(game.g(), 1);
        game.soundsSince();
        EXPECT_TRUE(game.g()->countPushedRow());
        bool three = level == 2 || level == 4 || level == 14;
        bool four = level == 8 || level == 10 || level == 16;
        EXPECT_EQ(game.g()->isBonusStage(), three || four);
        if (three || four) {
            // During a stage the level number stays at the level just finished; it moves on when
            // the stage ends.
            EXPECT_EQ(game.g()->getLevel(), level);
            EXPECT_EQ(game.g()->getColourCount(), three ? 3 : 4);
            EXPECT_EQ(game.g()->getRowsLeft(), 0);
            EXPECT_EQ(game.g()->getInitialRows(), 16);
            EXPECT_TRUE(Game::has(game.soundsSince(), Game::looped(Q::CLIP_BONUS_MUSIC)));
            // The stage's end leads to the next level, never to another stage.
            EXPECT_TRUE(game.g()->countPushedRow());
            EXPECT_FALSE(game.g()->isBonusStage());
            EXPECT_TRUE(Game::has(game.soundsSince(), Game::looped(Q::CLIP_MUSIC)));
        }
        EXPECT_EQ(game.g()->getLevel(), level + 1);
        EXPECT_EQ(game.g()->getRowsLeft(), Q::levelValues(level + 1).rows);
        // The display still reads 0 although getRowsLeft() already holds the coming level's rows:
        // after level 1 that is 0 shown against 30 left.
        EXPECT_EQ(game.display(Q::S_ROWS), 0);
    }
}

TEST(RulesBonus, LevelTwoLeadsToAFifteenSecondStageThenLevelThree) {
    Game game;
    game.startEmpty();
    finishOnNextTick(game, 2, 3);
    game.replay()->step();
    ASSERT_EQ(game.g()->getGameState(), Q::LEVEL_SWEEP);
    fillBoard(game);   // nothing to sweep
    std::vector<std::pair<int, int>> states;   // state, ticks spent in it
    // Each round measures one state. The cap of 7, one more than the six states expected, ends the
    // loop even if level 3 is not reached.
    while (states.size() < 7) {
        int state = game.g()->getGameState();
        bool bonus = game.g()->isBonusStage();
        if (state == Q::PLAYING && !bonus) break;
        // The rows display shows seconds for a stage, and the intro already carries the full 15.
        if (state == Q::BONUS_INTRO) {
            EXPECT_EQ(game.display(Q::S_ROWS), 15);
        }
        if (state == Q::PLAYING) {
            // The patterned board: rows 1 to 15 filled, 16 empty.
            for (int r = 1; r <= 15; r++) EXPECT_EQ(game.row(r).find('.'), std::string::npos) << r;
            EXPECT_EQ(game.row(16), ".............");
        }
        int ticks = ticksInState(game);
        ASSERT_GE(ticks, 0);
        states.push_back({state, ticks});
    }
    // The sweep of a full board takes one sweep tick: the first even frame.
    ASSERT_FALSE(states.empty());
    // The sweep can begin on an odd or an even frame, so it takes one or two ticks; the value is
    // then set to 2 to fit the fixed list.
    EXPECT_LE(states[0].second, 2);
    states[0].second = 2;
    // 454 ticks make 14 982 ms and 455 make 15 015, so play ends on tick 455. The break lasts 60
    // ticks before the stage and 120 after it.
    std::vector<std::pair<int, int>> expected = {
        {Q::LEVEL_SWEEP, 2}, {Q::SWEEP_DONE, 60}, {Q::LEVEL_BREAK, 60}, {Q::BONUS_INTRO, 60},
        {Q::PLAYING, 455},   // 15 000 ms at 33 ms a tick
        {Q::LEVEL_BREAK, 120}};
    // A list cut short must fail here, before the loop reads past its end.
    ASSERT_GE(states.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(states[i].first, expected[i].first) << i;
        EXPECT_EQ(states[i].second, expected[i].second) << i;
    }
    EXPECT_EQ(game.g()->getGameState(), Q::PLAYING);
    EXPECT_FALSE(game.g()->isBonusStage());
    EXPECT_EQ(game.g()->getLevel(), 3);
    EXPECT_EQ(game.g()->getRowsLeft(), 30);
    EXPECT_EQ(game.g()->getPushPeriod(), 8);
    // Level 3 sets no colours of its own, so this 3 is carried over from the stage.
    EXPECT_EQ(game.g()->getColourCount(), 3);
    EXPECT_EQ(game.display(Q::S_LEVEL), 3);
}

TEST(RulesBonus, LevelThreeLeadsStraightToLevelFour) {
    Game game;
    game.startEmpty();
    finishOnNextTick(game, 3, 3);
    game.replay()->step();
    fillBoard(game);
    std::vector<int> states;
    // At most six states are visited, which bounds the loop. The exact list matters: the break
    // must lead straight to play, with no BONUS_INTRO after it.
    for (int i = 0; i < 6 && game.g()->getGameState() != Q::PLAYING; i++) {
        states.push_back(game.g()->getGameState());
        ASSERT_GE(ticksInState(game), 0);
    }
    EXPECT_EQ(states, (std::vector<int>{Q::LEVEL_SWEEP, Q::SWEEP_DONE, Q::LEVEL_BREAK}));
    EXPECT_EQ(game.g()->getLevel(), 4);
    // The level before was set to 3 colours, so the 4 comes from level 4 itself.
    EXPECT_EQ(game.g()->getColourCount(), 4);
    EXPECT_FALSE(game.g()->isBonusStage());
}

namespace {
// Brings a game to the first tick of level 2's bonus stage.
void enterBonus(Game& game) {
    game.startEmpty();
    // The sweep, the wait after it, the break and the intro take about 182 ticks on a full board,
    // well under the limit of 1000 used below.
    finishOnNextTick(game, 2, 3);
    game.replay()->step();
    fillBoard(game);
    ASSERT_GE(game.runUntil([&] { return game.g()->getGameState() == Q::PLAYING; }, 1000), 0);
    ASSERT_TRUE(game.g()->isBonusStage());
}
}  // namespace

TEST(RulesBonus, PauseFreezesTheCountdown) {
    // No pause as the baseline, a long pause in the middle, and one after 454 ticks, when a single
    // tick of the stage is left.
    struct Case { int pauseAt, pausedTicks; } cases[] = {{0, 0}, {100, 300}, {454, 40}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "pause at " << k.pauseAt << " for " << k.pausedTicks);
        Game game;
        enterBonus(game);
        int playing = 0;
        // playing counts only the steps made in PLAYING, while t bounds the loop should the stage
        // not end.
        for (int t = 0; game.g()->getGameState() == Q::PLAYING || game.g()->getGameState() == Q::PAUSED; t++) {
            ASSERT_LT(t, 2000);
            // The pause comes once: after resuming, playing goes up in the same round, so the next
            // round no longer equals pauseAt.
            if (k.pausedTicks && playing == k.pauseAt && game.g()->getGameState() == Q::PLAYING) {
                EXPECT_TRUE(game.replay()->key('p'));
                ASSERT_EQ(game.g()->getGameState(), Q::PAUSED);
                int shown = game.display(Q::S_ROWS);
                game.replay()->run(k.pausedTicks);
                EXPECT_EQ(game.display(Q::S_ROWS), shown);
                EXPECT_FALSE(game.replay()->key(27)) << "Escape does not resume";
                EXPECT_TRUE(game.replay()->key('x'));
                ASSERT_EQ(game.g()->getGameState(), Q::PLAYING);
            }
            if (game.g()->getGameState() == Q::PLAYING) playing++;
            game.replay()->step();
        }
        // 455 in each case, since paused steps add nothing to the stage's 15 000 ms.
        EXPECT_EQ(playing, 455);
        EXPECT_EQ(game.g()->getGameState(), Q::LEVEL_BREAK);
        EXPECT_TRUE(game.g()->getSprite(Q::S_TIME_UP)->isVisible());
    }
}

TEST(RulesBonus, MenuAndOptionsLetTheCountdownRun) {
    struct Case { bool options; } cases[] = {{false}, {true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.options ? "options" : "menu");
        Game game;
        enterBonus(game);
        game.replay()->run(100);
        // What the menu and options buttons do during play.
        game.g()->togglePause();
        if (k.options) game.g()->showOptions(true);
        else game.g()->showMenu(true);
        ASSERT_EQ(game.g()->getGameState(), k.options ? Q::OPTIONS : Q::MENU);
        game.replay()->run(300);
        // What the continue and close buttons do: back through PAUSED.
        game.g()->showMenu(false);
        game.g()->showOptions(false);
        // togglePause() resumes from PAUSED, so the state is put back there before the call.
        QuadrillTestAccess::setState(game.g(), Q::PAUSED);
        game.g()->togglePause();
        ASSERT_EQ(game.g()->getGameState(), Q::PLAYING);
        int playing = ticksInState(game);
        // The 300 steps under the panel count, unlike those of a key pause, so 55 remain: 100 +
        // 300 + 55 = 455.
        EXPECT_EQ(100 + 300 + playing, 455);
    }
}

TEST(RulesBonus, ClearingTheBoardPaysAndEndsTheStage) {
    Game game;
    enterBonus(game);
    // One group of three is the whole board, so a single click clears it.
    game.board({"000"});
    int before = game.g()->getScore();
    game.soundsSince();
    game.clickCell(0, 1);
    // 3 points for the three cells and 130 000 for the cleared board, 130 003 in all.
    EXPECT_EQ(game.g()->getScore() - before, 3 + 2 * 40000 + 50000);
    EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_CLEARED)));
    EXPECT_TRUE(game.g()->getSprite(Q::S_CLEARED)->isVisible());
    game.replay()->step();
    EXPECT_EQ(game.g()->getGameState(), Q::LEVEL_BREAK);
    // Read right after the change of state, so the timer still holds its full 120.
    EXPECT_EQ(game.g()->getStateTimer(), 120);
    EXPECT_FALSE(game.g()->isBonusStage());
    EXPECT_FALSE(game.g()->getSprite(Q::S_TIME_UP)->isVisible()) << "no time-up picture";
    EXPECT_FALSE(Game::has(game.soundsSince(), Game::played(Q::CLIP_TIME_UP)));
}

TEST(RulesBonus, ClearingTheBoardInALevelPaysLevelTimesTenThousand) {
    struct Case { int level, colours; } cases[] = {{1, 3}, {3, 3}, {9, 4}};
    for (const Case& k : cases) {
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), k.level, k.colours);
        // One column of three in rows 3 to 1; the click hits the middle cell, and the group takes
        // in the cells above and below it.
        game.board({"1", "1", "1"});
        game.soundsSince();
        game.clickCell(0, 2);
        // The score starts from 0: at level 9 it is 3 + 90 000 = 90 003, while the popup shows the
        // 90 000 alone.
        EXPECT_EQ(game.g()->getScore(), 3 + k.level * 10000) << k.level;
        EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_CLEARED)));
        Sprite* popup = game.g()->getSprite(Q::S_POPUP0);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(static_cast<NumberSprite*>(popup)->getValue(), k.level * 10000);
        // The picture stays for 50 ticks and play goes on.
        game.replay()->run(49);
        EXPECT_TRUE(game.g()->getSprite(Q::S_CLEARED)->isVisible());
        game.replay()->step();
        EXPECT_FALSE(game.g()->getSprite(Q::S_CLEARED)->isVisible());
        EXPECT_EQ(game.g()->getGameState(), Q::PLAYING);
    }
}

TEST(RulesSweep, EmptyCellsAndRowsScoreForTheComingLevel) {
    // perCell equals the number of the level the sweep pays for. When a stage comes next that is
    // still the finished level, so finishing level 2 pays 2 a cell but finishing level 3 pays 4.
    struct Case { int level, colours, perCell, perRow; } cases[] = {
        {1, 3, 2, 100},     // level 2 is coming
        {5, 4, 6, 900},     // level 6: 100 x (6 + 2 x 1 x 2) - 100
        {3, 3, 4, 300},     // level 4 brings 4 colours
        {2, 3, 2, 100},     // a bonus stage follows: still level 2
        {8, 4, 8, 1500},    // bonus stage of level 8
        {12, 4, 13, 3000},  // 100 x (13 + 2 x 9) - 100
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "finishing level " << k.level);
        Game game;
        game.startEmpty();
        finishOnNextTick(game, k.level, k.colours);
        game.replay()->step();
        ASSERT_EQ(game.g()->getGameState(), Q::LEVEL_SWEEP);
        // Rows 1 to 4 full but for three holes; rows 5 to 16 empty.
        game.clear();
        // Laid after the push, which has just moved a row onto the board, so that the holes are
        // exactly those set here.
        for (int c = 0; c < 13; c++)
            for (int r = 1; r <= 4; r++) game.g()->setCell(c, r, (c + r) % 3);
        game.g()->setCell(2, 1, Q::EMPTY);
        game.g()->setCell(9, 1, Q::EMPTY);
        game.g()->setCell(5, 3, Q::EMPTY);
        int before = game.g()->getScore();
        game.soundsSince();
        // Runs the whole sweep; the clips gathered afterwards serve as the count of cells and rows
        // paid.
        ASSERT_GE(ticksInState(game), 0);
        EXPECT_EQ(game.g()->getGameState(), Q::SWEEP_DONE);
        std::vector<std::string> sounds = game.soundsSince();
        int cells = int(std::count(sounds.begin(), sounds.end(), Game::played(Q::CLIP_FILL)));
        int rows = int(std::count(sounds.begin(), sounds.end(), Game::played(Q::CLIP_EMPTY_ROW)));
        // Three holes and 12 empty rows of 13 cells make 159: an empty row pays for its cells and
        // then once more as a row. Finishing level 1 gives 159 x 2 + 12 x 100 = 1518.
        EXPECT_EQ(cells, 3 + 12 * 13);
        EXPECT_EQ(rows, 12);
        EXPECT_EQ(game.g()->getScore() - before, cells * k.perCell + rows * k.perRow);
        EXPECT_TRUE(Game::has(sounds, Game::played(Q::CLIP_TIME_UP)));
    }
}

TEST(RulesKeys, LevelSkips) {
    struct Case { int level, colours; char key; int points, levelAfter; bool accepted; } cases[] = {
        {2, 3, '4', 6000, 4, true},
        {5, 4, '4', 0, 5, false},     // already reached: accepted, nothing happens
        {1, 3, '8', 35000, 8, true},
        {6, 4, '8', 10000, 8, true},
        {3, 3, '0', 90000, 12, true},
        {12, 4, '0', 0, 12, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "key " << k.key << " at level " << k.level);
        Game game;
        game.startEmpty();
        QuadrillTestAccess::setLevel(game.g(), k.level, k.colours);
        game.soundsSince();
        // The key counts as handled even when its level is already reached, so the return value
        // cannot tell whether a skip took place; the score, the level and the level-done clip do.
        EXPECT_TRUE(game.replay()->key(k.key));
        EXPECT_EQ(game.g()->getScore(), k.points);
        EXPECT_EQ(game.g()->getLevel(), k.levelAfter);
        EXPECT_EQ(Game::has(game.soundsSince(), Game::played(Q::CLIP_LEVEL_DONE)), k.accepted);
        // Without a skip the board is still the empty one, so the checks of a new board do not
        // apply.
        if (!k.accepted) continue;
        Q::LevelValues v = Q::levelValues(k.levelAfter);
        EXPECT_EQ(game.g()->getRowsLeft(), v.rows);
        EXPECT_EQ(game.g()->getColourCount(), 4);
        EXPECT_EQ(game.display(Q::S_LEVEL), k.levelAfter);
        EXPECT_EQ(game.display(Q::S_ROWS), v.rows);
        // A new board of the level's height.
        EXPECT_EQ(game.row(v.initial - 1).find('.'), std::string::npos);
        EXPECT_EQ(game.row(v.initial), ".............");
    }
    // Only during play.
    Game title;
    EXPECT_FALSE(title.replay()->key('4'));
    EXPECT_EQ(title.g()->getLevel(), 1);
}

TEST(RulesKeys, SoundKeySilencesEffects) {
    Game game;
    game.startEmpty();
    // The zeros lie on a row that starts with three ones, which gives the second click a group.
    // The mixed cells after them stay, so neither click clears the board.
    game.board({"000", "1112121212121"});
    EXPECT_TRUE(game.replay()->key('s'));
    game.soundsSince();
    game.clickCell(0, 2);
    EXPECT_TRUE(game.soundsSince().empty());
    // The 3 points prove that the silent click did remove its group.
    EXPECT_EQ(game.g()->getScore(), 3);
    EXPECT_TRUE(game.replay()->key('S'));
    game.clickCell(0, 1);
    EXPECT_TRUE(Game::has(game.soundsSince(), Game::played(Q::CLIP_GROUP)));
}

TEST(RulesStart, StartLevelsAndTheirPoints) {
    // Levels 4 and 8 bring points of their own, the others here 0. Beyond the table the rows
    // follow the formula: 50 x 20 - 400 = 600. A setting below 1 becomes 1, and 2 000 000 000
    // becomes 1000, with 50 x 1000 - 400 = 49 600 rows.
    struct Case { int setting, level, score, rows, period, colours; } cases[] = {
        {1, 1, 0, 25, 12, 3},
        {4, 4, 50000, 30, 9, 4},
        {8, 8, 200000, 75, 6, 4},
        {13, 13, 0, 250, 4, 4},
        {20, 20, 0, 600, 4, 4},
        // Damaged settings stay inside the level table.
        {0, 1, 0, 25, 12, 3},
        {-7, 1, 0, 25, 12, 3},
        {2000000000, 1000, 0, 49600, 4, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "STARTLEVEL " << k.setting);
        Game game(k.setting);
        game.replay()->pressStart();
        ASSERT_EQ(game.g()->getGameState(), Q::PLAYING);
        EXPECT_EQ(game.g()->getLevel(), k.level);
        EXPECT_EQ(game.g()->getScore(), k.score);
        // The shown score starts equal to the score, with no run-up from 0.
        EXPECT_EQ(game.g()->getShownScore(), k.score);
        EXPECT_EQ(game.g()->getRowsLeft(), k.rows);
        EXPECT_EQ(game.g()->getPushPeriod(), k.period);
        EXPECT_EQ(game.g()->getColourCount(), k.colours);
        EXPECT_FALSE(game.g()->isBonusStage());
        EXPECT_EQ(game.display(Q::S_ROWS), k.rows);
        EXPECT_EQ(game.display(Q::S_LEVEL), k.level);
    }
}

TEST(RulesScoreDisplay, RunsUpWithoutPassingTheScore) {
    Game game;
    game.startEmpty();
    // 110 000 at once (skip to 12), then 200 000 more.
    ASSERT_TRUE(game.replay()->key('0'));
    int shownBefore = game.g()->getShownScore();
    int ticks = 0;
    for (int jump = 0; jump < 2; jump++) {
        if (jump == 1) {
            // The first click removes three zeros above a row of ones for 3 points; the second
            // clears the board at level 20 for 3 + 200 000.
            game.board({"000", "111"});
            game.clickCell(0, 2);
            QuadrillTestAccess::setLevel(game.g(), 20, 4);
            game.board({"000"});
            game.clickCell(0, 1);   // cleared: 20 x 10 000
        }
        int score = game.g()->getScore();
        // Steps until the display has caught up. On the way it may neither pass the score nor fall
        // back, and shownBefore carries that check from the first jump into the second.
        for (ticks = 0; game.g()->getShownScore() < score; ticks++) {
            ASSERT_LT(ticks, 80) << "still at " << game.g()->getShownScore() << " of " << score;
            game.replay()->step();
            int shown = game.g()->getShownScore();
            EXPECT_LE(shown, game.g()->getScore());
            EXPECT_GE(shown, shownBefore);
            shownBefore = shown;
        }
        EXPECT_EQ(game.g()->getShownScore(), score);
        EXPECT_GT(ticks, 10) << "it counts, it does not jump";
    }
}

TEST(RulesSettings, MusicStartsAtTheCanvasDefaultUntilTheOptionsCloseOnce) {
    Game game;
    // The replay's clips are RecordingClip objects, which lets the test read their volume back.
    auto clip = [&](int i) { return static_cast<replay::RecordingClip*>((*game.g()->getClips())[i]); };
    EXPECT_EQ(clip(Q::CLIP_MUSIC)->recordedVolume(), 120);
    EXPECT_EQ(clip(Q::CLIP_BONUS_MUSIC)->recordedVolume(), 120);
    // -1 is the fallback passed in, so getting it back means that the key is absent.
    EXPECT_EQ(game.replay()->settings()->getInt("VOLUMEMUSIC", -1), -1) << "nothing stored at start-up";
    game.startEmpty();
    // The first p pauses and the second resumes.
    ASSERT_TRUE(game.replay()->key('p'));
    ASSERT_TRUE(game.replay()->key('p'));
    // Resuming closes the options panel, which stores what its knobs show.
    EXPECT_EQ(game.replay()->settings()->getInt("VOLUMEMUSIC", -1), 255);
    EXPECT_EQ(game.replay()->settings()->getInt("VOLUMEFX", -1), 255);
    EXPECT_EQ(clip(Q::CLIP_MUSIC)->recordedVolume(), 255);
}
