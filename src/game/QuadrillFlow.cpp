// The game's clock: the per-tick state machine, levels and their pace,
// bonus stages, the level-end sweep, game over, pause, music and keys.
#include "game/QuadrillCanvas.h"

#include "app/Settings.h"
#include "app/User.h"
#include "game/DailySprite.h"
#include "game/HighScoreSprite.h"
#include "gfx/Event.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/FancyContainer.h"
#include "sprite/NumberSprite.h"

#include <cstdint>

using lang::SyncLock;

namespace {
// Start levels beyond this would overflow the level table's row counts.
const int kMaxStartLevel = 1000;
}

// Gives the rows, push period, colours and initial rows for level n without changing any state.
// Anything below 1 gets level 1's values. Levels 1 to 12 come from the table, where -1 in the
// colour column means "leave the count as it is". Later levels grow by 50 rows each: 13 gives 50 *
// 13 - 400 = 250, and 14 gives 300.
QuadrillCanvas::LevelValues QuadrillCanvas::levelValues(int n) {
    static const LevelValues table[13] = {
        {0, 0, -1, 0},                                        // (level 0 is never played)
        {25, 12, 3, 5}, {30, 10, -1, 6}, {30, 8, -1, 7}, {30, 9, 4, 6},
        {35, 8, 4, 7},  {50, 7, -1, 8},  {50, 6, -1, 8}, {75, 6, 4, 8},
        {75, 5, 4, 6},  {100, 5, 4, 6},  {100, 4, 4, 8}, {100, 4, 4, 8}};
    if (n < 1) return table[1];
    if (n <= 12) return table[n];
    // Worked out in 64 bits and capped before the cast, so a very large n cannot overflow the int.
    long long rows = 50LL * n - 400;
    if (rows > 1000000000LL) rows = 1000000000LL;
    return LevelValues{int(rows), 4, 4, 8};
}

// Loads a level's rules only. The countdown to the next push, the speed-up mark and the displays
// are left to countPushedRow and its callers.
void QuadrillCanvas::applyLevel(int n) {
    LevelValues v = levelValues(n);
    rowsLeft = v.rows;
    pushPeriod = v.period;
    // Level 2 has -1 here and so plays on with the 3 colours level 1 set. Code that jumps to such
    // a level must set the count itself, as levelSkip does for level 8.
    if (v.colours > 0) colourCount = v.colours;
    initialRows = v.initial;
}

// The type check guards the static cast; an index with no sprite, or with another kind of sprite,
// is quietly ignored.
void QuadrillCanvas::setDisplay(int index, int value) {
    Sprite* s = getSprite(index);
    if (s && s->isInstanceOf("NumberSprite")) static_cast<NumberSprite*>(s)->setValue(value);
}

// Reads the number on the display, which lags behind score while gameTick is still counting it up.
int QuadrillCanvas::getShownScore() {
    Sprite* s = getSprite(S_SCORE);
    if (s && s->isInstanceOf("NumberSprite")) return static_cast<NumberSprite*>(s)->getValue();
    return 0;
}

// ---- the per-tick step

void QuadrillCanvas::tick() {
    SyncLock s(this);
    if (!startReplay.empty() && gameState == TITLE && hasBoard() && assetsSet) {
        std::string path;
        // The swap empties startReplay before the file is opened, so a replay that fails to start
        // is not tried again on the next tick.
        path.swap(startReplay);
        watchFile(path);
    }
    if (!watching) {
        gameTick();
        return;
    }
    // A paused replay stands still, all but its label (no frame counted).
    if (watchPaused) {
        for (int i : {S_REPLAY_LABEL, S_REPLAY_TEXT, S_REPLAY_NOTE}) {
            Sprite* sp = getSprite(i);
            // Emptied for each sprite, so that one label's changed area does not carry over into
            // the next one's.
            tickRect = lang::Rectangle(0, 0, 0, 0);
            if (sp && sp->update(frameCount, &tickRect)) invalidate(&tickRect);
        }
        return;
    }
    // A faster replay runs several whole game ticks per clock tick. The end is tested before each
    // one, so nothing is played past it, and finishWatching runs only once the loop is done.
    for (int i = 0; i < watchSpeed && playback && !playbackEnded; i++) gameTick();
    if (playback && playbackEnded) finishWatching();
}

