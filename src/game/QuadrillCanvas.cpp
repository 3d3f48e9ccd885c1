// Construction, the asset list and the accessors of the game canvas.
#include "game/QuadrillCanvas.h"

#include "app/User.h"
#include "game/DailyRecord.h"
#include "game/HighScoreSprite.h"
#include "game/ReplayStore.h"
#include "gfx/Frame.h"
#include "platform/DataFile.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Sync.h"
#include "sprite/AnimateSprite.h"
#include "sprite/Sprite.h"

#include <cstring>
#include <string>

using lang::String;

QuadrillCanvas::QuadrillCanvas() {
    // Must come first: construct assigns a new dailyStore, so a path set before it would be lost.
    construct(plat::tickCount());
    std::string data = plat::playerDataFolder();
    // No home folder: the record lives in memory only.
    setDailyRecordPath(data.empty() ? data : data + "/daily.txt");
}

QuadrillCanvas::QuadrillCanvas(uint32_t seedTick) { construct(seedTick); }

// Sets the members that have no initialiser in the class. It must run just once per canvas, as it
// allocates dailyStore without freeing an earlier one.
void QuadrillCanvas::construct(uint32_t seedTick) {
    framePeriod = 33;
    // Every pixel of the window is covered by some sprite.
    clearDirty = false;
    lang::IntArray* words = lang::Random::seedWords(seedTick);
    random.seed(words);
    // The word list is only needed to seed the generator and is given back at once.
    words->release();

    // With boardRows and boardCols at 0, hasBoard is false and inBoard refuses every cell until a
    // board is set up.
    cellSize = boardRows = boardCols = 0;
    boardLeft = boardRight = boardTop = boardBottom = 0;
    level = 1;
    colourCount = 3;
    initialRows = 5;
    pushPeriod = 12;
    pushCountdown = 12;
    incomingCount = 0;
    sinceSpecial = 0;
    cyclerRow = cyclerCol = -1;
    cyclerCountdown = 0;
    fallPending = closePending = false;
    closeSteps = 0;
    bonusStage = false;
    score = 0;
    gameState = TITLE;
    rowsLeft = 0;
    lastSpeedupRows = 0;
    stateTimer = gameOverTimer = 0;
    prePauseState = panelReturnState = TITLE;
    sweepRow = sweepCol = 0;
    sweepRowEmpty = true;
    bonusStart = 0;
    musicClip = CLIP_MUSIC;
    scoreStep = 1;
    clearPictureTimer = 0;
    burstDivider = 3;
    nextPopup = 0;
    gameOverPicture = nullptr;
    levelCompletePicture = nullptr;
    highScorePanel = nullptr;
    optionsPanel = nullptr;
    hoveredButton = nullptr;
    boardCursor = focusMark = nullptr;
    cursorCol = cursorRow = 0;
    cursorShown = focusShown = false;
    focusId = F_NONE;
    focusRect = lang::Rectangle(0, 0, 0, 0);
    focusContext = 0;
    for (int& f : contextFocus) f = F_NONE;
    dailyGame = false;
    dailyDay = 0;
    // Created here so that a store exists even if no path is ever set.
    dailyStore = new DailyStore(std::string());
    dailyPanel = nullptr;
    pointerX = pointerY = 0;
    pointerSeen = false;
}

// Plain owned objects are deleted, where null needs no check; counted sprites are released
// instead. highScorePanel and the other typed views hold no reference, so they are not released
// here.
QuadrillCanvas::~QuadrillCanvas() {
    delete recording;
    delete finishedRecord;
    delete playback;
    // The panel outlives this part of the canvas; the store waits for its writes.
    if (highScorePanel) highScorePanel->setReplayStore(nullptr);
    delete dailyReplays;
    delete replayStore;
    releaseBoardSprites();
    if (gameOverPicture) gameOverPicture->release();
    if (levelCompletePicture) levelCompletePicture->release();
    delete dailyStore;
}

bool QuadrillCanvas::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "QuadrillCanvas") || GameCanvas::isInstanceOf(name);
}

void QuadrillCanvas::init(const String& dir, User* u, const String& list, int r) {
    GameCanvas::init(dir, u, list.length() == 0 ? String("Quadrill.dat") : list, r);
    {
        // The lock has its own block so that it is given up before loadAssetList, and reading the
        // assets does not keep this function's hold on the monitor.
        lang::SyncLock s(this);
        // A repeated init must drop the references of the old table before its entries are
        // overwritten.
        for (int i = 0; i < sprites.length(); i++)
            if (sprites[i]) sprites[i]->release();
        sprites.setLength(SPRITE_COUNT);
        for (int i = 0; i < SPRITE_COUNT; i++) sprites[i] = nullptr;
    }
    loadAssetList(dir);
    lang::SyncLock s(this);
    buildBoardArrays();
}

// An asset list counts as loaded once it has given at least one layout number.
bool QuadrillCanvas::isConfigured() { return layout.length() >= 1; }

uint32_t QuadrillCanvas::currentTime() { return plat::tickCount(); }

void QuadrillCanvas::openWebPage(const String& address) {
    Component* p = getParent();
    // Only a Frame that is the direct parent is taken out of full screen. An empty address opens
    // nothing.
    if (p && p->isInstanceOf("Frame")) {
        Frame* f = static_cast<Frame*>(p);
        if (f->isFullScreen()) f->setFullScreen(false);
    }
    if (address.length() > 0) plat::openUrl(address.text());
}

String QuadrillCanvas::webPageAddress() {
    String address = textList.length() > 0 && textList.get(0) ? *textList.get(0) : String();
    // "file:NAME" (no slash after the colon) names a page in the data
    // folder, so an installed copy that moves still opens its own page.
    const char* a = address.text();
    if (address.length() > 5 && std::strncmp(a, "file:", 5) == 0 && a[5] != '/') {
        // The rest is already written as an address (%20 for a space).
        std::string url = plat::fileUrl(directory.text()) + "/" + (a + 5);
        return String(url.c_str());
    }
    return address;
}

int QuadrillCanvas::layoutAt(int n) { return n >= 0 && n < layout.length() ? layout[n] : 0; }

// Null stands for an index outside the table as well as for a slot that init cleared and nothing
// has filled, so callers must test the result.
Sprite* QuadrillCanvas::getSprite(int i) { return i >= 0 && i < sprites.length() ? sprites.get(i) : nullptr; }
