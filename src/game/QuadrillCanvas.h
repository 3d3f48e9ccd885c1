// The game: the board and its rules, the per-tick state machine with its
// levels and bonus stages, and the screens around them, all on the sprite
// table of a GameCanvas.
#pragma once
#include "app/GameCanvas.h"
#include "game/GameRecord.h"
#include "lang/Arrays.h"
#include "lang/Random.h"
#include "lang/String.h"

#include <atomic>
#include <cstdint>
#include <string>

class AnimateSprite;
class ButtonSprite;
class DailySprite;
class DailyStore;
class FancyContainer;
class HighScoreSprite;
class KeyMarkSprite;
class NumberSprite;
class OptionsSprite;
class ReplayStore;
class Sprite;

class QuadrillCanvas : public GameCanvas {
public:
    // Game states; 3 and 10 are not used.
    enum : int {
        TITLE = 0,
        PLAYING = 1,
        GAME_OVER = 2,
        LEVEL_SWEEP = 4,
        SWEEP_DONE = 5,
        LEVEL_BREAK = 6,
        PAUSED = 7,
        MENU = 8,
        OPTIONS = 9,
        BONUS_INTRO = 11,
    };
    // Timings, in ticks of 33 ms unless said otherwise.
    enum : int {
        BREAK_TICKS = 60,        // the pause after a level's sweep and before a bonus stage
        BONUS_BREAK_TICKS = 120, // the pause after a bonus stage
        GAME_OVER_TICKS = 100,   // the game-over picture before the score table
        BONUS_SECONDS = 15,      // a bonus stage's length, on the millisecond clock
        SPEEDUP_ROWS = 20,       // pushed rows between two speed-ups of the push period
        POPUP_INSET = 100,       // an empty row's points pop up this far left of the board's right edge
    };
    // Cell values besides the colours 0..3 and the colour bombs 4, 6, 8, 10.
    enum : int { EMPTY = -1, BOMB = 12 };
    // Results of incomingStep.
    enum : int { PLACED = 0, PUSHED = 1, TOPPED = 2, WAITING = 3 };
    // Entries of the sprite table.
    enum : int {
        SPRITE_COUNT = 54,
        S_BACKGROUND = 2,
        S_BOARD = 3,
        S_BONUS_LABEL = 4,
        S_SCORE = 5,
        S_LEVEL = 6,
        S_ROWS = 7,
        S_INCOMING = 13,
        S_START = 14,
        S_PAUSE = 15,
        S_RESUME = 16,
        S_INFO_BUTTON = 17,
        S_OPTIONS_BUTTON = 18,
        S_MENU_BUTTON = 19,
        S_WEB_BUTTON = 20,
        S_POPUP0 = 21,
        POPUP_COUNT = 5,
        // The daily board: the title's button, its panel over the board
        // and the panel's two buttons.
        S_DAILY = 26,
        S_TIME_UP = 32,
        S_CLEARED = 33,
        S_PAUSE_PICTURE = 37,
        S_DAILY_PANEL = 38,
        S_BONUS_INTRO = 39,
        S_HIGH_SCORES = 40,
        S_INFO_PANEL = 41,
        S_OPTIONS_PANEL = 42,
        S_MENU_PANEL = 43,
        S_QUIT = 44,
        S_CONTINUE = 45,
        S_END_GAME = 46,
        S_DAILY_PLAY = 47,
        S_DAILY_COPY = 48,
        // Keyboard play's marks, over everything they mark.
        S_BOARD_CURSOR = 49,
        S_FOCUS_MARK = 50,
        // While a replay plays: its label over the emblem, the line of name,
        // score and speed, and a note (a replay that does not match).
        S_REPLAY_LABEL = 51,
        S_REPLAY_TEXT = 52,
        S_REPLAY_NOTE = 53,
    };
    // What a key does in keyboard play (NAV_NONE: nothing of it).
    enum : int {
        NAV_NONE = 0,
        NAV_LEFT,
        NAV_RIGHT,
        NAV_UP,
        NAV_DOWN,
        NAV_NEXT,       // Tab
        NAV_PREVIOUS,   // Shift+Tab
        NAV_PRESS,      // Return, Space
        NAV_HOME,
        NAV_END,
        NAV_CLOSE,      // Escape on an open panel
    };
    // Controls that keyboard play focuses besides the sprite table's
    // buttons and info panel (which go by their table index).
    enum : int {
        F_NONE = -1,
        F_RESET = 100,
        F_OPT_CLOSE = 200,
        F_OPT_HIGH_SCORES,
        F_OPT_FULL_SCREEN,
        F_OPT_EFFECTS,
        F_OPT_MUSIC,
        F_OPT_LEVEL1,
        F_OPT_LEVEL4,
        F_OPT_LEVEL8,
        F_REPLAY0 = 300,   // the score table's play marks, by row
    };
    // The knobs move this far for Left and Right.
    enum : int { SLIDER_STEP = 16 };
    // Sound clips by role.
    enum : int {
        CLIP_GROUP = 0,
        CLIP_NOTHING = 1,
        CLIP_FALLEN = 2,
        CLIP_TIME_UP = 3,
        CLIP_CLOSED = 4,
        CLIP_LEVEL_DONE = 5,
        CLIP_EMPTY_ROW = 6,
        CLIP_FILL = 7,
        CLIP_PUSH = 8,
        CLIP_INCOMING = 9,
        CLIP_CLEARED = 10,
        CLIP_MULTIPLIER = 11,
        CLIP_GAME_OVER = 12,
        CLIP_WARNING = 13,
        CLIP_SPECIAL = 14,
        CLIP_LAST_SPEEDUP = 15,
        CLIP_MUSIC = 16,
        CLIP_BONUS_MUSIC = 17,
    };