void QuadrillCanvas::gameTick() {
    SyncLock s(this);
    // Recorded inputs go in before any of the tick's own steps, so the rules below already see
    // their effect.
    if (playback && !playbackEnded) applyPlaybackInputs();
    ticking = true;
    // 1. The score display runs up to the score and never past it.
    Sprite* sd = getSprite(S_SCORE);
    if (sd && sd->isInstanceOf("NumberSprite")) {
        NumberSprite* d = static_cast<NumberSprite*>(sd);
        // Held in 64 bits so that adding the step cannot overflow near the top of int.
        long long shown = d->getValue();
        // The step grows as it runs: 1, 2, 3, 4, 5, 7, 9, 11, 14, 17, 21. For a score of 100 the
        // display reaches 94 that way; the next step, 26, would overshoot and is halved to 13 and
        // then 6, which lands on 100.
        if (shown < score) {
            while (shown + scoreStep > score) scoreStep /= 2;
            // Halving stops at 1 at the latest, since shown is below score here; this covers a
            // step that was already 0, which would leave the display stuck.
            if (scoreStep == 0) scoreStep = 1;
            d->setValue(int(shown + scoreStep));
            scoreStep = scoreStep + scoreStep / 5 + 1;
        } else {
            // Caught up, so the next gain starts counting slowly again. A display above the score
            // is not lowered here; beginGame sets it directly.
            scoreStep = 1;
        }
    }
    // 2. Floating numbers that have faded out.
    for (int i = 0; i < POPUP_COUNT; i++) {
        Sprite* p = getSprite(S_POPUP0 + i);
        if (p && p->isVisible() && p->getAlpha() <= 0) p->setVisible(false);
    }
    // 3. Bursts on every third tick.
    if (--burstDivider <= 0) {
        advanceBursts();
        burstDivider = 3;
    }
    // 4. The board-cleared picture.
    if (clearPictureTimer > 0 && --clearPictureTimer == 0)
        if (Sprite* p = getSprite(S_CLEARED)) p->setVisible(false);
    // 5. Fillers and flashing specials.
    if (gameState == LEVEL_SWEEP || gameState == SWEEP_DONE) {
        for (int c = 0; c < boardCols; c++)
            for (int r = 1; r < boardRows; r++) {
                AnimateSprite* b = getBlockSprite(c, r);
                if (!b) continue;
                int f = b->getFrame();
                // sweepStep puts a filler down at frame 14; it moves one frame per tick and rests
                // at 18.
                if (f >= 14 && f <= 17) b->setFrame(f + 1);
            }
    } else if (gameState == PLAYING) {
        animateSpecials();
    }
    // 6. The state's own step.
    switch (gameState) {
        case PLAYING:
            playingStep();
            break;
        case LEVEL_SWEEP:
            if (frameCount % 2 == 0) sweepStep();
            break;
        case SWEEP_DONE:
            if (--stateTimer <= 0) {
                stateTimer = BREAK_TICKS;
                drainBlocks(false);
                playSound(CLIP_TIME_UP);
                gameState = LEVEL_BREAK;
            }
            break;
        case LEVEL_BREAK:
            if (--stateTimer <= 0) {
                if (levelCompletePicture) levelCompletePicture->setVisible(false);
                if (Sprite* p = getSprite(S_TIME_UP)) p->setVisible(false);
                // countPushedRow already chose what comes next when the level ended: the flag is
                // set if a bonus stage follows, and cleared if one has just been played.
                if (bonusStage) {
                    gameState = BONUS_INTRO;
                    stateTimer = BREAK_TICKS;
                    if (Sprite* p = getSprite(S_BONUS_LABEL)) p->setVisible(true);
                    if (Sprite* p = getSprite(S_BONUS_INTRO)) {
                        p->reloadImage();
                        p->setVisible(true);
                    }
                    setDisplay(S_ROWS, BONUS_SECONDS);
                } else {
                    newBoard();
                    gameState = PLAYING;
                    if (Sprite* p = getSprite(S_BONUS_LABEL)) p->setVisible(false);
                    setDisplay(S_ROWS, rowsLeft);
                    setDisplay(S_LEVEL, level);
                }
            }
            break;
        case BONUS_INTRO:
            if (--stateTimer <= 0) {
                newBoard();
                // Taken as play begins, so the ticks spent on the intro picture do not use up
                // bonus time.
                bonusStart = ruleTime();
                gameState = PLAYING;
                if (Sprite* p = getSprite(S_BONUS_INTRO)) {
                    p->setVisible(false);
                    p->flushImage();
                }
            }
            break;
        case GAME_OVER:
            if (--gameOverTimer <= 0) endGame();
            break;
        case PAUSED:
            // The bonus countdown stands still while paused.
            if (bonusStage) bonusStart += uint32_t(framePeriod);
            break;
        default:
            break;
    }
    // 7. Keyboard play's marks follow what happened; then the sprites and
    // the frame counter.
    syncKeyMarks();
    GameCanvas::tick();
    ticking = false;
    // One tick past the recorded end without an end: not the recorded game.
    if (playback && !playbackEnded && frameCount - playFrame0 > playback->ticks) {
        // Setting this stops tick's loop and lets it call finishWatching.
        playbackEnded = true;
        playEndTicks = frameCount - playFrame0;
        playbackMismatch = true;
    }
}

