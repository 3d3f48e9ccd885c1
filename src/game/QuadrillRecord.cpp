// Recording a game as it is played, and playing a recorded one back: the
// state it started from, its inputs by tick, its clock readings.
#include "game/QuadrillCanvas.h"

#include "game/HighScoreSprite.h"
#include "game/OptionsSprite.h"
#include "game/ReplayStore.h"
#include "app/User.h"
#include "gfx/Event.h"
#include "platform/Files.h"
#include "platform/Language.h"
#include "platform/Messages.h"
#include "sprite/Sprite.h"
#include "sprite/TextSprite.h"

#include <cstdio>

using lang::String;
using lang::SyncLock;

// Switching recording on does not start a record in mid-game: beginRecording reads the flag when
// the next game starts. Switching it off drops the unfinished record at once, and recordInput,
// ruleTime and endRecording then skip their recording work on the null pointer. The last finished
// record is left alone.
void QuadrillCanvas::setRecording(bool on) {
    SyncLock s(this);
    recordGames = on;
    if (!on) {
        delete recording;
        recording = nullptr;
    }
}

// The record is turned into bytes once, stamped with the store's program and data, and the same
// bytes go both to the store and to the high-score panel. Without a store nothing is saved or
// offered.
void QuadrillCanvas::gameRecorded(const GameRecord& record) {
    if (!replayStore) return;
    std::string bytes = replayfile::write(record, replayStore->program(), replayStore->data());
    replayStore->saveLast(bytes);
    if (highScorePanel) highScorePanel->offerReplay(bytes);
}

// The canvas owns the store and deletes the old one here, so passing the current pointer again
// must return early or it would delete the store being kept. The panel holds the same pointer and
// is given the new one before the monitor is released.
void QuadrillCanvas::setReplayStore(ReplayStore* store) {
    SyncLock s(this);
    if (store == replayStore) return;
    delete replayStore;
    replayStore = store;
    if (highScorePanel) highScorePanel->setReplayStore(store);
}

// Bit i stands for HELD_KEYS[i]: with the keys at places 0 and 2 down, the mask is 1 + 4 = 5. The
// order of that table is therefore part of what a stored mask means.
int QuadrillCanvas::heldKeysNow() {
    int mask = 0;
    for (int i = 0; i < GameRecord::HELD_KEY_COUNT; i++)
        if (keyIsDown(GameRecord::HELD_KEYS[i])) mask |= 1 << i;
    return mask;
}

// Under the monitor, at the start of startGame.
void QuadrillCanvas::beginRecording() {
    // A record left from an unfinished game goes first, even when the new game is not to be
    // recorded, so that no input of the new game can be added to the old record.
    delete recording;
    recording = nullptr;
    // A game that is played back is never recorded again; startPlayback sets playback before it
    // calls startGame for this reason.
    if (!recordGames || playback) return;
    recording = new GameRecord();
    GameRecord::Start& st = recording->start;
    st.frame = frameCount;
    st.sinceSpecial = sinceSpecial;
    st.colourCount = colourCount;
    st.cyclerCountdown = cyclerCountdown;
    st.burstDivider = burstDivider;
    st.scoreStep = scoreStep;
    st.clearPictureTimer = clearPictureTimer;
    st.nextPopup = nextPopup;
    st.fallPending = fallPending;
    st.closePending = closePending;
    st.closeSteps = closeSteps;
    st.cursorCol = cursorCol;
    st.cursorRow = cursorRow;
    st.cursorShown = cursorShown;
    st.focusShown = focusShown;
    st.focusId = focusId;
    st.focusContext = focusContext;
    for (int i = 0; i < 4; i++) st.contextFocus[i] = contextFocus[i];
    // The generator's state is taken before the new game draws from it. startPlayback puts the
    // same state back, so both games draw the same numbers from here on.
    random.getState(&recording->random);
    // Ticks in the record count from this frame. If the game starts at frame 500, an input at
    // frame 512 is stored with tick 12.
    recordFrame0 = frameCount;
}

// Under the monitor, in endGame.
void QuadrillCanvas::endRecording() {
    // A game that ends inside a tick counts that tick too. With a first frame of 100 and
    // frameCount at 350, the length is 251 while ticking and 250 between ticks.
    int ticks = frameCount + (ticking ? 1 : 0);
    if (playback) {
        ticks -= playFrame0;
        // Just the first end of a played-back game is compared. The replay matches when its
        // length, score and level are all those stored in the record.
        if (!playbackEnded) {
            playbackEnded = true;
            playEndTicks = ticks;
            if (ticks != playback->ticks || score != playback->score || level != playback->level) playbackMismatch = true;
        }
        // Leaving here keeps a replay from reaching gameRecorded, so watching a game neither
        // replaces the last saved one nor offers a new replay.
        return;
    }
    if (!recording) return;
    recording->ended = true;
    recording->score = score;
    recording->level = level;
    recording->ticks = ticks - recordFrame0;
    // finishedRecord owns the last completed game until the next one replaces it. The pointer
    // moves over and recording is cleared before gameRecorded runs, so nothing is added to the
    // record while it is being written.
    delete finishedRecord;
    finishedRecord = recording;
    recording = nullptr;
    gameRecorded(*finishedRecord);
}