    // Seeds the generator from the millisecond tick count now.
    QuadrillCanvas();
    // Seeds it as if the tick count were seedTick (replays, tests).
    explicit QuadrillCanvas(uint32_t seedTick);
    ~QuadrillCanvas() override;
    bool isInstanceOf(const char* name) override;

    // GameCanvas
    void init(const lang::String& directory, User* user, const lang::String& listName, int reserved) override;
    bool isConfigured() override;
    void setAssets(lang::ImageArray* images, lang::ObjectArray* sounds) override;
    bool dispatchEvent() override;
    void tick() override;
    bool mouseUp(Event* e, int x, int y) override;
    bool keyDown(Event* e, int key) override;
    bool padDown(Event* e, int button) override;
    bool padChanged(bool added, int count) override;
    // The player went away (window minimised, keyboard taken by another
    // program, later a pad unplugged): a running game pauses, so any key
    // resumes it. States with nothing to play are left alone.
    void pauseForLostPlayer() override;
    // A level, a bonus stage, and the count and breaks between them: the
    // states that run on by themselves (the title, panels, game over wait).
    static bool runsOnTheClock(int state) {
        return state == PLAYING || state == LEVEL_SWEEP || state == SWEEP_DONE || state == LEVEL_BREAK ||
               state == BONUS_INTRO;
    }

    // The system's millisecond tick count, which times the bonus stages.
    virtual uint32_t currentTime();
    // Opens the maker's page in a browser (leaving full-screen mode first).
    virtual void openWebPage(const lang::String& address);
    // Text 0 of the asset list, the page's address; a relative file:
    // address is made absolute in the data folder.
    lang::String webPageAddress();

    // ---- board (QuadrillBoard.cpp)
    void newBoard();
    void clickCell(int x, int y);
    void markGroup(int c, int r, int colour);
    void markColour(int k);
    void markBlast(int c, int r);
    int countMarked();
    void removeMarked();
    void clearMarks();
    int groupPoints(int n, bool isGroup, int x, int y);
    bool fallStep();
    bool closeStep();
    bool isSettled();
    bool isBoardEmpty();
    int incomingStep();
    void cyclerStep();
    void animateSpecials();
    void advanceBursts();
    void drainBlocks(bool emptyOnes);
    void showPopup(int value, int x, int y);
    void placeBlock(AnimateSprite* sprite, int r, int c, bool glide);

