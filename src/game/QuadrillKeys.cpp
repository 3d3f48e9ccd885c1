// Keyboard play: a cell cursor on the board and a focus among the buttons,
// both a second way to do what the mouse does. The key hook (main thread)
// only decides that a key is one of these and queues it; the input thread
// then turns it into the very click or drag the mouse would make, in order
// with the mouse's own events.
#include "game/QuadrillCanvas.h"

#include "game/HighScoreSprite.h"
#include "game/KeyMarkSprite.h"
#include "game/OptionsSprite.h"
#include "gfx/Cursor.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "platform/Input.h"
#include "sprite/ButtonSprite.h"

#include <algorithm>

using lang::Rectangle;
using lang::SyncLock;

namespace {

// Screens whose focus is remembered apart.
enum : int { CONTEXT_MAIN = 0, CONTEXT_INFO = 1, CONTEXT_MENU = 2, CONTEXT_OPTIONS = 3 };

// The corners of a button picture's own frame, which the focus follows.
int buttonRadius(const Rectangle& r) { return r.height * 3 / 10 + 2; }

Rectangle childRect(Sprite* panel, Sprite* child) {
    return Rectangle(panel->getX() + child->getX(), panel->getY() + child->getY(), child->getWidth(),
                     child->getHeight());
}

// A pointer event at (x, y) that a key made, handled as the mouse's own.
void sendPointer(QuadrillCanvas* c, void (QuadrillCanvas::*handle)(Event*), int id, int x, int y, Event* cause) {
    Event* e = new Event(nullptr, nullptr, id);
    e->x = x;
    e->y = y;
    // The key that made it, so that it is not taken for the pointer moving.
    e->key = cause->key;
    e->when = cause->when;
    (c->*handle)(e);
    e->release();
}

void clickAt(QuadrillCanvas* c, int x, int y, Event* cause) {
    sendPointer(c, &QuadrillCanvas::handleMouseDown, MOUSE_DOWN, x, y, cause);
    sendPointer(c, &QuadrillCanvas::handleMouseUp, MOUSE_UP, x, y, cause);
}

}  // namespace

// ---- main thread

bool QuadrillCanvas::keyIsDown(int vk) {
    // A recorded key sees the keys that were held when it was recorded.
    if (heldMask >= 0) return (heldMask & GameRecord::heldBit(vk)) != 0;
    return plat::getKeyState(vk) < 0;
}

bool QuadrillCanvas::keyHeld(int vk) {
    if (padKey != 0 && (vk == padKey || (padShift && vk == int(plat::VK_SHIFT)))) return true;
    return keyIsDown(vk);
}

int QuadrillCanvas::navigationOf(int key) {
    // Ctrl and Alt combinations belong to the window layer and the desktop.
    if (keyHeld(plat::VK_CONTROL) || keyHeld(plat::VK_MENU)) return NAV_NONE;
    switch (key) {
        case '\t':
            return keyHeld(plat::VK_SHIFT) ? NAV_PREVIOUS : NAV_NEXT;
        case Event::KEY_RETURN:
        case ' ':
            return NAV_PRESS;
        default:
            break;
    }
    // The arrows, Home and End arrive as their virtual keys, which are
    // also the characters "%&'(" and "#$": only a key held down is one.
    if (key < int(plat::VK_END) || key > int(plat::VK_DOWN) || !keyHeld(key)) return NAV_NONE;
    switch (key) {
        case plat::VK_LEFT: return NAV_LEFT;
        case plat::VK_RIGHT: return NAV_RIGHT;
        case plat::VK_UP: return NAV_UP;
        case plat::VK_DOWN: return NAV_DOWN;
        case plat::VK_HOME: return NAV_HOME;
        default: return NAV_END;
    }
}

bool QuadrillCanvas::keysWaitIn(int state) {
    return state == TITLE || state == PLAYING || state == MENU || state == OPTIONS;
}

bool QuadrillCanvas::panelToClose() {
    // In full screen Escape is the frame's, to leave it, as it always was.
    Component* p = getParent();
    if (p && p->isInstanceOf("Frame") && static_cast<Frame*>(p)->isFullScreen()) return false;
    SyncLock s(this);
    // A name half typed is not thrown away by a key.
    if (highScorePanel && highScorePanel->isEnteringName()) return false;
    Sprite* menu = getSprite(S_MENU_PANEL);
    Sprite* info = getSprite(S_INFO_PANEL);
    return (gameState == MENU && menu && menu->isVisible()) ||
           (gameState == OPTIONS && optionsPanel && optionsPanel->isVisible()) || (info && info->isVisible()) ||
           (highScorePanel && highScorePanel->isVisible());
}