// Under the monitor.
void QuadrillCanvas::recordInput(int kind, int id, int x, int y, int key) {
    // Callers need not check whether a game is being recorded. The tick is relative to the start
    // of the record, as applyPlaybackInputs expects.
    if (!recording) return;
    recording->inputs.push_back({frameCount - recordFrame0, kind, id, x, y, key});
}

// While recording, each reading of the clock is stored; while playing back, the stored readings
// are handed out again in order. Each call uses up one reading, so a rule that calls this more or
// less often than it did in the recorded game puts all later readings out of step.
uint32_t QuadrillCanvas::ruleTime() {
    SyncLock s(this);
    if (playback) {
        int t = frameCount - playFrame0;
        if (playClock < playback->clock.size()) {
            // A reading taken at another tick than the recorded one marks the replay as diverged,
            // but its value is still used so that the game can go on.
            const GameRecord::Clock& c = playback->clock[playClock++];
            if (c.tick != t) playbackMismatch = true;
            return c.ms;
        }
        // Read more often than recorded: the game went otherwise.
        playbackMismatch = true;
        // With no reading left, the answer is the moment at which the full bonus time has passed
        // since bonusStart.
        return bonusStart + uint32_t(BONUS_SECONDS) * 1000;
    }
    uint32_t now = currentTime();
    if (recording) recording->clock.push_back({frameCount - recordFrame0, now});
    return now;
}

// Puts back the state that beginRecording saved, then starts a game from it. Every field saved
// there has to be restored here before startGame, or the replay begins from a different state than
// the game did.
bool QuadrillCanvas::startPlayback(const GameRecord& record) {
    SyncLock s(this);
    if (!hasBoard()) return false;
    delete recording;
    recording = nullptr;
    delete playback;
    // The canvas keeps its own copy, because callers such as watchFile pass a local record that is
    // gone when they return.
    playback = new GameRecord(record);
    if (optionsPanel) optionsPanel->setWatching(true);
    const GameRecord::Start& st = record.start;
    random.setState(record.random);
    frameCount = st.frame;
    sinceSpecial = st.sinceSpecial;
    colourCount = st.colourCount;
    cyclerCountdown = st.cyclerCountdown;
    burstDivider = st.burstDivider;
    scoreStep = st.scoreStep;
    clearPictureTimer = st.clearPictureTimer;
    nextPopup = st.nextPopup;
    fallPending = st.fallPending;
    closePending = st.closePending;
    closeSteps = st.closeSteps;
    // The recorded cursor may lie past the edge of this board. Column 12 on a board of 10 columns
    // becomes column 0.
    cursorCol = st.cursorCol < boardCols ? st.cursorCol : 0;
    cursorRow = st.cursorRow < boardRows ? st.cursorRow : 0;
    cursorShown = st.cursorShown;
    focusShown = st.focusShown;
    focusId = st.focusId;
    // The context must be 0 to 3, the places of the four contextFocus entries; anything else
    // becomes 0.
    focusContext = st.focusContext >= 0 && st.focusContext < 4 ? st.focusContext : 0;
    for (int i = 0; i < 4; i++) contextFocus[i] = st.contextFocus[i];
    // The base frame, both read positions and the flags are set before startGame, since ruleTime
    // and endRecording work from them as soon as the game runs.
    playFrame0 = frameCount;
    playInput = playClock = 0;
    playbackMismatch = playbackEnded = false;
    startGame();
    return true;
}

void QuadrillCanvas::stopPlayback() {
    SyncLock s(this);
    if (playback && optionsPanel) optionsPanel->setWatching(false);
    delete playback;
    playback = nullptr;
}