// Does one kind of work per tick, and only when the board is settled: a pending fall goes first, a
// pending close waits for a later tick. Each flag is cleared before its step runs, so a request
// raised inside the step is kept.
void QuadrillCanvas::settlePass() {
    if (!(fallPending || closePending) || !isSettled()) return;
    if (fallPending) {
        fallPending = false;
        if (!fallStep()) playSound(CLIP_FALLEN);
    } else {
        closePending = false;
        if (!closeStep()) playSound(CLIP_CLOSED);
    }
}

// One tick of play. In a bonus stage no row is pushed, and the stage ends on time or on an empty
// board; otherwise the push countdown decides when incomingStep gets its turn.
void QuadrillCanvas::playingStep() {
    cyclerStep();
    settlePass();
    if (bonusStage) {
        // Signed, so a start slightly ahead of the clock gives a small negative number, which
        // divides to 0 seconds. Seconds round down: 2999 ms still counts as 2, and the display
        // reaches 0 just as the stage ends.
        int elapsed = int32_t(ruleTime() - bonusStart);
        int secs = elapsed / 1000;
        setDisplay(S_ROWS, BONUS_SECONDS - secs);
        if (secs >= BONUS_SECONDS) {
            // No row was pushed: with bonusStage set, this call closes the stage, clears the flag
            // and loads the next level, which LEVEL_BREAK then starts.
            countPushedRow();
            if (Sprite* p = getSprite(S_TIME_UP)) {
                p->reloadImage();
                p->setVisible(true);
            }
            drainBlocks(false);
            playSound(CLIP_TIME_UP);
            stateTimer = BONUS_BREAK_TICKS;
            gameState = LEVEL_BREAK;
        } else if (isBoardEmpty()) {
            countPushedRow();
            stateTimer = BONUS_BREAK_TICKS;
            drainBlocks(false);
            gameState = LEVEL_BREAK;
        }
        return;
    }
    if (--pushCountdown > 0) return;
    switch (incomingStep()) {
        case TOPPED:
            gameState = GAME_OVER;
            setMusic(false);
            if (gameOverPicture) {
                gameOverPicture->setBlend(0, 128, 128, 128);
                gameOverPicture->fadeTo(128, 10);
                gameOverPicture->setVisible(true);
            }
            gameOverTimer = GAME_OVER_TICKS;
            playSound(CLIP_GAME_OVER);
            break;
        case PUSHED:
            // True means the level is over, and level and colourCount may already be the next
            // level's by the time the sweep scores with them.
            if (countPushedRow()) {
                gameState = LEVEL_SWEEP;
                if (levelCompletePicture) levelCompletePicture->setVisible(true);
                playSound(CLIP_LEVEL_DONE);
                sweepCol = 0;
                sweepRowEmpty = true;
                sweepRow = boardRows - 1;
            }
            break;
        default:
            break;
    }
}