bool QuadrillCanvas::queueNavigation(int nav, int state, int key) {
    // Paused, every key resumes; in the count and the breaks nothing waits
    // for a key, so none shows a mark that a later key would act on.
    if (nav == NAV_NONE || (nav != NAV_CLOSE && !keysWaitIn(state))) return false;
    bool arrows = nav >= NAV_LEFT && nav <= NAV_DOWN;
    bool ends = nav == NAV_HOME || nav == NAV_END;
    // Arrows move the cursor during play; on the options panel Left, Right,
    // Home and End move a knob. Tab and the press keys work everywhere.
    if (arrows && state != PLAYING && !(state == OPTIONS && (nav == NAV_LEFT || nav == NAV_RIGHT))) return false;
    if (ends && state != OPTIONS) return false;
    Event* e = new Event(this, this, KEY_PRESS);
    e->key = key;
    e->x = nav;
    // A recorded key's queued work was recorded as an event of its own.
    if (!applyingRecorded) queueEvent(e);
    e->release();
    return true;
}

// ---- the controls of each screen

int QuadrillCanvas::keyContext() {
    if (gameState == MENU) return CONTEXT_MENU;
    if (gameState == OPTIONS && optionsPanel && optionsPanel->isVisible()) return CONTEXT_OPTIONS;
    Sprite* info = getSprite(S_INFO_PANEL);
    if (gameState == TITLE && info && info->isVisible()) return CONTEXT_INFO;
    return CONTEXT_MAIN;
}

int QuadrillCanvas::keyControls(int context, KeyControl* out) {
    int n = 0;
    auto add = [&](int id, const Rectangle& r, int radius) {
        if (n < MAX_KEY_CONTROLS && r.width > 0 && r.height > 0) out[n++] = KeyControl{id, r, radius};
    };
    auto addButton = [&](int index) {
        ButtonSprite* b = button(index);
        if (b && b->getState() != 0) {
            Rectangle r = b->boundsSnapshot();
            add(index, r, buttonRadius(r));
        }
    };
    if (context == CONTEXT_MENU) {
        // Top to bottom as the panel shows them.
        addButton(S_CONTINUE);
        addButton(S_END_GAME);
        addButton(S_QUIT);
    } else if (context == CONTEXT_OPTIONS) {
        OptionsSprite* o = optionsPanel;
        add(F_OPT_EFFECTS, childRect(o, o->getEffectsKnob()), 7);
        add(F_OPT_MUSIC, childRect(o, o->getMusicKnob()), 7);
        add(F_OPT_FULL_SCREEN, childRect(o, o->getFullScreenMark()), 7);
        for (int i = 0; i < 3; i++) {
            Rectangle r = childRect(o, o->getLevelButton(i));
            add(F_OPT_LEVEL1 + i, r, buttonRadius(r));
        }
        for (ButtonSprite* b : {o->getHighScoreButton(), o->getCloseButton()}) {
            if (b->getState() == 0) continue;
            Rectangle r = childRect(o, b);
            add(b == o->getCloseButton() ? F_OPT_CLOSE : F_OPT_HIGH_SCORES, r, buttonRadius(r));
        }
    } else {
        // The shown info panel closes on a click, so it is a control too.
        if (context == CONTEXT_INFO) add(S_INFO_PANEL, getSprite(S_INFO_PANEL)->boundsSnapshot(), 9);
        // The daily button and its panel's buttons come right after start.
        for (int i : {int(S_START), int(S_DAILY), int(S_DAILY_PLAY), int(S_DAILY_COPY)}) addButton(i);
        for (int i = S_PAUSE; i <= S_WEB_BUTTON; i++) addButton(i);
        HighScoreSprite* hs = highScorePanel;
        if (hs && hs->isVisible() && !hs->isEnteringName() && hs->getResetButton() &&
            hs->getResetButton()->getState() != 0) {
            Rectangle r = childRect(hs, hs->getResetButton());
            add(F_RESET, r, buttonRadius(r));
        }
        // The play marks of entries with a replay, at the title.
        if (hs && hs->isVisible() && !hs->isEnteringName() && gameState == TITLE)
            for (int i = 0; i < HighScoreSprite::ROWS; i++)
                if (ButtonSprite* m = hs->getReplayMark(i)) add(F_REPLAY0 + i, childRect(hs, m), 9);
    }
    return n;
}

