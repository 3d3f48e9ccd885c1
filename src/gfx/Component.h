// One window of the class "MBWND": turns its messages into hook calls and
// Events, and keeps position, size, colours and cursor.
#pragma once
#include "lang/Geometry.h"
#include "lang/Object.h"
#include "platform/Messages.h"
#include "platform/Types.h"
#include <atomic>
#include <cstdint>

class Cursor;
class Event;
class Graphics;

// Private messages: set the focus / destroy the window on its own thread.
constexpr uint32_t UM_SETFOCUS = plat::WM_USER + 100;   // 1124
constexpr uint32_t UM_DESTROY = plat::WM_USER + 101;    // 1125

class Component : public lang::Object {
public:
    Component();
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    bool isInstanceOf(const char* name) override;

    // Resizes without moving or restacking; nothing without a window.
    virtual void setSize(int width, int height);
    virtual lang::Dimension getSize();
    virtual lang::Dimension size();
    virtual lang::Rectangle getBounds();
    virtual lang::Rectangle bounds();
    virtual Component* getParent();

    // Input hooks: true when the event was consumed. The event is released
    // after the hook returns; keep a reference to hold on to it.
    virtual bool mouseDown(Event* e, int x, int y);
    virtual bool mouseUp(Event* e, int x, int y);
    virtual bool mouseMove(Event* e, int x, int y);
    virtual bool mouseDrag(Event* e, int x, int y);
    virtual bool keyDown(Event* e, int key);
    virtual bool keyUp(Event* e, int key);
    // A game pad's button (plat::PAD_*; e->y is 1 for a held direction's
    // repeat), walking up the parents as keys do; and a pad plugged in
    // (added) or pulled out, with the pads open now.
    virtual bool padDown(Event* e, int button);
    virtual bool padChanged(bool added, int count);
    // Notifications such as ANIMATION_END. The default consumes them.
    virtual bool action(Event* e);

    // Safe from any thread: a failed setFocus is redone on the owner's thread.
    virtual void requestFocus();
    virtual bool inside(int x, int y);
    virtual void paint(Graphics* g);
    // Fills the bounds with the background colour, then paint(g).
    virtual void update(Graphics* g);
    // Invalidates the whole client area (with erasing); any thread.
    virtual void repaint();
    virtual void eraseBackground(Graphics* g);
    virtual void windowPosChanged();
    virtual void show(bool visible);
    // Never null (DEFAULT_CURSOR brings the arrow back); any thread.
    virtual void setCursor(Cursor* c);
    // A new GraphicsW on the window; the caller owns it.
    virtual Graphics* getGraphics();
    virtual void setBackground(lang::Color* c);
    virtual void setForeground(lang::Color* c);
    // The members themselves, not copies.
    virtual lang::Color* getBackground();
    virtual lang::Color* getForeground();
    // A hidden child window (or, for Frame, the top-level window). True
    // when a window is attached.
    virtual bool create(Component* parent, lang::Rectangle* r);
    virtual plat::LResult handleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam);

    plat::Hwnd getHwnd() const { return hwnd; }
    Cursor* getCursor() const { return cursor.load(); }
    bool isButtonDown() const { return buttonDown; }

    // The window that last asked for the focus (null at first).
    static plat::Hwnd getFocusWindow() { return focusWindow.load(); }
    static void setFocusWindow(plat::Hwnd w) { focusWindow.store(w); }

    // The procedure of the "MBWND" class.
    static plat::LResult windowProc(plat::Hwnd hwnd, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);
    static const char* const CLASS_NAME;

protected:
    plat::Hwnd hwnd;
    Component* parent;        // not counted
    // Holds a reference; null: the class arrow. Set from any thread, read by
    // the window's own.
    std::atomic<Cursor*> cursor;
    lang::Dimension clientSize;
    lang::Rectangle boundsRect;
    lang::Color background;
    lang::Color foreground;
    bool buttonDown;

    static std::atomic<plat::Hwnd> focusWindow;

private:
    void onKeyDown(plat::WParam wParam, plat::LParam lParam);
    void onKeyUp(plat::WParam wParam);
    void onPadDown(plat::WParam wParam, plat::LParam lParam);
    void onFullScreenKey();   // F11, Alt+Enter: the top frame's fullScreenKey
    void onMouse(uint32_t message, plat::LParam lParam);
    void onCaptureChanged();
    void onActivate(plat::WParam wParam, plat::LParam lParam);
};