// Counts a row off the level and returns true when that finishes it. It is also the one way up a
// level: beginGame and levelSkip set rowsLeft to 1 and call it to load the level they want.
bool QuadrillCanvas::countPushedRow() {
    SyncLock s(this);
    rowsLeft--;
    if (rowsLeft > 0) {
        // Play speeds up by one each time more than SPEEDUP_ROWS rows have gone since the last
        // change. The period stops at 2 here, or at 1 above level 12 with fewer than 40 rows left.
        if (lastSpeedupRows - rowsLeft > SPEEDUP_ROWS && (pushPeriod > 2 || (rowsLeft < 40 && level > 12 && pushPeriod > 1))) {
            pushPeriod--;
            lastSpeedupRows = rowsLeft;
        } else if (rowsLeft < 4 && lastSpeedupRows > 0 && pushPeriod > 1) {
            playSound(CLIP_LAST_SPEEDUP);
            pushPeriod--;
            // Zero marks the final speed-up as done, so it happens once per level.
            lastSpeedupRows = 0;
        }
        setDisplay(S_ROWS, rowsLeft);
        return false;
    }
    bool bonusFollows = false;
    if (bonusStage) {
        bonusStage = false;
        // Stop before start: setMusic(false) stops the clip still held in musicClip, then
        // setMusic(true) picks the new one from the changed flag.
        setMusic(false);
        setMusic(true);
    } else if (level == 2 || level == 4 || level == 14 || level == 8 || level == 10 || level == 16) {
        bonusFollows = true;
        bonusStage = true;
        colourCount = (level == 2 || level == 4 || level == 14) ? 3 : 4;
        // The level number stays put during a bonus stage. With no rows left, the call that ends
        // the stage falls through to the branch above, which lets the level rise.
        rowsLeft = 0;
        initialRows = 16;
        setMusic(false);
        setMusic(true);
    }
    if (!bonusFollows) {
        level++;
        applyLevel(level);
    }
    lastSpeedupRows = rowsLeft;
    pushCountdown = pushPeriod;
    setDisplay(S_ROWS, 0);
    return true;
}

// Walks the board from the highest row down to row 1, stopping at each empty cell it fills, so
// there is one filler per call. Occupied cells are passed over in the same call.
void QuadrillCanvas::sweepStep() {
    for (;;) {
        if (sweepRow < 1) {
            // Only reached in a tick that filled nothing: the walk stops at a fill.
            gameState = SWEEP_DONE;
            stateTimer = BREAK_TICKS;
            drainBlocks(true);
            playSound(CLIP_TIME_UP);
            return;
        }
        if (sweepCol < boardCols) {
            int c = sweepCol++;
            if (cellAt(c, sweepRow) == EMPTY) {
                showBlock(c, sweepRow, 14);
                playSound(CLIP_FILL);
                score += level;
                return;
            }
            sweepRowEmpty = false;
            continue;
        }
        if (sweepRowEmpty) {
            // A row that was wholly empty pays extra. Level 2 with 3 colours gives 100 * 2 - 100 =
            // 100; level 6 with 4 colours gives 100 * (6 + 2 * 1 * 2) - 100 = 900.
            int points = 100 * (level + 2 * (colourCount - 3) * (level - 4)) - 100;
            playSound(CLIP_EMPTY_ROW);
            score += points;
            showPopup(points, boardRight - POPUP_INSET, boardBottom - cellSize * (sweepRow + 1));
        }
        sweepCol = 0;
        sweepRowEmpty = true;
        sweepRow--;
    }
}

// ---- games

void QuadrillCanvas::startGame() { beginGame(false); }

