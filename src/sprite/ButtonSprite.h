// An AnimateSprite with three states, each shown by a frame of its sheet
// or hidden (frame -1). State 0 is hidden; 1 and 2 are the normal and
// highlighted looks.
#pragma once
#include "sprite/AnimateSprite.h"

class ButtonSprite : public AnimateSprite {
public:
    // Starts hidden, in state 0.
    ButtonSprite(Image* image, int columns, int rows, int frame1, int frame2);
    bool isInstanceOf(const char* name) override;

    void setState(int s);
    int getState() const { return state; }
    int getStateFrame(int s) const { return s >= 0 && s < 3 ? stateFrames[s] : -1; }

protected:
    int stateFrames[3];
    std::atomic<int> state;
};
