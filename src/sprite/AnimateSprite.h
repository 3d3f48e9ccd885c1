// A sprite showing one frame of a sheet of equal frames. It can step through
// its frames by itself, glide to a target position and fade to a target
// opacity over a number of frames, and tell a listener when a motion ends.
#pragma once
#include "sprite/Sprite.h"

class Component;

class AnimateSprite : public Sprite {
public:
    AnimateSprite();
    // The sheet holds columns x rows frames, frame f at column f % columns.
    AnimateSprite(Image* image, int columns, int rows);
    ~AnimateSprite() override;
    bool isInstanceOf(const char* name) override;

    void setFrames(Image* image, int columns, int rows);
    // Past the last frame shows the last one.
    void setFrame(int n);
    int getFrame() const { return frame; }
    bool isMoving() const { return moving; }
    // Reaches (x, y) after steps updates.
    void glideTo(int x, int y, int steps);
    // steps -1 keeps the running count. Shows only once there is an effect.
    void fadeTo(int alpha, int steps);

    // Frame animation.
    void setFrameStep(int s) { frameStep = s; }
    int getFrameStep() const { return frameStep; }
    void setFrameDelay(int d) { frameDelay = d; }
    int getFrameDelay() const { return frameDelay; }
    void setDelayExtra(int d) { delayExtra = d; }
    int getDelayExtra() const { return delayExtra; }
    void setLoopPause(int p) { loopPause = p; }
    int getLoopPause() const { return loopPause; }
    void setLoopsLeft(int n) { loopsLeft = n; }
    int getLoopsLeft() const { return loopsLeft; }
    void setLooping(bool on) { looping = on; }
    bool isLooping() const { return looping; }
    void setBounce(bool on) { bounce = on; }
    bool isBounce() const { return bounce; }
    // Not counted: the listener outlives its sprites.
    void setListener(Component* c) { listener = c; }
    Component* getListener() const { return listener; }
    // Becomes the end-of-motion event's target; takes a reference.
    void setTag(lang::Object* t);
    lang::Object* getTag() const { return tag; }

    int getColumns() const { return columns; }
    int getRows() const { return rows; }
    int getSheetFrames() const { return sheetFrames; }
    int getTargetX() const { return targetX; }
    int getTargetY() const { return targetY; }
    int getTargetAlpha() const { return targetAlpha; }
    int getStepsLeft() const { return stepsLeft; }

    void paint(Graphics* g) override;
    bool update(int tick, lang::Rectangle* area) override;
    void setLocation(int x, int y) override;
    void translate(int dx, int dy) override;
    bool hitTest(int px, int py) override;
    Sprite* clone() override;
    void copyTo(Sprite* other) override;
    void setBlend(int alpha, int red, int green, int blue) override;
    bool setShadow(int dx, int dy, bool on) override;
    int getAlpha() override;

protected:
    std::atomic<int> stepsLeft;
    std::atomic<int> sheetFrames;
    std::atomic<int> columns, rows;
    std::atomic<int> targetX, targetY;
    std::atomic<int> targetAlpha;
    std::atomic<int> frame;
    std::atomic<int> frameStep;
    std::atomic<int> frameDelay;
    std::atomic<int> loopPause;
    std::atomic<int> loopsLeft;
    std::atomic<int> delayExtra;
    std::atomic<bool> looping;
    std::atomic<bool> bounce;
    std::atomic<bool> moving;
    Component* listener;   // not counted
    lang::Object* tag;     // holds a reference

    // ANIMATION_END to the listener, target tag, source this sprite.
    void sendEndOfMotion();
    // The effect, made on first use with the target opacity following it.
    FancyHelper* effectForTarget();
};
