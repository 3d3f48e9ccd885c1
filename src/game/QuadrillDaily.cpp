// The daily board: one game a day from a generator state fixed by the UTC
// date, its record and panel, and the line players share.
#include "game/QuadrillCanvas.h"

#include "game/DailyRecord.h"
#include "game/DailySprite.h"
#include "game/GameRecord.h"
#include "game/HighScoreSprite.h"
#include "game/ReplayStore.h"
#include "platform/Clipboard.h"
#include "platform/DataFile.h"
#include "sprite/ButtonSprite.h"

using lang::SyncLock;

int64_t QuadrillCanvas::currentUtcSeconds() { return plat::utcSecondsNow(); }

int QuadrillCanvas::todayUtc() { return DailyRecord::dayOfSeconds(currentUtcSeconds()); }

void QuadrillCanvas::setDailyRecordPath(const std::string& path) {
    SyncLock s(this);
    delete dailyStore;
    dailyStore = new DailyStore(path);
}

void QuadrillCanvas::startDailyGame() {
    SyncLock s(this);
    if (!hasBoard()) return;
    dailyDay = todayUtc();
    lang::IntArray* words = lang::Random::textWords(DailyRecord::seedText(dailyDay).c_str());
    random.seed(words);
    words->release();
    // Nothing of an earlier game may change this one's draws or timing.
    sinceSpecial = 0;
    cyclerCountdown = 0;
    closeSteps = 0;
    burstDivider = 3;
    scoreStep = 1;
    // The sweep runs on even frames: a daily game starts on one, so its
    // sweep falls on the same ticks of the game wherever it started.
    if (frameCount % 2 != 0) frameCount++;
    beginGame(true);
}

void QuadrillCanvas::showDaily(bool on) {
    SyncLock s(this);
    if (!dailyPanel) return;
    if (on) {
        showHighScores(false);
        showInfo(false);
        showBoard(false);
        dailyPanel->showRecord(dailyStore->record(), todayUtc());
    }
    if (dailyPanel->isVisible() != on) dailyPanel->setVisible(on);
    if (ButtonSprite* b = button(S_DAILY_PLAY)) b->setState(on ? 1 : 0);
    if (ButtonSprite* b = button(S_DAILY_COPY)) b->setState(on && dailyStore->record().find(todayUtc()) ? 1 : 0);
}

std::string QuadrillCanvas::dailyShareLine() {
    SyncLock s(this);
    int today = todayUtc();
    return dailyStore->record().shareLine(today, today);
}

void QuadrillCanvas::copyDailyLine() {
    std::string line;
    {
        SyncLock s(this);
        if (!dailyPanel || !dailyPanel->isVisible() || !dailyStore->record().find(todayUtc())) return;
        line = dailyShareLine();
    }
    bool ok = plat::setClipboardText(line);
    SyncLock s(this);
    if (dailyPanel && dailyPanel->isVisible()) dailyPanel->showCopied(ok);
}

void QuadrillCanvas::endDailyGame() {
    dailyGame = false;
    // Read again first: another copy of the game may have added a day, and
    // a file damaged meanwhile is moved aside before anything is written.
    dailyStore->load();
    bool best = dailyStore->record().addGame(dailyDay, score, level);
    dailyStore->save();
    showDaily(true);
    onDailyGameEnded(DailyRecord::dateText(dailyDay), score, level, best);
}

void QuadrillCanvas::onDailyGameEnded(const std::string& date, int, int, bool isBest) {
    if (!isBest || !replayStore || !finishedRecord) return;
    if (!dailyReplays) dailyReplays = new ReplayStore(replayStore->folder() + "/daily", replayStore->program(), replayStore->data());
    dailyReplays->saveAs(date + ".qrp", replayfile::write(*finishedRecord, replayStore->program(), replayStore->data()));
}

std::string QuadrillCanvas::dailyReplayPath(const std::string& date) {
    SyncLock s(this);
    if (!replayStore) return std::string();
    return replayStore->folder() + "/daily/" + date + ".qrp";
}
