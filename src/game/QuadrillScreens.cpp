// Everything around the board: building the sprites from the assets, the
// panels, and the routing of mouse events by game state.
#include "game/QuadrillCanvas.h"

#include "app/Settings.h"
#include "app/User.h"
#include "audio/AudioClip.h"
#include "game/DailyRecord.h"
#include "game/DailySprite.h"
#include "game/HighScoreSprite.h"
#include "game/KeyMarkSprite.h"
#include "game/OptionsSprite.h"
#include "gfx/Cursor.h"
#include "gfx/Event.h"
#include "gfx/Font.h"
#include "gfx/Frame.h"
#include "gfx/Image.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/FancyContainer.h"
#include "sprite/NumberSprite.h"
#include "sprite/Sprite.h"
#include "sprite/TextSprite.h"

#include <optional>

using lang::Rectangle;
using lang::String;
using lang::SyncLock;

namespace {
// The replay label's place: over the emblem at the top right.
const int kReplayLabelX = 389, kReplayLabelY = 6;

// Created on the first call and shared by the label's text lines from then on.
Font* replayFont() {
    static Font* f = new Font("Arial", Font::BOLD, 12);
    return f;
}

// Frees a hidden picture's bitmap only when it can be loaded again by name
// (an archive entry has no name and would stay blank).
void flushNamed(Sprite* s) {
    if (s && s->getImage() && s->getImage()->getName().length() > 0) s->flushImage();
}

// A missing list, a place outside it or an object of another type all give null, so callers can
// fetch and test in one step.
AudioClip* clipAt(lang::ObjectArray* sounds, int i) {
    if (!sounds || i < 0 || i >= sounds->length()) return nullptr;
    lang::Object* o = (*sounds)[i];
    return o && o->isInstanceOf("AudioClip") ? static_cast<AudioClip*>(o) : nullptr;
}
}  // namespace

// ---- building

Image* QuadrillCanvas::imageAt(lang::ImageArray* images, int i) {
    // An index past the end gives null, and makePicture then leaves the sprite without an image. A
    // short asset list thus costs pictures, while the sprite slots are still filled.
    if (!images || i < 0 || i >= images->length()) return nullptr;
    return images->get(i);
}

// Takes over the caller's reference: the slot owns the sprite from here on, and an index out of
// range releases it at once. Callers must not release a sprite after passing it in. Whatever was
// in the slot is released first, which lets setAssets run again over a built screen.
void QuadrillCanvas::putSprite(int index, Sprite* s) {
    if (index < 0 || index >= sprites.length()) {
        if (s) s->release();
        return;
    }
    if (sprites[index]) sprites[index]->release();
    sprites.set(index, s);
}

// The new sprite comes back with a reference that the caller must pass on, to putSprite for
// instance, or release after handing it to a container.
Sprite* QuadrillCanvas::makePicture(Image* img, int x, int y, bool shown) {
    Sprite* s = new Sprite();
    if (img) s->setImage(img);
    s->setLocation(x, y);
    s->setVisible(shown);
    return s;
}

ButtonSprite* QuadrillCanvas::makeButton(Image* img, int rows, int frame1, int frame2, int x, int y) {
    ButtonSprite* b = new ButtonSprite(img, 1, rows, frame1, frame2);
    b->setLocation(x, y);
    return b;
}

// A missing sprite or one of another kind gives null. Code that runs at any time tests for it;
// setAssets does not need to right after filling the slots.
ButtonSprite* QuadrillCanvas::button(int index) {
    Sprite* s = getSprite(index);
    return s && s->isInstanceOf("ButtonSprite") ? static_cast<ButtonSprite*>(s) : nullptr;
}