// ---- the marks (under the monitor)

void QuadrillCanvas::centreCursor() {
    cursorCol = boardCols / 2;
    cursorRow = boardRows / 2;
}

void QuadrillCanvas::showKeyMark(bool cursor, bool shown) {
    bool& mine = cursor ? cursorShown : focusShown;
    bool& other = cursor ? focusShown : cursorShown;
    mine = shown;
    if (shown) other = false;
}

void QuadrillCanvas::hideKeyMarks() {
    SyncLock s(this);
    if (!cursorShown && !focusShown) return;
    cursorShown = focusShown = false;
    syncKeyMarks();
}

void QuadrillCanvas::syncKeyMarks() {
    SyncLock s(this);
    if (!boardCursor || !focusMark) return;

    // A new game finds the cursor hidden in the middle again.
    if (gameState == TITLE) {
        cursorShown = false;
        centreCursor();
    }
    Sprite* board = getSprite(S_BOARD);
    bool onBoard = cursorShown && gameState == PLAYING && hasBoard() && board && board->isVisible();
    if (onBoard) {
        Rectangle cell(boardLeft + cursorCol * cellSize, layoutAt(1) - cursorRow * cellSize, cellSize, cellSize);
        boardCursor->mark(cell, cellSize / 4);
    }
    boardCursor->setVisible(onBoard);

    // Each screen keeps the focus it had; a screen entered anew starts on
    // its first control.
    int context = keyContext();
    if (context != focusContext) {
        contextFocus[focusContext] = focusId;
        focusContext = context;
        focusId = contextFocus[context];
        focusRect = Rectangle(0, 0, 0, 0);
    }
    KeyControl controls[MAX_KEY_CONTROLS];
    int n = keyControls(context, controls);
    int found = -1;
    for (int i = 0; i < n && found < 0; i++)
        if (controls[i].id == focusId) found = i;
    // Start, pause and resume share one place: the focus stays there.
    for (int i = 0; i < n && found < 0; i++)
        if (controls[i].r.x == focusRect.x && controls[i].r.y == focusRect.y && controls[i].r.width == focusRect.width &&
            controls[i].r.height == focusRect.height)
            found = i;
    if (found < 0 && n > 0) found = 0;
    if (found >= 0) {
        focusId = controls[found].id;
        focusRect = controls[found].r;
        if (focusShown) focusMark->mark(focusRect, controls[found].radius);
    } else {
        focusId = F_NONE;
    }
    // While a name is typed every key goes to it, and while paused every
    // key resumes: no focus to show that a key would not press.
    bool typing = highScorePanel && highScorePanel->isEnteringName();
    focusMark->setVisible(focusShown && found >= 0 && !typing && gameState != PAUSED && !onBoard);
}

// ---- input thread

void QuadrillCanvas::closePanelByKey(Event* e) {
    int clickX = 0, clickY = 0;
    bool click = false;
    {
        SyncLock s(this);
        Rectangle r(0, 0, 0, 0);
        Sprite* info = getSprite(S_INFO_PANEL);
        if (gameState == OPTIONS && optionsPanel && optionsPanel->isVisible()) {
            // As its close button: back to where it was opened, a game resumed.
            r = childRect(optionsPanel, optionsPanel->getCloseButton());
            click = true;
        } else if (gameState == MENU && button(S_CONTINUE) && button(S_CONTINUE)->getState() != 0) {
            // As Continue.
            r = button(S_CONTINUE)->boundsSnapshot();
            click = true;
        } else if (info && info->isVisible()) {
            showInfo(false);
        } else if (highScorePanel && highScorePanel->isVisible() && !highScorePanel->isEnteringName()) {
            showHighScores(false);
            // At the title the board comes back; paused, the pause picture.
            if (gameState == TITLE) showBoard(true);
        }
        clickX = r.x + r.width / 2;
        clickY = r.y + r.height / 2;
        syncKeyMarks();
    }
    if (click) {
        clickAt(this, clickX, clickY, e);
    }
    SyncLock s(this);
    syncKeyMarks();
}

