// This program's frame: the loading screen with its sliding logo, the
// title and icons, and the game canvas it makes and launches.
#pragma once
#include "app/LoaderFrame.h"
#include "platform/Messages.h"
#include "platform/Types.h"

class GameCanvas;
class Image;
class Thread;

class MyFrame : public LoaderFrame {
public:
    // Makes the game's canvas. The frame is written against GameCanvas only;
    // the program (or a test) says which game it shows.
    using CanvasFactory = GameCanvas* (*)();

    enum : int { WIDTH = 640, HEIGHT = 480, LOGO_START = -480, LOGO_STEP = 20, LOGO_REST = 50,
                 TIMER_ID = 1, TIMER_MS = 100 };

    explicit MyFrame(CanvasFactory makeCanvas);
    ~MyFrame() override;
    bool isInstanceOf(const char* name) override;

    // Draws the loading screen.
    void update(Graphics* g) override;
    // Nothing: the loading screen covers every pixel.
    void eraseBackground(Graphics* g) override;
    // The window and the whole start-up, logo slide included. Returns true.
    bool create(Component* parent, lang::Rectangle* r) override;
    plat::LResult handleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
    void loadingFinished() override;
    // Loading ends before the canvas goes, so the loader never starts a
    // canvas that has been shut down.
    void onDestroy() override;

    // The entry point's loop: until the quit message. Returns its code.
    static int runMessageLoop();
    // After the loop: waits (bounded) for a loader stopped by onDestroy.
    void finish();

    int getLogoY() const { return logoY; }
    Image* getLogo() const { return logo.get(); }
    // Whether the slide loop ended because the window went away.
    bool wasClosedDuringSlide() const { return closedDuringSlide; }

protected:
    void setIcons();

    CanvasFactory makeCanvas;

    int logoY;
    lang::Ref<Image> logo;          // null once loading is done
    lang::Ref<Image> partner;
    lang::Ref<Image> screenImage;
    plat::Hicon bigIcon, smallIcon;
    lang::Ref<Thread> endingLoader; // the loader onDestroy stopped, joined by finish
    bool closedDuringSlide;
};