// Builds all sprites under the monitor, then lets the base class take the assets, then sets the
// volumes. It can run again: slots, board sprites and the two end pictures drop what they held
// before.
void QuadrillCanvas::setAssets(lang::ImageArray* images, lang::ObjectArray* sounds) {
    {
        SyncLock s(this);
        // The array only grows here. New slots are cleared because putSprite releases any sprite
        // it finds in a slot.
        if (sprites.length() < SPRITE_COUNT) {
            int old = sprites.length();
            sprites.setLength(SPRITE_COUNT);
            for (int i = old; i < SPRITE_COUNT; i++) sprites[i] = nullptr;
        }
        // An empty image list leaves the sprites as they are, while the sounds and volumes below
        // are still set.
        if (images && images->length() > 0) {
            nextPopup = 0;
            lang::Dimension size = getSize();
            setBufferSize(size.width, size.height);
            auto L = [this](int n) { return layoutAt(n); };
            auto I = [this, images](int i) { return imageAt(images, i); };

            putSprite(S_BACKGROUND, makePicture(I(0), 0, 0, true));

            // The board container and its children, in drawing order.
            int bw = boardRight - boardLeft, bh = boardBottom - boardTop;
            // Board edges that give a negative size are taken as 0.
            FancyContainer* board = new FancyContainer(bw > 0 ? bw : 0, bh > 0 ? bh : 0);
            board->setLocation(boardLeft, boardTop);
            Sprite* backdrop = makePicture(I(1), 0, 0, true);
            board->add(backdrop);
            // The board keeps its child, so the local reference is given up here. The block
            // sprites below are not released after being added, because blockSprites holds on to
            // theirs.
            backdrop->release();
            // The sprites of an earlier board go before the array is resized and filled again.
            releaseBoardSprites();
            if (hasBoard()) {
                int n = boardRows * boardCols;
                // The first n places hold the blocks and the next n the bursts, both row by row.
                // With 10 rows of 8 columns n is 80, so row 2, column 3 has its block at 19 and
                // its burst at 99.
                blockSprites.setLength(2 * n);
                // The frames are cut once into a template and each cell gets a clone of it; the
                // template itself is released after the loops.
                AnimateSprite* tmpl = new AnimateSprite();
                tmpl->setFrames(I(6), 1, 22);
                // All bursts are added before any block, which places them under the blocks in the
                // drawing order.
                for (int r = 0; r < boardRows; r++)
                    for (int c = 0; c < boardCols; c++) {
                        AnimateSprite* burst = static_cast<AnimateSprite*>(tmpl->clone());
                        burst->setVisible(false);
                        placeBlock(burst, r, c, false);
                        blockSprites[n + c + r * boardCols] = burst;
                        board->add(burst);
                    }
                for (int r = 0; r < boardRows; r++)
                    for (int c = 0; c < boardCols; c++) {
                        AnimateSprite* block = static_cast<AnimateSprite*>(tmpl->clone());
                        block->setVisible(false);
                        placeBlock(block, r, c, false);
                        blockSprites[c + r * boardCols] = block;
                        board->add(block);
                    }
                tmpl->release();
            }
            // The canvas keeps its own reference to this picture besides the board's, so an old
            // one is released before the pointer is replaced. It is added after the blocks and
            // lies over them.
            if (levelCompletePicture) levelCompletePicture->release();
            levelCompletePicture = new AnimateSprite(I(4), 1, 1);
            levelCompletePicture->setLocation(L(13), L(14));
            levelCompletePicture->setVisible(false);
            board->add(levelCompletePicture);
            if (gameOverPicture) gameOverPicture->release();
            gameOverPicture = new AnimateSprite(I(3), 1, 1);
            gameOverPicture->setLocation(L(11), L(12));
            gameOverPicture->setVisible(false);
            board->add(gameOverPicture);
            putSprite(S_BOARD, board);

            // Images after the high-score pictures move up by one without
            // the reset button.
            bool resetButton = textList.length() > 8 && textList.get(8) && textList.get(8)->length() > 0;
            // k is the place of the first image after the high-score pictures. With the reset
            // button, image 20 is the button and the pause picture is 21; without it the pause
            // picture is 20, and the bonus label moves from 30 to 29. New images in this part of
            // the list must be counted from k.
            int k = resetButton ? 21 : 20;

            putSprite(S_BONUS_LABEL, makePicture(I(k + 9), L(43), L(44), false));
            NumberSprite* displays[3];
            int displayY[3] = {L(4), L(5), L(6)};
            for (int i = 0; i < 3; i++) {
                displays[i] = new NumberSprite();
                if (I(7)) displays[i]->setImage(I(7));
                displays[i]->setAlign(NumberSprite::ALIGN_RIGHT);
                displays[i]->setLocation(L(3), displayY[i]);
                // The three displays go into consecutive slots from S_SCORE on, so those indexes
                // must stay next to each other.
                putSprite(S_SCORE + i, displays[i]);
            }
            putSprite(S_INCOMING, makePicture(I(2), L(0), L(1), true));
            // Start, pause and resume lie at the same place and share one picture of six rows, two
            // for each: 0 and 1, 2 and 3, 4 and 5. Their states decide which of them can be
            // clicked.
            putSprite(S_START, makeButton(I(9), 6, 0, 1, L(21), L(22)));
            putSprite(S_PAUSE, makeButton(I(9), 6, 2, 3, L(21), L(22)));
            putSprite(S_RESUME, makeButton(I(9), 6, 4, 5, L(21), L(22)));
            putSprite(S_INFO_BUTTON, makeButton(I(11), 2, 0, 1, L(25), L(26)));
            putSprite(S_OPTIONS_BUTTON, makeButton(I(10), 2, 0, 1, L(23), L(24)));
            putSprite(S_MENU_BUTTON, makeButton(I(12), 2, 0, 1, L(27), L(28)));
            putSprite(S_WEB_BUTTON, makeButton(I(13), 2, 0, 1, L(29), L(30)));
            for (int i = 0; i < POPUP_COUNT; i++) {
                NumberSprite* p = new NumberSprite();
                if (I(8)) p->setImage(I(8));
                p->setVisible(false);
                // The popups also need consecutive slots, POPUP_COUNT of them from S_POPUP0.
                putSprite(S_POPUP0 + i, p);
            }
            putSprite(S_TIME_UP, makePicture(I(k + 8), L(47), L(48), false));
            putSprite(S_CLEARED, makePicture(I(5), L(19), L(20), false));
            putSprite(S_PAUSE_PICTURE, makePicture(I(k), L(15), L(16), false));
            putSprite(S_BONUS_INTRO, makePicture(I(k + 7), L(45), L(46), false));

            Component* parentWindow = getParent();
            // The panels get a null frame when the parent is not a Frame.
            Frame* frame = parentWindow && parentWindow->isInstanceOf("Frame") ? static_cast<Frame*>(parentWindow) : nullptr;

            HighScoreSprite* hs = new HighScoreSprite(user.get(), bw > 0 ? bw : 0, bh > 0 ? bh : 0, &textList, frame);
            hs->setLocation(boardLeft, boardTop);
            Sprite* title = makePicture(I(19), 0, 0, true);
            hs->setTitlePicture(title);
            title->release();
            if (resetButton) {
                ButtonSprite* reset = new ButtonSprite(I(20), 1, 2, 0, 1);
                hs->setResetButton(reset);
                reset->release();
            }
            NumberSprite* hsNumber = new NumberSprite();
            if (I(8)) hsNumber->setImage(I(8));
            hs->setNumbers(hsNumber);
            hsNumber->release();
            hs->setReplayStore(replayStore);
            hs->setVisible(false);
            // The panel is rebuilt last, once its title, reset button, digits and replay store are
            // in place.
            hs->rebuild();
            putSprite(S_HIGH_SCORES, hs);
            // A plain pointer for quick access; the slot holds the reference. The same goes for
            // optionsPanel, dailyPanel, boardCursor and focusMark, so each must be set again when
            // its slot is refilled.
            highScorePanel = hs;

            putSprite(S_INFO_PANEL, makePicture(I(14), L(39), L(40), false));

            // Text 7 may be missing or null, and the caption is then empty.
            String caption = textList.length() > 7 && textList.get(7) ? *textList.get(7) : String();
            OptionsSprite* options = new OptionsSprite(user.get(), I(k + 1), I(k + 2), I(k + 3), I(k + 4), I(k + 5),
                                                       I(k + 6), caption, &layout, frame);
            options->setLocation(L(41), L(42));
            // Hidden without the panel's own hide, which would store the
            // knobs' volumes now and lose the canvas's start-up default.
            options->FancyContainer::setVisible(false);
            if (AudioClip* c = clipAt(sounds, CLIP_MUSIC)) options->addMusicClip(c);
            if (AudioClip* c = clipAt(sounds, CLIP_BONUS_MUSIC)) options->addMusicClip(c);
            putSprite(S_OPTIONS_PANEL, options);
            optionsPanel = options;

            putSprite(S_MENU_PANEL, makePicture(I(15), L(31), L(32), false));
            putSprite(S_QUIT, makeButton(I(16), 2, 0, 1, L(33), L(34)));
            putSprite(S_CONTINUE, makeButton(I(17), 2, 0, 1, L(35), L(36)));
            putSprite(S_END_GAME, makeButton(I(18), 2, 0, 1, L(37), L(38)));

            // The daily board: its button beside start, its panel where the
            // board is, the panel's buttons (placed relative to it).
            putSprite(S_DAILY, makeButton(I(k + 10), 2, 0, 1, L(67), L(68)));
            DailySprite* daily = new DailySprite(bw > 0 ? bw : 0, bh > 0 ? bh : 0);
            daily->setLocation(boardLeft, boardTop);
            Sprite* dailyPicture = makePicture(I(k + 11), 0, 0, true);
            daily->setBackgroundPicture(dailyPicture);
            dailyPicture->release();
            daily->FancyContainer::setVisible(false);
            putSprite(S_DAILY_PANEL, daily);
            dailyPanel = daily;
            // These two are sprites in the canvas's own slots, not children of the panel, so that
            // the mouse code finds them like any other button. That is why the board's corner is
            // added to their places.
            putSprite(S_DAILY_PLAY, makeButton(I(k + 12), 2, 0, 1, boardLeft + L(69), boardTop + L(70)));
            putSprite(S_DAILY_COPY, makeButton(I(k + 13), 2, 0, 1, boardLeft + L(71), boardTop + L(72)));
            // A damaged record is reported and moved aside now, not at the
            // end of the first daily game.
            dailyStore->load();

            // Keyboard play's marks, hidden until a key asks for them.
            boardCursor = new KeyMarkSprite(true);
            boardCursor->setVisible(false);
            putSprite(S_BOARD_CURSOR, boardCursor);
            focusMark = new KeyMarkSprite(false);
            focusMark->setVisible(false);
            putSprite(S_FOCUS_MARK, focusMark);

            // A replay's label lies over the emblem, off the board; its
            // pictures come from the resource library, not the asset list.
            {
                Image* art = new Image(String("+replay_label.png"));
                putSprite(S_REPLAY_LABEL, makePicture(art, kReplayLabelX, kReplayLabelY, false));
                // The picture sprite keeps the image it was given, so the local reference ends
                // here.
                art->release();
                TextSprite* line = new TextSprite(replayFont(), &lang::white, &lang::black, false, false);
                line->setLocation(kReplayLabelX + 16, kReplayLabelY + 57);
                line->setVisible(false);
                putSprite(S_REPLAY_TEXT, line);
                TextSprite* note = new TextSprite(replayFont(), &lang::yellow, &lang::black, false, false);
                note->setLocation(kReplayLabelX + 16, kReplayLabelY + 75);
                note->setVisible(false);
                putSprite(S_REPLAY_NOTE, note);
                Image* marks = new Image(String("+replay_marks.png"));
                if (highScorePanel) highScorePanel->setReplayMark(marks);
                marks->release();
            }

            // Start, info, options and menu are offered at the title.
            button(S_START)->setState(1);
            button(S_DAILY)->setState(1);
            button(S_INFO_BUTTON)->setState(1);
            button(S_OPTIONS_BUTTON)->setState(1);
            button(S_MENU_BUTTON)->setState(1);
            // The web button is active only if layout entry 17 is not zero.
            button(S_WEB_BUTTON)->setState(L(17) != 0 ? 1 : 0);

            // A full decorative board for the title screen.
            colourCount = 4;
            initialRows = boardRows;
            newBoard();
            showBoard(true);
            setDisplay(S_SCORE, score);
            setDisplay(S_LEVEL, level);
            setDisplay(S_ROWS, rowsLeft);
            gameState = TITLE;
            centreCursor();
        }
    }
    // Called outside the monitor's block and before the volumes, which are set on the canvas's own
    // clips.
    GameCanvas::setAssets(images, sounds);
    int music = settings::read(user.get(), settings::VOLUME_MUSIC);
    // Every clip numbered from CLIP_MUSIC to CLIP_BONUS_MUSIC gets the music volume, so an effect
    // must not be numbered between them.
    for (int i = CLIP_MUSIC; i <= CLIP_BONUS_MUSIC; i++)
        if (AudioClip* c = clipAt(&clips, i)) c->setVolume(music);
    setEffectsVolume(settings::read(user.get(), settings::VOLUME_FX));
}