void QuadrillCanvas::beginGame(bool daily) {
    SyncLock s(this);
    if (!hasBoard()) return;
    dailyGame = daily;
    showDaily(false);
    beginRecording();
    // A note left by the last replay goes with the next game.
    if (!playback) showWatchLabel(false);
    if (ButtonSprite* b = button(S_START)) b->setState(0);
    if (ButtonSprite* b = button(S_DAILY)) b->setState(0);
    if (ButtonSprite* b = button(S_PAUSE)) b->setState(1);
    showInfo(false);
    showHighScores(false);
    showBoard(true);
    gameState = PLAYING;
    bonusStage = false;
    // The daily game is the same for everyone: level 1, whatever the setting.
    int start = playback ? playback->start.startLevel
                         : daily ? 1 : settings::read(user.get(), settings::START_LEVEL);
    // A damaged setting must not reach outside the level table.
    if (start < 1) start = 1;
    if (start > kMaxStartLevel) start = kMaxStartLevel;
    // Stored after the limits are applied, so a replay starts at the level really played.
    if (recording) recording->start.startLevel = start;
    level = start - 1;
    // level is still one below the start here: starting at 4 gives 50000 points, starting at 8
    // gives 200000.
    score = level == 3 ? 50000 : level == 7 ? 200000 : 0;
    rowsLeft = 1;
    countPushedRow();
    setDisplay(S_SCORE, score);
    setDisplay(S_LEVEL, level);
    // Must follow countPushedRow, which leaves this display at 0.
    setDisplay(S_ROWS, rowsLeft);
    if (Sprite* p = getSprite(S_SCORE)) p->setVisible(true);
    if (Sprite* p = getSprite(S_LEVEL)) p->setVisible(true);
    newBoard();
    setMusic(true);
    requestFocus();
}

void QuadrillCanvas::endGame() {
    SyncLock s(this);
    gameState = TITLE;
    if (ButtonSprite* b = button(S_START)) b->setState(1);
    if (ButtonSprite* b = button(S_DAILY)) b->setState(1);
    if (ButtonSprite* b = button(S_PAUSE)) b->setState(0);
    if (ButtonSprite* b = button(S_RESUME)) b->setState(0);
    if (gameOverPicture) gameOverPicture->setVisible(false);
    // A game ended from the menu during a bonus stage leaves no label behind.
    if (Sprite* p = getSprite(S_BONUS_LABEL)) p->setVisible(false);
    // Noted before endRecording, so the choices below do not depend on what that call does to
    // playback.
    bool played = playback != nullptr;
    endRecording();
    if (dailyGame && !played) {
        // Daily games keep their own record, not a place in the top ten.
        endDailyGame();
    } else {
        dailyGame = false;
        // A played-back game is not the player's score.
        if (highScorePanel && !played) {
            highScorePanel->offerScore(level, score);
            // A game played by pad gets its name entered by pad.
            if (padInUse) highScorePanel->setPadEntry(true);
        }
        showHighScores(true);
    }
    showBoard(false);
    if (Sprite* p = getSprite(S_PAUSE_PICTURE)) p->setVisible(false);
}

// musicClip remembers what was started, so stopping works even after bonusStage has changed.
void QuadrillCanvas::setMusic(bool on) {
    if (on) {
        musicClip = bonusStage ? CLIP_BONUS_MUSIC : CLIP_MUSIC;
        loopSound(musicClip);
    } else {
        stopSound(musicClip);
    }
}

void QuadrillCanvas::togglePause() {
    SyncLock s(this);
    if (gameState == PAUSED) {
        if (Sprite* p = getSprite(S_PAUSE_PICTURE)) p->setVisible(false);
        showBoard(true);
        showHighScores(false);
        showInfo(false);
        showMenu(false);
        showOptions(false);
        // Restored before the buttons are set, as they depend on it. The title can be paused too,
        // and then Start and Daily come back instead of Pause and the music.
        gameState = prePauseState;
        if (gameState != TITLE) setMusic(true);
        if (ButtonSprite* b = button(S_RESUME)) b->setState(0);
        if (ButtonSprite* b = button(S_PAUSE)) b->setState(gameState != TITLE ? 1 : 0);
        if (ButtonSprite* b = button(S_START)) b->setState(gameState == TITLE ? 1 : 0);
        if (ButtonSprite* b = button(S_DAILY)) b->setState(gameState == TITLE ? 1 : 0);
    } else {
        setMusic(false);
        if (ButtonSprite* b = button(S_PAUSE)) b->setState(0);
        if (ButtonSprite* b = button(S_RESUME)) b->setState(1);
        if (ButtonSprite* b = button(S_DAILY)) b->setState(0);
        showDaily(false);
        prePauseState = gameState;
        gameState = PAUSED;
        if (Sprite* p = getSprite(S_PAUSE_PICTURE)) p->setVisible(true);
        showBoard(false);
    }
}

