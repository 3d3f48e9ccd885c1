/*
 * Maps a state number to a sheet frame or to a hidden sprite, leaving the drawing to
 * AnimateSprite.
 */
#include "sprite/ButtonSprite.h"

ButtonSprite::ButtonSprite(Image* image, int columns, int rows, int frame1, int frame2)
    : AnimateSprite(image, columns, rows), state(0) {
    stateFrames[0] = -1;
    stateFrames[1] = frame1;
    stateFrames[2] = frame2;
    visible = false;
    shown = false;
}

bool ButtonSprite::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "ButtonSprite") || AnimateSprite::isInstanceOf(name);
}

void ButtonSprite::setState(int s) {
    if (s < 0 || s > 2) return;
    int f = stateFrames[s];
    if (f == -1) {
        setVisible(false);
    } else {
        // While the sprite is hidden setFrame records no dirty area; setVisible then does.
        setFrame(f);
        if (!visible) setVisible(true);
    }
    state = s;
}