// ---- panels

void QuadrillCanvas::showInfo(bool on) {
    SyncLock s(this);
    Sprite* p = getSprite(S_INFO_PANEL);
    // Asking for what is already shown does nothing, which lets the other panels call
    // showInfo(false) freely.
    if (!p || p->isVisible() == on) return;
    if (on) {
        showDaily(false);
        // The picture is loaded again because hiding the panel may have freed its bitmap through
        // flushNamed.
        p->reloadImage();
        p->setVisible(true);
    } else {
        p->setVisible(false);
        flushNamed(p);
    }
}

// Opening sets gameState to MENU, but closing does not set it back: the caller has to restore it
// from panelReturnState. That field must also be right before the menu opens, since it decides
// whether ending the game is offered.
void QuadrillCanvas::showMenu(bool on) {
    SyncLock s(this);
    if (on) {
        // The other panels are closed with false, and that path closes no further panel, so
        // showMenu and showOptions do not call each other without end.
        showInfo(false);
        showOptions(false);
        showDaily(false);
        gameState = MENU;
    }
    if (Sprite* p = getSprite(S_MENU_PANEL)) p->setVisible(on);
    if (ButtonSprite* b = button(S_QUIT)) b->setState(on ? 1 : 0);
    if (ButtonSprite* b = button(S_CONTINUE)) b->setState(on ? 1 : 0);
    bool running = panelReturnState == PLAYING || panelReturnState == PAUSED;
    if (ButtonSprite* b = button(S_END_GAME)) b->setState(on && running ? 1 : 0);
}