// ---- keys (main thread)

void QuadrillCanvas::levelSkip(int target) {
    playSound(CLIP_LEVEL_DONE);
    SyncLock s(this);
    // Checked again under the lock, because handleKey may have read the state without holding it.
    if (gameState != PLAYING) return;
    int per = target == 4 ? 3000 : target == 8 ? 5000 : 10000;
    score += (target - level) * per;
    // Targets 4, 8 and 12 leave level at 3, 7 or 11, none of which has a bonus stage after it, so
    // countPushedRow goes straight to the target.
    level = target - 1;
    rowsLeft = 1;
    if (target >= 8) colourCount = 4;
    countPushedRow();
    newBoard();
    setDisplay(S_ROWS, rowsLeft);
    setDisplay(S_LEVEL, level);
}

// The order decides who gets a key: name entry takes everything but Escape, so S types a letter
// there; then closing a panel, sound, the share line, and last the keys of the current state.
bool QuadrillCanvas::handleKey(int key) {
    if (!running) return false;
    if (highScorePanel && highScorePanel->isEnteringName() && key != Event::KEY_ESCAPE) {
        SyncLock s(this);
        Event* e = new Event(nullptr, nullptr, KEY_PRESS);
        e->key = key;
        highScorePanel->keyDown(e);
        e->release();
        return true;
    }
    if (key == Event::KEY_ESCAPE && panelToClose()) return queueNavigation(NAV_CLOSE, gameState, key);
    if (key == 'S' || key == 's') {
        setSoundOn(!soundOn);
        return true;
    }
    int state = gameState;
    // The daily panel's share line (the clipboard belongs to this thread).
    if (state == TITLE && (key == 'C' || key == 'c') && dailyPanel && dailyPanel->isVisible()) {
        copyDailyLine();
        return true;
    }
    if (state == PLAYING) {
        if (key == 'P' || key == 'p') {
            togglePause();
            return true;
        }
        int target = key == '4' ? 4 : key == '8' ? 8 : key == '0' ? 12 : 0;
        if (!target) return queueNavigation(navigationOf(key), state, key);
        // At or above the target the key is still used up, but does nothing.
        if (level < target) levelSkip(target);
        return true;
    }
    if (state == PAUSED) {
        // Escape is reported as unhandled; other keys that get this far resume the game.
        if (key == Event::KEY_ESCAPE) return false;
        togglePause();
        return true;
    }
    return queueNavigation(navigationOf(key), state, key);
}

bool QuadrillCanvas::keyDown(Event*, int key) {
    // endGame reads padInUse to choose how a name is entered, so a key arriving with padKey at 0
    // switches that back to the keyboard.
    if (padKey == 0) padInUse = false;
    if (!recordGames) return handleKey(key);
    // Recorded and applied under the monitor, so no tick comes between.
    SyncLock s(this);
    if (watching) return watchKey(key);
    // Playback outside watching swallows keys, so live input cannot alter the replayed game.
    if (playback) return true;
    if (recording) recordInput(GameRecord::KEY, key, 0, 0, heldKeysNow());
    return handleKey(key);
}

void QuadrillCanvas::pauseForLostPlayer() {
    // A window going away at the end deactivates too: nothing to pause then.
    if (!running || stopped) return;
    SyncLock s(this);
    // A game being watched is not the player's to pause.
    if (playback) return;
    if (runsOnTheClock(gameState)) {
        // Recorded, or its replay would play on where the game stood still.
        recordInput(GameRecord::AWAY, 0, 0, 0, 0);
        togglePause();
    }
}