    // ---- flow (QuadrillFlow.cpp)
    bool countPushedRow();
    void startGame();
    void endGame();
    void togglePause();
    void setMusic(bool on);
    bool handleKey(int key);

    // ---- the daily board (QuadrillDaily.cpp)
    // Seconds since 1970 UTC from the real-time clock; replays fix it.
    virtual int64_t currentUtcSeconds();
    // Today's day number (days since 1970-01-01 UTC).
    int todayUtc();
    // A game at level 1 from the generator state of today's date; it
    // belongs to today even when it runs past midnight.
    void startDailyGame();
    // The daily panel in place of the board, laid out from the record.
    void showDaily(bool on);
    // Puts today's share line on the clipboard and says so on the panel.
    // Not under the monitor (the clipboard is the main thread's).
    void copyDailyLine();
    // Called when a daily game ends, after the record is saved and the game's
    // recording is done. isBest: the day's new best, whose replay is then
    // kept as daily/<date>.qrp in the replay folder.
    virtual void onDailyGameEnded(const std::string& date, int score, int level, bool isBest);
    // The replay file of a day's best daily game; "" without a replay store.
    std::string dailyReplayPath(const std::string& date);
    ReplayStore* getDailyReplays() const { return dailyReplays; }
    // The share line for today.
    std::string dailyShareLine();
    bool isDailyGame() const { return dailyGame; }
    int getDailyDay() const { return dailyDay; }
    DailyStore* getDailyStore() const { return dailyStore; }
    DailySprite* getDailyPanel() const { return dailyPanel; }
    // The record file; the game's default constructor keeps it under the
    // player's data folder, the others in memory (set before setAssets).
    void setDailyRecordPath(const std::string& path);

    // ---- keyboard play (QuadrillKeys.cpp)
    // The keyboard-play meaning of a key as the key hook receives it
    // (character or virtual key); NAV_NONE for every other key.
    int navigationOf(int key);
    // The virtual key vk is held down now (the window layer's key state).
    // The replay answers for the keys it presses.
    virtual bool keyIsDown(int vk);
    // Input thread: what a queued keyboard-play key does. Clicks and drags
    // it makes go through handleMouseDown, -Move and -Up.
    void handleNavigation(Event* e);
    // Under the monitor: the marks follow the game (state, panels, buttons).
    void syncKeyMarks();
    // Keys of keyboard play have something to act on in this state: the
    // board in play, or the controls of the title, the menu and the
    // options. The level-end count, the breaks and game over have none.
    static bool keysWaitIn(int state);
    // Escape: an open panel (menu, options, info, high scores) is there to
    // be closed, in a window (in full screen the frame leaves it first).
    bool panelToClose();
    bool isCursorShown() const { return cursorShown; }
    int getCursorCol() const { return cursorCol; }
    int getCursorRow() const { return cursorRow; }
    bool isFocusShown() const { return focusShown; }
    // F_NONE, a sprite table index or one of the F_ controls.
    int getFocus() const { return focusId; }
    // keyIsDown, or the key a pad button stands for right now.
    bool keyHeld(int vk);
    KeyMarkSprite* getBoardCursor() const { return boardCursor; }
    KeyMarkSprite* getFocusMark() const { return focusMark; }

    // ---- pads (QuadrillPad.cpp)
    // A pad's button (plat::PAD_*) as the keys or the click it stands for.
    // Main thread, as keys.
    bool handlePad(Event* e, int button);
    // A pad gone during play pauses as P does.
    void pauseForLostPad();
    // A pad was used since the last key or pointer move.
    bool isPadInUse() const { return padInUse; }