// As with showMenu, only opening changes gameState. The caller restores it on closing and sets
// panelReturnState before opening.
void QuadrillCanvas::showOptions(bool on) {
    SyncLock s(this);
    if (on) {
        showInfo(false);
        showMenu(false);
        showDaily(false);
        gameState = OPTIONS;
    }
    if (optionsPanel) optionsPanel->setVisible(on);
}

void QuadrillCanvas::showHighScores(bool on) {
    SyncLock s(this);
    if (!highScorePanel || highScorePanel->isVisible() == on) return;
    highScorePanel->setVisible(on);
}

void QuadrillCanvas::showBoard(bool on) {
    SyncLock s(this);
    Sprite* board = getSprite(S_BOARD);
    if (!board) return;
    board->setVisible(on);
    if (Sprite* bg = getSprite(S_BACKGROUND)) {
        if (on) {
            Rectangle r = *board->getBounds();
            // While the board is shown, the background leaves out the area that the board covers.
            // When the board is hidden the background needs its whole area again, so the exclusion
            // is lifted.
            bg->setExcludeArea(&r);
        } else {
            bg->setExcludeArea(nullptr);
        }
    }
}

// ---- mouse routing (input thread)

bool QuadrillCanvas::hits(Sprite* s, int x, int y) {
    // A null sprite counts as a miss, so results of button() and getSprite() can be passed in
    // untested.
    if (!s) return false;
    s->getBounds();
    return s->inside(x, y);
}

