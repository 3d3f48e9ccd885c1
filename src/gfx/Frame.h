// The top-level window: a client area of the asked size centred in the
// work area, and the switch to a 640 by 480 display mode (full-screen).
#pragma once
#include "gfx/Component.h"
#include "platform/Display.h"
#include "platform/Types.h"

class Frame : public Component {
public:
    // Also forgets the focus window.
    Frame();
    bool isInstanceOf(const char* name) override;

    // Fills the bounds with the background colour, without paint.
    void eraseBackground(Graphics* g) override;
    // The hidden top-level window; r's x and y are ignored.
    bool create(Component* parent, lang::Rectangle* r) override;

    // Has the window destroyed on its own thread; any thread.
    virtual void dispose();
    virtual void onDestroy();
    // The default destroys the window at once.
    virtual void onClose();
    // The default gives the focus back to the focus window on activation.
    virtual void activate(bool active);
    // F11 or Alt+Enter was pressed in this frame or a window inside it.
    // The default does nothing.
    virtual void fullScreenKey();

    // Leaving full screen puts the window back where it was before.
    void setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen; }
    bool isWindowedAllowed() const { return windowedAllowed; }

    // The mode whose bits per pixel a full-screen switch asks for: the best
    // 640 by 480 mode at 16 or 32 bits among modes[0..count). Returns its
    // index, -1 when none qualifies.
    static int chooseMode(const plat::DevMode* modes, int count);

    enum : int { FULL_WIDTH = 640, FULL_HEIGHT = 480 };
    static const uint32_t FRAME_STYLE;

protected:
    bool fullScreen;
    bool windowedAllowed;

private:
    void place();
    // Where the window was before full screen: leaving it goes back there.
    plat::Rect windowedPlace{};
    bool haveWindowedPlace = false;
};
