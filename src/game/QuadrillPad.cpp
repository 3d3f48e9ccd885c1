// Pad play: each pad button stands for a key of keyboard play (so that it
// moves the same cursor and focus, and replays as keys do) or, for going
// back and opening the menu, for a click on the control that does it.
#include "game/QuadrillCanvas.h"

#include "game/HighScoreSprite.h"
#include "game/OptionsSprite.h"
#include "gfx/Event.h"
#include "platform/Input.h"
#include "platform/Pad.h"
#include "sprite/ButtonSprite.h"

#include <initializer_list>

using lang::Rectangle;
using lang::SyncLock;

namespace {

Rectangle panelChild(Sprite* panel, Sprite* child) {
    return Rectangle(panel->getX() + child->getX(), panel->getY() + child->getY(), child->getWidth(),
                     child->getHeight());
}

}  // namespace

bool QuadrillCanvas::padDown(Event* e, int button) { return handlePad(e, button); }

bool QuadrillCanvas::padChanged(bool added, int) {
    if (!added) pauseForLostPad();
    return true;
}

// A pad pulled out is a player gone, as a lost focus is.
void QuadrillCanvas::pauseForLostPad() { pauseForLostPlayer(); }

bool QuadrillCanvas::padPress(Event* cause, int key, int heldVk, bool shift) {
    Event* k = new Event(this, this, KEY_PRESS);
    k->key = key;
    k->when = cause ? cause->when : 0;
    padKey = heldVk;
    padShift = shift;
    bool taken = false;
    for (Component* c = this; c && !taken; c = c->getParent()) taken = c->keyDown(k, key);
    padKey = 0;
    padShift = false;
    k->release();
    return taken;
}

void QuadrillCanvas::padClick(const Rectangle& r, Event* cause) {
    if (r.width <= 0 || r.height <= 0) return;
    // Queued as the pointer's own press and release, in order with them;
    // the key field says no pointer moved.
    for (int id : {int(MOUSE_DOWN), int(MOUSE_UP)}) {
        Event* m = new Event(this, this, id);
        m->x = r.x + r.width / 2;
        m->y = r.y + r.height / 2;
        m->key = Event::KEY_RETURN;
        m->when = cause ? cause->when : 0;
        queueEvent(m);
        m->release();
    }
}

bool QuadrillCanvas::handlePad(Event* e, int pad) {
    if (!running) return false;
    padInUse = true;
    bool direction = pad >= plat::PAD_UP && pad <= plat::PAD_RIGHT;

    // Name entry: the letters by caret, A enters the name.
    if (highScorePanel && highScorePanel->isEnteringName()) {
        {
            SyncLock s(this);
            highScorePanel->setPadEntry(true);
            switch (pad) {
                case plat::PAD_UP: highScorePanel->cycleLetter(1); break;
                case plat::PAD_DOWN: highScorePanel->cycleLetter(-1); break;
                case plat::PAD_LEFT: highScorePanel->moveCaret(-1); break;
                case plat::PAD_RIGHT: highScorePanel->moveCaret(1); break;
                default: break;
            }
        }
        if (pad == plat::PAD_A) padPress(e, Event::KEY_RETURN, plat::VK_RETURN, false);
        return true;
    }

    int state = gameState;
    switch (pad) {
        case plat::PAD_A:
            padPress(e, Event::KEY_RETURN, plat::VK_RETURN, false);
            return true;
        case plat::PAD_Y:
            padPress(e, 's', 'S', false);
            return true;
        case plat::PAD_START:
            // Pauses and resumes; P is the key that does both.
            if (state == PLAYING || state == PAUSED) padPress(e, 'p', 'P', false);
            return true;
        case plat::PAD_BACK:
            if (state != MENU) {
                ButtonSprite* menu = button(S_MENU_BUTTON);
                if (menu && menu->getState() != 0) padClick(menu->boundsSnapshot(), e);
                return true;
            }
            break;   // in the menu, Back goes back as B does
        case plat::PAD_LSHOULDER:
        case plat::PAD_RSHOULDER:
            if (state == OPTIONS) {
                bool home = pad == plat::PAD_LSHOULDER;
                padPress(e, home ? plat::VK_HOME : plat::VK_END, home ? plat::VK_HOME : plat::VK_END, false);
            }
            return true;
        default:
            break;
    }
    if (direction) {
        // While paused only Start and A resume: a drifting stick must not.
        if (state == PAUSED) return true;
        bool across = pad == plat::PAD_LEFT || pad == plat::PAD_RIGHT;
        // Screens without a game in play move the focus; in a game (its
        // breaks and sweeps too) they are the arrows, so that steering on
        // through a level's end does not take the cursor away.
        bool focusScreen = state == TITLE || state == MENU || state == OPTIONS;
        if (!focusScreen || (state == OPTIONS && across)) {
            int vk = pad == plat::PAD_UP     ? plat::VK_UP
                     : pad == plat::PAD_DOWN ? plat::VK_DOWN
                     : pad == plat::PAD_LEFT ? plat::VK_LEFT
                                                : plat::VK_RIGHT;
            padPress(e, vk, vk, false);
        } else {
            // The focus goes along the controls, as Tab does.
            bool back = pad == plat::PAD_UP || pad == plat::PAD_LEFT;
            padPress(e, '\t', plat::VK_TAB, back);
        }
        return true;
    }
    if (pad == plat::PAD_B || pad == plat::PAD_BACK) {
        // Back: closes the panel that is up, else stands for Escape.
        Rectangle target;
        {
            SyncLock s(this);
            Sprite* info = getSprite(S_INFO_PANEL);
            if (state == MENU) {
                if (ButtonSprite* b = button(S_CONTINUE)) target = b->boundsSnapshot();
            } else if (state == OPTIONS && optionsPanel && optionsPanel->isVisible()) {
                target = panelChild(optionsPanel, optionsPanel->getCloseButton());
            } else if (info && info->isVisible() && (state == TITLE || state == PAUSED)) {
                target = info->boundsSnapshot();
            }
        }
        if (target.width > 0) {
            padClick(target, e);
            return true;
        }
        padPress(e, Event::KEY_ESCAPE, plat::VK_ESCAPE, false);
        return true;
    }
    return false;
}