    // ---- screens (QuadrillScreens.cpp)
    void showInfo(bool on);
    void showMenu(bool on);
    void showOptions(bool on);
    void showHighScores(bool on);
    void showBoard(bool on);
    void handleMouseDown(Event* e);
    void handleMouseMove(Event* e);
    void handleMouseUp(Event* e);
    // The handler of a mouse event or a queued keyboard-play key.
    void routeEvent(Event* e);

    // ---- recording and playback (QuadrillRecord.cpp)
    // From the next game on, every game is recorded (GameRecord) and handed
    // to gameRecorded at its end.
    void setRecording(bool on);
    bool isRecording() const { return recordGames; }
    // Under the monitor, when a recorded game ends; the canvas keeps the
    // last one (lastRecord). With a replay store it becomes last.qrp and the
    // score panel's offered replay.
    virtual void gameRecorded(const GameRecord& record);
    // Where replays are kept (the canvas owns it); before setAssets.
    void setReplayStore(ReplayStore* store);
    ReplayStore* getReplayStore() const { return replayStore; }
    const GameRecord* lastRecord() const { return finishedRecord; }
    // Starts the recorded game: its starting state, then startGame. From
    // then on each tick first applies the inputs recorded before it, the
    // rules read the recorded clock and no other input reaches the game.
    // False when there is no board.
    bool startPlayback(const GameRecord& record);
    bool isPlayingBack() const { return playback != nullptr; }
    // The game went otherwise than recorded (an input or clock reading at
    // another tick, or an end at another tick or score): this program's
    // rules or data differ from the recording's.
    bool playbackDiverged() const { return playbackMismatch; }
    // The recorded game has ended (or ran past its recorded end).
    bool playbackDone() const { return playbackEnded; }
    // Ticks of the played-back game so far.
    int playbackTicks() const { return playbackEnded ? playEndTicks : frameCount - playFrame0; }
    // Ends the playback; the game state stays as it is.
    void stopPlayback();
    // The clock as the rules read it: currentTime(), recorded; the recorded
    // reading during playback.
    uint32_t ruleTime();

    // ---- watching a replay (QuadrillRecord.cpp)
    // Plays a recorded game on the board at the title, under the "REPLAY"
    // label with name and score; false (a note on the label and standard
    // error) when it cannot.
    bool watchReplay(const GameRecord& record, const lang::String& name, int score);
    // Entry row's replay, from the replay store.
    bool watchEntry(int row);
    // A replay file (the command line's); errors as watchReplay.
    bool watchFile(const std::string& path);
    // Played at the first tick at the title (the command line's file).
    void setStartReplay(const std::string& path) { startReplay = path; }
    // Space: pause; Right or a click on the label: the next speed; Escape or
    // the label's close mark: back to the table.
    void toggleWatchPause();
    void cycleWatchSpeed();
    void endWatching();
    bool isWatching() const { return watching; }
    bool isWatchPaused() const { return watchPaused; }
    int getWatchSpeed() const { return watchSpeed; }