void QuadrillCanvas::handleNavigation(Event* e) {
    int nav = e->x;
    if (nav == NAV_CLOSE) {
        closePanelByKey(e);
        return;
    }
    int clickX = 0, clickY = 0, dragBy = 0;
    bool click = false, drag = false;
    {
        SyncLock s(this);
        if (!boardCursor || !focusMark) return;
        int state = gameState;
        // While paused every key resumes (on the main thread); a key queued
        // just before the count began finds nothing to act on.
        if (!keysWaitIn(state)) {
            syncKeyMarks();
            return;
        }
        syncKeyMarks();
        KeyControl controls[MAX_KEY_CONTROLS];
        int n = keyControls(focusContext, controls);
        int at = -1;
        for (int i = 0; i < n; i++)
            if (controls[i].id == focusId) at = i;
        bool knob = focusShown && (focusId == F_OPT_EFFECTS || focusId == F_OPT_MUSIC);
        switch (nav) {
            case NAV_LEFT:
            case NAV_RIGHT:
            case NAV_UP:
            case NAV_DOWN:
                if (state == PLAYING && hasBoard()) {
                    // The first press shows where the cursor is.
                    if (cursorShown) {
                        int dc = nav == NAV_LEFT ? -1 : nav == NAV_RIGHT ? 1 : 0;
                        int dr = nav == NAV_UP ? 1 : nav == NAV_DOWN ? -1 : 0;
                        // Row 0, the incoming row, can never be clicked.
                        cursorCol = std::max(0, std::min(boardCols - 1, cursorCol + dc));
                        cursorRow = std::max(1, std::min(boardRows - 1, cursorRow + dr));
                    }
                    showKeyMark(true, true);
                } else if (state == OPTIONS && (nav == NAV_LEFT || nav == NAV_RIGHT)) {
                    if (knob) {
                        drag = true;
                        dragBy = nav == NAV_LEFT ? -SLIDER_STEP : SLIDER_STEP;
                    }
                    showKeyMark(false, true);
                }
                break;
            case NAV_HOME:
            case NAV_END:
                if (state == OPTIONS) {
                    if (knob) {
                        int volume = focusId == F_OPT_EFFECTS ? optionsPanel->getEffectsVolume()
                                                              : optionsPanel->getMusicVolume();
                        drag = true;
                        dragBy = nav == NAV_HOME ? -volume : 255 - volume;
                    }
                    showKeyMark(false, true);
                }
                break;
            case NAV_NEXT:
            case NAV_PREVIOUS:
                // The first press shows where the focus is.
                if (focusShown && n > 0 && at >= 0) {
                    at = (at + (nav == NAV_NEXT ? 1 : n - 1)) % n;
                    focusId = controls[at].id;
                    focusRect = controls[at].r;
                }
                showKeyMark(false, n > 0);
                cursorShown = false;
                break;
            case NAV_PRESS:
                if (state == PLAYING && cursorShown && hasBoard()) {
                    click = true;
                    clickX = boardLeft + cursorCol * cellSize + cellSize / 2;
                    clickY = boardBottom - cursorRow * cellSize - cellSize / 2;
                } else if (focusShown && at >= 0) {
                    click = true;
                    clickX = controls[at].r.x + controls[at].r.width / 2;
                    clickY = controls[at].r.y + controls[at].r.height / 2;
                } else if (state == PLAYING && hasBoard()) {
                    showKeyMark(true, true);
                } else {
                    showKeyMark(false, n > 0);
                    cursorShown = false;
                }
                break;
            default:
                break;
        }
        if (drag && at >= 0) {
            clickX = controls[at].r.x + controls[at].r.width / 2;
            clickY = controls[at].r.y + controls[at].r.height / 2;
        }
        syncKeyMarks();
    }
    // Outside the monitor, as the mouse's events are handled: a click may
    // open a dialog, a browser or close the program.
    if (click) {
        clickAt(this, clickX, clickY, e);
    } else if (drag && dragBy != 0) {
        // Grab the knob in its middle, drag it, let go: the panel moves and
        // clamps it as for the mouse, and stores the volume when it closes.
        Cursor* shape = getCursor();
        sendPointer(this, &QuadrillCanvas::handleMouseDown, MOUSE_DOWN, clickX, clickY, e);
        sendPointer(this, &QuadrillCanvas::handleMouseMove, MOUSE_DRAG, clickX + dragBy, clickY, e);
        sendPointer(this, &QuadrillCanvas::handleMouseUp, MOUSE_UP, clickX + dragBy, clickY, e);
        // The pointer itself did not move: it keeps its shape.
        setCursorIfChanged(shape);
    }
    SyncLock s(this);
    syncKeyMarks();
}