// An inactive button is never hit, even with the pointer on it. This is what tells start, pause
// and resume apart, which share one place.
bool QuadrillCanvas::activeHit(int index, int x, int y) {
    ButtonSprite* b = button(index);
    return b && b->getState() != 0 && hits(b, x, y);
}

// Decides who gets an event: the replay label, nobody, or the game through routeEvent. Events for
// the game are written to the record here, before they are handled.
bool QuadrillCanvas::dispatchEvent() {
    Event* e = currentEvent;
    if (!e) return true;
    // A recorded event applies whole between two ticks, so the tick it is
    // recorded before is the one it came before. The panels' own parts stay
    // outside the monitor: they may ask a question or switch the display.
    std::optional<lang::SyncLock> whole;
    {
        lang::SyncLock s(this);
        // Player input never reaches a game that is played back.
        if (watching) {
            // While a replay is watched, a press can work the label and nothing else; moves and
            // releases are dropped.
            if (e->id == MOUSE_DOWN) watchClick(e);
            return true;
        }
        if (playback) return true;
        if (recordGames && recording) {
            recordInput(GameRecord::EVENT, e->id, e->x, e->y, e->key);
            bool panel = (optionsPanel && optionsPanel->isVisible()) || (highScorePanel && highScorePanel->isVisible());
            // Takes the monitor a second time while the inner block still holds it, so no tick can
            // slip in between recording the event and handling it. This hold lasts until the
            // method returns. With a panel open the event is recorded too, but handled without the
            // hold.
            if (!panel) whole.emplace(this);
        }
    }
    routeEvent(e);
    return true;
}