// Under the monitor, at the top of a tick: what the player did before it.
void QuadrillCanvas::applyPlaybackInputs() {
    int t = frameCount - playFrame0;
    // Takes every input due by this tick, several in one call if need be. playback is tested on
    // each round, so the loop stops if handling an input has cleared it.
    while (playback && playInput < playback->inputs.size() && playback->inputs[playInput].tick <= t) {
        // The input is copied and the position moved on before it is handled, so nothing here
        // points into the record while the game code runs.
        GameRecord::Input in = playback->inputs[playInput++];
        // An input recorded for tick 10 but reached at tick 12 is still applied, yet the replay
        // counts as diverged.
        if (in.tick < t) playbackMismatch = true;
        if (in.kind == GameRecord::AWAY) {
            // The same pause the player's going away made, in the same state.
            if (runsOnTheClock(gameState))
                togglePause();
            else
                playbackMismatch = true;
            continue;
        }
        if (in.kind == GameRecord::KEY) {
            // The recorded mask and the applyingRecorded flag hold just for the handleKey call;
            // both are put back right after it, so they do not colour later key checks.
            heldMask = in.key;
            applyingRecorded = true;
            handleKey(in.id);
            applyingRecorded = false;
            heldMask = -1;
            continue;
        }
        // The event is rebuilt and handed straight to routeEvent, since dispatchEvent turns away
        // events during playback. Its time is made from the tick: tick 12 with a frame period of
        // 40 gives 480.
        Event* e = new Event(this, this, in.id);
        e->x = in.x;
        e->y = in.y;
        e->key = in.key;
        e->when = uint32_t(t) * uint32_t(framePeriod);
        routeEvent(e);
        e->release();
    }
}

// ---- watching

void QuadrillCanvas::showWatchLabel(bool on) {
    for (int i : {S_REPLAY_LABEL, S_REPLAY_TEXT})
        if (Sprite* s = getSprite(i)) s->setVisible(on);
    // Hiding the label hides the note as well, but showing it leaves the note to the caller.
    if (!on) setWatchNote(nullptr, nullptr);
}

// Builds a line such as "ANNA   12,500   2x"; with an empty name it starts at the points. It must
// be called again whenever the speed or the pause changes.
void QuadrillCanvas::setWatchText() {
    Sprite* s = getSprite(S_REPLAY_TEXT);
    if (!s || !s->isInstanceOf("TextSprite")) return;
    String points;
    points.setCommaNumber(watchScore);
    String line = watchName;
    if (line.length() > 0) line += "   ";
    line += points;
    line += "   ";
    line += watchSpeed;
    // TRANSLATORS: after the replay's speed (1x, 2x...) on the replay label
    // while it is paused; the label's second line has about 200 px.
    line += watchPaused ? plat::toLatin1(plat::tr("x  (paused)")).c_str() : "x";
    static_cast<TextSprite*>(s)->setText(line);
}

void QuadrillCanvas::setWatchNote(const char* line1, const char* line2) {
    Sprite* s = getSprite(S_REPLAY_NOTE);
    if (!s || !s->isInstanceOf("TextSprite")) return;
    TextSprite* t = static_cast<TextSprite*>(s);
    // A null first line hides the note. Otherwise the two parts are joined by a space into one
    // text.
    if (!line1) {
        t->setVisible(false);
        return;
    }
    String text(line1);
    if (line2) {
        text += " ";
        text += line2;
    }
    t->setText(text);
    t->setVisible(true);
}

// Starts only from the title, with a board and with no other replay being watched. The name and
// points are for the label alone; the game's own score comes out of the replay.
bool QuadrillCanvas::watchReplay(const GameRecord& record, const String& name, int points) {
    SyncLock s(this);
    if (gameState != TITLE || watching || !hasBoard()) return false;
    watchName = name;
    watchScore = points;
    watchSpeed = 1;
    watchPaused = false;
    // watching is set only after playback has started, so a refusal leaves the canvas in its
    // normal state and the label unchanged.
    if (!startPlayback(record)) return false;
    watching = true;
    setWatchNote(nullptr, nullptr);
    setWatchText();
    showWatchLabel(true);
    return true;
}

namespace {
const char kNoMatch[] = "the replay does not match this version of the game";
}

bool QuadrillCanvas::watchFile(const std::string& path) {
    SyncLock s(this);
    std::string why;
    GameRecord record;
    bool ok = replayfile::readFile(path, replayStore ? replayStore->data() : std::string(), &record, &why);
    if (!ok) {
        std::fprintf(stderr, "quadrill: %s: %s\n", path.c_str(), why.c_str());
        // The label appears here without a replay behind it, just to carry the error text and the
        // reason under it.
        if (Sprite* l = getSprite(S_REPLAY_LABEL)) l->setVisible(true);
        if (Sprite* t = getSprite(S_REPLAY_TEXT)) {
            // TRANSLATORS: the replay label's second line (about 200 px); the
            // reason follows below it, in English.
            String line(plat::toLatin1(plat::tr("this replay cannot be played:")).c_str());
            static_cast<TextSprite*>(t)->setText(line);
            t->setVisible(true);
        }
        setWatchNote(why.c_str(), nullptr);
        return false;
    }
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only a name longer than the ending is cut: "best.qrp" becomes "best", while a file called
    // just ".qrp" keeps its name instead of showing as empty.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".qrp") == 0) base.erase(base.size() - 4);
    if (base.size() > 16) base = base.substr(0, 16);
    // The name shows as typed text: nothing outside printable ASCII.
    for (char& c : base)
        if (c < ' ' || c > '~') c = '?';
    return watchReplay(record, String(base.c_str()), record.score);
}

