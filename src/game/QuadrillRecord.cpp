// Recording a game as it is played, and playing a recorded one back: the
// state it started from, its inputs by tick, its clock readings.
#include "game/QuadrillCanvas.h"

#include "game/HighScoreSprite.h"
#include "game/ReplayStore.h"
#include "gfx/Event.h"

#include <cstdio>

using lang::SyncLock;

void QuadrillCanvas::setRecording(bool on) {
    SyncLock s(this);
    recordGames = on;
    if (!on) {
        delete recording;
        recording = nullptr;
    }
}

void QuadrillCanvas::gameRecorded(const GameRecord& record) {
    if (!replayStore) return;
    std::string bytes = replayfile::write(record, replayStore->program(), replayStore->data());
    replayStore->saveLast(bytes);
    if (highScorePanel) highScorePanel->offerReplay(bytes);
}

void QuadrillCanvas::setReplayStore(ReplayStore* store) {
    SyncLock s(this);
    if (store == replayStore) return;
    delete replayStore;
    replayStore = store;
    if (highScorePanel) highScorePanel->setReplayStore(store);
}

int QuadrillCanvas::heldKeysNow() {
    int mask = 0;
    for (int i = 0; i < GameRecord::HELD_KEY_COUNT; i++)
        if (keyIsDown(GameRecord::HELD_KEYS[i])) mask |= 1 << i;
    return mask;
}

// Under the monitor, at the start of startGame.
void QuadrillCanvas::beginRecording() {
    delete recording;
    recording = nullptr;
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
    random.getState(&recording->random);
    recordFrame0 = frameCount;
}

// Under the monitor, in endGame.
void QuadrillCanvas::endRecording() {
    int ticks = frameCount + (ticking ? 1 : 0);
    if (playback) {
        ticks -= playFrame0;
        if (!playbackEnded) {
            playbackEnded = true;
            playEndTicks = ticks;
            if (ticks != playback->ticks || score != playback->score || level != playback->level) playbackMismatch = true;
        }
        return;
    }
    if (!recording) return;
    recording->ended = true;
    recording->score = score;
    recording->level = level;
    recording->ticks = ticks - recordFrame0;
    delete finishedRecord;
    finishedRecord = recording;
    recording = nullptr;
    gameRecorded(*finishedRecord);
}

// Under the monitor.
void QuadrillCanvas::recordInput(int kind, int id, int x, int y, int key) {
    if (!recording) return;
    recording->inputs.push_back({frameCount - recordFrame0, kind, id, x, y, key});
}

uint32_t QuadrillCanvas::ruleTime() {
    SyncLock s(this);
    if (playback) {
        int t = frameCount - playFrame0;
        if (playClock < playback->clock.size()) {
            const GameRecord::Clock& c = playback->clock[playClock++];
            if (c.tick != t) playbackMismatch = true;
            return c.ms;
        }
        // Read more often than recorded: the game went otherwise.
        playbackMismatch = true;
        return bonusStart + uint32_t(BONUS_SECONDS) * 1000;
    }
    uint32_t now = currentTime();
    if (recording) recording->clock.push_back({frameCount - recordFrame0, now});
    return now;
}

bool QuadrillCanvas::startPlayback(const GameRecord& record) {
    SyncLock s(this);
    if (!hasBoard()) return false;
    delete recording;
    recording = nullptr;
    delete playback;
    playback = new GameRecord(record);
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
    cursorCol = st.cursorCol < boardCols ? st.cursorCol : 0;
    cursorRow = st.cursorRow < boardRows ? st.cursorRow : 0;
    cursorShown = st.cursorShown;
    focusShown = st.focusShown;
    focusId = st.focusId;
    focusContext = st.focusContext >= 0 && st.focusContext < 4 ? st.focusContext : 0;
    for (int i = 0; i < 4; i++) contextFocus[i] = st.contextFocus[i];
    playFrame0 = frameCount;
    playInput = playClock = 0;
    playbackMismatch = playbackEnded = false;
    startGame();
    return true;
}

void QuadrillCanvas::stopPlayback() {
    SyncLock s(this);
    delete playback;
    playback = nullptr;
}

// Under the monitor, at the top of a tick: what the player did before it.
void QuadrillCanvas::applyPlaybackInputs() {
    int t = frameCount - playFrame0;
    while (playback && playInput < playback->inputs.size() && playback->inputs[playInput].tick <= t) {
        GameRecord::Input in = playback->inputs[playInput++];
        if (in.tick < t) playbackMismatch = true;
        if (in.kind == GameRecord::KEY) {
            heldMask = in.key;
            applyingRecorded = true;
            handleKey(in.id);
            applyingRecorded = false;
            heldMask = -1;
            continue;
        }
        Event* e = new Event(this, this, in.id);
        e->x = in.x;
        e->y = in.y;
        e->key = in.key;
        e->when = uint32_t(t) * uint32_t(framePeriod);
        routeEvent(e);
        e->release();
    }
}