// Both live events and those of applyPlaybackInputs come through here, so a recorded event takes
// the same path as when it was made.
void QuadrillCanvas::routeEvent(Event* e) {
    switch (e->id) {
        case MOUSE_DOWN:
            handleMouseDown(e);
            break;
        case MOUSE_MOVE:
        case MOUSE_DRAG:
            handleMouseMove(e);
            break;
        case MOUSE_UP:
            handleMouseUp(e);
            break;
        case KEY_PRESS:
            handleNavigation(e);
            break;
        default:
            break;
    }
}

bool QuadrillCanvas::mouseUp(Event* e, int, int) {
    // The event is just queued, and only while the canvas runs; otherwise the caller is told that
    // it was not taken.
    if (!running) return false;
    queueEvent(e);
    return true;
}

void QuadrillCanvas::handleMouseDown(Event* e) {
    int x = e->x, y = e->y;
    // Only an event without a key moves the known pointer position. A press made by a key carries
    // that key and leaves the position alone.
    if (e->key == 0) {
        pointerX = x;
        pointerY = y;
        pointerSeen = true;
    }
    if (optionsPanel && optionsPanel->isVisible()) {
        // The panel sees the press first. INSIDE uses it up and CLOSE ends here as well; any other
        // result goes on to the buttons below.
        int result = optionsPanel->mouseDown(e);
        if (result == OptionsSprite::INSIDE) return;
        if (result == OptionsSprite::CLOSE) {
            SyncLock s(this);
            gameState = panelReturnState;
            showOptions(false);
            // A return state of PLAYING means that opening the panel paused the game. The state is
            // set to PAUSED first so that togglePause resumes the game instead of pausing it.
            if (gameState == PLAYING) {
                gameState = PAUSED;
                togglePause();
            }
            return;
        }
        if (result == OptionsSprite::HIGH_SCORES) {
            SyncLock s(this);
            gameState = panelReturnState;
            showOptions(false);
            // Going on to the table does not resume the game: it stays paused behind it.
            if (gameState == PLAYING) gameState = PAUSED;
            showHighScores(true);
        }
    } else if (highScorePanel && highScorePanel->isVisible() && !playback) {
        // Not under the monitor: the panel may ask a question in a dialog.
        // A played-back game never asks (nor resets the table).
        highScorePanel->mouseDown(e);
        int row = highScorePanel->replayRowAt(e->x, e->y);
        if (row >= 0) {
            SyncLock s(this);
            // A replay starts only from the title. If watchEntry takes the row, the press is used
            // up; if it refuses, the press goes on to the buttons.
            if (gameState == TITLE && watchEntry(row)) return;
        }
    }

    bool web = false;
    bool quit = false;
    bool copy = false;
    {
        SyncLock s(this);
        // Checked ahead of the game state, so it works with the menu or options open too. A
        // running game is paused before the page opens.
        if (activeHit(S_WEB_BUTTON, x, y)) {
            if (gameState == PLAYING) togglePause();
            web = true;
        } else {
            if (gameState == MENU) {
                // A press on one of these buttons closes the menu and then also acts as a normal
                // press further down. With the menu opened over a running game, a press on resume
                // closes the menu, leaves the state at PAUSED, and the PAUSED branch below then
                // resumes.
                if (activeHit(S_RESUME, x, y) || activeHit(S_START, x, y) || hits(button(S_INFO_BUTTON), x, y) ||
                    hits(button(S_OPTIONS_BUTTON), x, y) || hits(button(S_MENU_BUTTON), x, y)) {
                    gameState = panelReturnState;
                    showMenu(false);
                    if (gameState == PLAYING) gameState = PAUSED;
                } else if (activeHit(S_CONTINUE, x, y)) {
                    // Continue closes the menu and goes back to what was there before. A game that
                    // was running resumes through the same step by way of PAUSED as on closing the
                    // options.
                    gameState = panelReturnState;
                    showMenu(false);
                    if (gameState == PLAYING) {
                        gameState = PAUSED;
                        togglePause();
                    }
                    return;
                } else if (activeHit(S_END_GAME, x, y)) {
                    showMenu(false);
                    endGame();
                    return;
                } else if (activeHit(S_QUIT, x, y)) {
                    // The menu stays open and the state unchanged; the flag skips the branches
                    // below, and closing waits until the monitor is released.
                    quit = true;
                }
            } else if (gameState == OPTIONS) {
                // Works like the menu case: the panel closes and the same press acts below. The
                // options button is not in the list, so this branch leaves the panel open when it
                // is pressed.
                if (activeHit(S_RESUME, x, y) || activeHit(S_START, x, y) || hits(button(S_INFO_BUTTON), x, y) ||
                    hits(button(S_MENU_BUTTON), x, y)) {
                    gameState = panelReturnState;
                    showOptions(false);
                    if (gameState == PLAYING) gameState = PAUSED;
                }
            }
            if (!quit) {
                // Reads gameState anew, as the branches above may just have restored it.
                if (gameState == PLAYING) {
                    Sprite* board = getSprite(S_BOARD);
                    if (activeHit(S_PAUSE, x, y)) {
                        togglePause();
                    } else if (activeHit(S_INFO_BUTTON, x, y)) {
                        // The information panel has no game state of its own. The game is simply
                        // PAUSED behind it, and a press on the panel closes it without resuming.
                        togglePause();
                        showInfo(true);
                    } else if (activeHit(S_MENU_BUTTON, x, y)) {
                        // PLAYING is stored before togglePause changes the state, so closing the
                        // menu later knows that the game has to resume.
                        panelReturnState = PLAYING;
                        togglePause();
                        showMenu(true);
                    } else if (activeHit(S_OPTIONS_BUTTON, x, y)) {
                        panelReturnState = PLAYING;
                        togglePause();
                        showOptions(true);
                    } else if (hasBoard() && hits(board, x, y)) {
                        clickCell(x, y);
                    }
                } else if (gameState == TITLE || gameState == PAUSED) {
                    // The state is kept from before the press, because showing a panel or resuming
                    // changes gameState, while the tests below and the focus request at the end
                    // mean the old one.
                    int state = gameState;
                    Sprite* info = getSprite(S_INFO_PANEL);
                    // Tested first, so that a press on the open information panel closes it and
                    // does not reach anything beneath.
                    if (info && info->isVisible() && hits(info, x, y)) {
                        showInfo(false);
                    } else if (state == TITLE && activeHit(S_START, x, y)) {
                        startGame();
                    } else if (state == TITLE && activeHit(S_DAILY_PLAY, x, y)) {
                        startDailyGame();
                    } else if (state == TITLE && activeHit(S_DAILY_COPY, x, y)) {
                        // Only noted here; the copying is done after the monitor is released.
                        copy = true;
                    } else if (state == TITLE && activeHit(S_DAILY, x, y)) {
                        showDaily(true);
                    } else if (state == PAUSED && activeHit(S_RESUME, x, y)) {
                        togglePause();
                    } else if (activeHit(S_INFO_BUTTON, x, y)) {
                        showInfo(true);
                    } else if (activeHit(S_MENU_BUTTON, x, y)) {
                        panelReturnState = state;
                        showMenu(true);
                    } else if (activeHit(S_OPTIONS_BUTTON, x, y)) {
                        panelReturnState = state;
                        showOptions(true);
                    }
                    if (state == PAUSED) requestFocus();
                }
            }
        }
    }
    // Neither the browser nor the frame's closing runs under the monitor.
    // A played-back game opens no page, copies nothing and closes nothing.
    if (web && !playback) openWebPage(webPageAddress());
    if (copy && !playback) copyDailyLine();
    if (quit && !playback) close();
}