bool QuadrillCanvas::watchEntry(int row) {
    SyncLock s(this);
    if (!replayStore || !user) return false;
    // The table row holds the replay's name, and the store turns it into a path. An empty path
    // means there is nothing to play for this row.
    String name = user->getScoreReplay(row);
    std::string path = replayStore->pathOf(name.text());
    if (path.empty()) return false;
    std::string why;
    GameRecord record;
    bool ok = replayfile::readFile(path, replayStore->data(), &record, &why);
    // A table written by a copy without replays may have moved the entry
    // away from its file: then the file is not this entry's game.
    if (ok && record.score != user->getScore(row)) {
        ok = false;
        why = "the replay is not this entry's game";
    }
    if (!ok) {
        std::fprintf(stderr, "quadrill: %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    return watchReplay(record, *user->getScoreName(row), user->getScore(row));
}

void QuadrillCanvas::toggleWatchPause() {
    SyncLock s(this);
    if (!watching) return;
    watchPaused = !watchPaused;
    // Unpausing brings the music back only if the replayed game is itself running on the clock; if
    // the recorded player had paused there, it stays silent.
    bool musicOn = runsOnTheClock(gameState);
    if (watchPaused) setMusic(false);
    else if (musicOn) setMusic(true);
    setWatchText();
}

void QuadrillCanvas::cycleWatchSpeed() {
    SyncLock s(this);
    if (!watching) return;
    // The speed goes 1, 2, 4, 8 and back to 1.
    watchSpeed = watchSpeed >= 8 ? 1 : watchSpeed * 2;
    setWatchText();
}

void QuadrillCanvas::endWatching() {
    SyncLock s(this);
    if (!watching) return;
    watchPaused = false;
    // The game must end while playback is still set: endRecording then takes its playback branch
    // and saves nothing. The early end may set playbackMismatch there, but this path reports no
    // mismatch; finishWatching does that.
    if (playback && !playbackEnded) {
        setMusic(false);
        // Still played back: the game's end offers nothing to the table.
        endGame();
    }
    stopPlayback();
    watching = false;
    showWatchLabel(false);
    // The replay may be left during a pause or a bonus round, whose pictures would otherwise stay
    // on the title screen.
    if (Sprite* p = getSprite(S_PAUSE_PICTURE)) p->setVisible(false);
    if (Sprite* p = getSprite(S_BONUS_LABEL)) p->setVisible(false);
}

// The recorded game has ended (the table is shown again).
void QuadrillCanvas::finishWatching() {
    bool diverged = playbackMismatch;
    stopPlayback();
    watching = false;
    watchPaused = false;
    showWatchLabel(false);
    // The label has just been hidden together with its note, so the message has to be put up after
    // that, in place of the name and score.
    if (diverged) {
        std::fprintf(stderr, "quadrill: %s\n", kNoMatch);
        if (Sprite* l = getSprite(S_REPLAY_LABEL)) l->setVisible(true);
        if (Sprite* t = getSprite(S_REPLAY_TEXT)) {
            // TRANSLATORS: the replay label's second and third lines (about
            // 200 px each): one sentence in two parts.
            String line(plat::toLatin1(plat::tr("the replay does not match")).c_str());
            static_cast<TextSprite*>(t)->setText(line);
            t->setVisible(true);
        }
        // TRANSLATORS: the end of "the replay does not match", on the
        // label's third line (about 200 px).
        setWatchNote(plat::toLatin1(plat::tr("this version of the game")).c_str(), nullptr);
    }
}

// Returns true for every key, used or not, so the caller takes each one as handled while a replay
// is watched.
bool QuadrillCanvas::watchKey(int key) {
    if (key == ' ') {
        // For the right arrow the key must also be down at this moment; its code alone is not
        // enough.
        toggleWatchPause();
    } else if (key == plat::VK_RIGHT && keyIsDown(plat::VK_RIGHT)) {
        cycleWatchSpeed();
    } else if (key == Event::KEY_ESCAPE) {
        endWatching();
    }
    // Every other key is the player's, and the replay is not theirs to play.
    return true;
}

void QuadrillCanvas::watchClick(Event* e) {
    Sprite* label = getSprite(S_REPLAY_LABEL);
    if (!label || !label->isVisible()) return;
    // The test works on a snapshot of the bounds and leaves out the right and bottom edges. With a
    // left edge of 389 and a width of 200, x from 389 to 588 is inside, and from 549 on the click
    // closes the replay.
    lang::Rectangle r = label->boundsSnapshot();
    if (e->x < r.x || e->y < r.y || e->x >= r.x + r.width || e->y >= r.y + r.height) return;
    // The close mark is the label's right end.
    if (e->x >= r.x + r.width - 40) endWatching();
    else cycleWatchSpeed();
}