    // ---- state, for the panels, the replay tool and tests
    bool hasBoard() const { return boardRows > 0; }
    int getBoardRows() const { return boardRows; }
    int getBoardCols() const { return boardCols; }
    int getCellSize() const { return cellSize; }
    int getBoardLeft() const { return boardLeft; }
    int getBoardBottom() const { return boardBottom; }
    // EMPTY outside the board.
    int getCell(int c, int r) const;
    bool isMarked(int c, int r) const;
    // Puts value v into (c, r) with its block sprite, as the rules would;
    // a cell outside the board is ignored. Board set-up for tests and replays.
    void setCell(int c, int r, int v);
    int getGameState() const { return gameState; }
    int getLevel() const { return level; }
    int getScore() const { return score; }
    int getRowsLeft() const { return rowsLeft; }
    int getPushPeriod() const { return pushPeriod; }
    int getPushCountdown() const { return pushCountdown; }
    int getColourCount() const { return colourCount; }
    int getInitialRows() const { return initialRows; }
    int getIncomingCount() const { return incomingCount; }
    int getSinceSpecial() const { return sinceSpecial; }
    int getCyclerRow() const { return cyclerRow; }
    int getCyclerCol() const { return cyclerCol; }
    int getCloseSteps() const { return closeSteps; }
    bool isFallPending() const { return fallPending; }
    bool isClosePending() const { return closePending; }
    bool isBonusStage() const { return bonusStage; }
    int getStateTimer() const { return stateTimer; }
    // The score display's value (0 before the sprites exist).
    int getShownScore();
    // Sprite table entry i, or null.
    Sprite* getSprite(int i);
    AnimateSprite* getBlockSprite(int c, int r);
    AnimateSprite* getBurstSprite(int c, int r);
    OptionsSprite* getOptionsPanel() const { return optionsPanel; }
    ButtonSprite* getHoveredButton() const { return hoveredButton; }
    // Layout entry n, 0 when the list has fewer numbers.
    int layoutAt(int n);

    // The level table: the values a level starts with (a value of -1 for
    // colourCount leaves the colours as they were).
    struct LevelValues {
        int rows, period, colours, initial;
    };
    static LevelValues levelValues(int level);
    // Points for n blocks before any multiplier.
    static int basePoints(int n);

protected:
    // Tests set up exact game situations through this.
    friend class QuadrillTestAccess;

    lang::Random random;

    // Board geometry; boardRows is 0 while there is no board.
    int cellSize, boardRows, boardCols;
    int boardLeft, boardRight, boardTop, boardBottom;
    // Column-major: cells[c * boardRows + r].
    lang::IntArray cells;
    lang::BooleanArray marks;
    // 2 * rows * cols: block sprites, then burst sprites (each holds a reference).
    lang::ObjectArray blockSprites;

    int level, colourCount, initialRows;
    int pushPeriod, pushCountdown;
    int incomingCount, sinceSpecial;
    int cyclerRow, cyclerCol, cyclerCountdown;
    bool fallPending, closePending;
    int closeSteps;
    bool bonusStage;
    int score;

    int gameState;
    int rowsLeft, lastSpeedupRows;
    int stateTimer, gameOverTimer;
    int prePauseState, panelReturnState;
    int sweepRow, sweepCol;
    bool sweepRowEmpty;
    uint32_t bonusStart;
    int musicClip;
    int scoreStep;
    int clearPictureTimer;
    int burstDivider;
    int nextPopup;

    // The daily board: whether the running game is one, and its day.
    bool dailyGame;
    int dailyDay;
    DailyStore* dailyStore;     // owned
    DailySprite* dailyPanel;    // typed view of the sprite table
    // The days' best replays, in the replay folder's "daily" folder (out of
    // reach of the top ten's clean-up); made on first use, owned.
    ReplayStore* dailyReplays = nullptr;

    // Sprites inside the board container (each holds a reference).
    AnimateSprite* gameOverPicture;
    AnimateSprite* levelCompletePicture;
    // Typed views of the sprite table (no references of their own).
    HighScoreSprite* highScorePanel;
    OptionsSprite* optionsPanel;
    ButtonSprite* hoveredButton;
    KeyMarkSprite* boardCursor;
    KeyMarkSprite* focusMark;

    // Keyboard play: the cell cursor, and the focus with the one each
    // screen (main, info panel, menu, options) had last.
    int cursorCol, cursorRow;
    bool cursorShown, focusShown;
    int focusId;
    lang::Rectangle focusRect;
    int focusContext;
    int contextFocus[4];
    // Where the pointer was last seen (client space): only a change is the
    // player taking the mouse again.
    int pointerX, pointerY;
    bool pointerSeen;