// Mouse moves come often, so the cursor is set only when it is a different one.
void QuadrillCanvas::setCursorIfChanged(Cursor* c) {
    if (getCursor() != c) setCursor(c);
}

void QuadrillCanvas::handleMouseMove(Event* e) {
    int x = e->x, y = e->y;
    // The pointer moving takes over from the keys; a drag made by a key
    // (which carries that key) leaves the marks, and so does a move to
    // where the pointer already was.
    if (e->key == 0) {
        bool moved = !pointerSeen || x != pointerX || y != pointerY;
        pointerX = x;
        pointerY = y;
        pointerSeen = true;
        if (moved) {
            hideKeyMarks();
            padInUse = false;
        }
    }
    bool reacts = false, searchButtons = true;
    if (optionsPanel && optionsPanel->isVisible()) {
        reacts = optionsPanel->mouseMove(e);
        // Buttons under the options panel must not light up while the pointer is on it. Beside the
        // panel they are still searched, and over the high-score table too.
        if (hits(optionsPanel, x, y)) searchButtons = false;
    } else if (highScorePanel && highScorePanel->isVisible()) {
        reacts = highScorePanel->mouseMove(e);
    }
    SyncLock s(this);
    // If the pointer is still on the button it was on, the search is skipped. On leaving, the
    // button goes back to state 1, but not from state 0, since that would make active a button
    // that was switched off in the meantime.
    if (hoveredButton) {
        if (hoveredButton->getState() != 0 && hits(hoveredButton, x, y)) {
            setCursorIfChanged(HAND_CURSOR);
            return;
        }
        if (hoveredButton->getState() != 0) hoveredButton->setState(1);
        hoveredButton = nullptr;
    }
    if (searchButtons) {
        // The search runs from the last slot down and stops at the first active button under the
        // pointer, so the higher slot wins where two overlap.
        for (int i = sprites.length() - 1; i >= 0; i--) {
            Sprite* sp = sprites.get(i);
            if (!sp || !sp->isInstanceOf("ButtonSprite")) continue;
            ButtonSprite* b = static_cast<ButtonSprite*>(sp);
            if (b->getState() == 0 || !hits(b, x, y)) continue;
            b->setState(2);
            hoveredButton = b;
            setCursorIfChanged(HAND_CURSOR);
            return;
        }
    }
    // No button is under the pointer here, so the hand shows only if an open panel reacted to the
    // move.
    setCursorIfChanged(reacts ? HAND_CURSOR : DEFAULT_CURSOR);
}

void QuadrillCanvas::handleMouseUp(Event* e) {
    // Only the options panel acts on a release; all other presses are dealt with on the way down.
    if (optionsPanel && optionsPanel->isVisible()) optionsPanel->mouseUp(e);
}