    // Pads: the key a pad button is being delivered as (0: none) and
    // whether Shift goes with it (main thread); whether the last input was
    // a pad's (the pointer's moves clear it on the input thread).
    int padKey = 0;
    bool padShift = false;
    std::atomic<bool> padInUse{false};

    // Board helpers.
    int& cellRef(int c, int r) { return cells[c * boardRows + r]; }
    int cellAt(int c, int r) const { return cells[c * boardRows + r]; }
    bool inBoard(int c, int r) const { return c >= 0 && c < boardCols && r >= 0 && r < boardRows; }
    void showBlock(int c, int r, int frame);
    void hideBlock(int c, int r);
    // Moves the block of (fromC, fromR) into the empty (toC, toR), gliding.
    void moveBlock(int fromC, int fromR, int toC, int toR);
    bool columnHasBlock(int c);
    void buildBoardArrays();
    void releaseBoardSprites();

    // Flow helpers.
    void applyLevel(int n);
    void settlePass();
    void playingStep();
    void sweepStep();
    void levelSkip(int target);
    void setDisplay(int index, int value);

    // Screen helpers.
    ButtonSprite* button(int index);
    bool hits(Sprite* s, int x, int y);
    bool activeHit(int index, int x, int y);
    Image* imageAt(lang::ImageArray* images, int i);
    Sprite* makePicture(Image* img, int x, int y, bool shown);
    ButtonSprite* makeButton(Image* img, int rows, int frame1, int frame2, int x, int y);
    void putSprite(int index, Sprite* s);
    void setCursorIfChanged(Cursor* c);

    // Keyboard-play helpers.
    struct KeyControl {
        int id;
        lang::Rectangle r;
        int radius;
    };
    enum : int { MAX_KEY_CONTROLS = 24 };
    int keyContext();
    int keyControls(int context, KeyControl* out);
    bool queueNavigation(int nav, int state, int key);
    void centreCursor();
    void hideKeyMarks();
    // Pad helpers: a key press with its key held, walking up the parents
    // as the window layer's keys do; a click in the middle of a control.
    bool padPress(Event* cause, int key, int heldVk, bool shift);
    void padClick(const lang::Rectangle& r, Event* cause);

    // Recording and playback.
    bool recordGames = false;
    ReplayStore* replayStore = nullptr;
    GameRecord* recording = nullptr;       // the game being recorded (owned)
    GameRecord* finishedRecord = nullptr;  // the last recorded game (owned)
    int recordFrame0 = 0;                  // frameCount at its start
    bool ticking = false;                  // inside tick()
    GameRecord* playback = nullptr;        // the game being played back (owned)
    size_t playInput = 0, playClock = 0;
    int playFrame0 = 0, playEndTicks = 0;
    bool playbackMismatch = false, playbackEnded = false;
    // While a recorded key is applied: the keys it found held; -1 otherwise.
    int heldMask = -1;
    // While a recorded key is applied: the keyboard-play work it queues was
    // recorded as its own event, so it is not queued again.
    bool applyingRecorded = false;
    void recordInput(int kind, int id, int x, int y, int key);
    void beginRecording();
    void endRecording();
    void applyPlaybackInputs();
    // The held-key mask the key hook sees now.
    int heldKeysNow();
    // Shows one of the two marks and hides the other: never both at once.
    void showKeyMark(bool cursor, bool shown);
    // The top open panel closes as its own close would.
    void closePanelByKey(Event* e);
    // Watching.
    bool watching = false, watchPaused = false;
    int watchSpeed = 1;
    lang::String watchName;
    int watchScore = 0;
    std::string startReplay;
    // The game's own tick (tick() runs it once, or at the replay's speed).
    void gameTick();
    bool watchKey(int key);
    void watchClick(Event* e);
    void showWatchLabel(bool on);
    void setWatchText();
    void setWatchNote(const char* line1, const char* line2);
    void finishWatching();

private:
    void construct(uint32_t seedTick);
    void beginGame(bool daily);
    void endDailyGame();
};
