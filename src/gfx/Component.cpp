/*
 * Connects window messages to Component objects. windowProc finds the component through the
 * window's user data and passes the message to handleMessage, which updates the cached geometry,
 * paints, or builds an Event and calls a hook. Key presses, pad buttons and pad changes climb the
 * parent chain until a hook returns true; mouse events and key releases stay with the component
 * that got them. The window holds one counted reference from WM_NCCREATE to WM_NCDESTROY, and
 * hooks may destroy the window, so handlers must not assume that hwnd outlives a hook call.
 */
#include "gfx/Component.h"

#include "gfx/CDC.h"
#include "gfx/Cursor.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "gfx/Graphics.h"
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Sync.h"
#include "platform/Window.h"

using lang::classNameIs;

const char* const Component::CLASS_NAME = "MBWND";
std::atomic<plat::Hwnd> Component::focusWindow{nullptr};

namespace {

// The program's one window class lives from static initialisation to exit.
struct ClassRegistration {
    ClassRegistration() {
        plat::WndClass wc;
        wc.proc = &Component::windowProc;
        wc.cursor = plat::loadCursor(plat::IDC_ARROW);
        wc.name = Component::CLASS_NAME;
        plat::registerClass(wc);
    }
    ~ClassRegistration() { plat::unregisterClass(Component::CLASS_NAME); }
} classRegistration;

// Null before WM_NCCREATE has stored the pointer and again after WM_NCDESTROY or the destructor
// has cleared it; windowProc then falls through to the default handling.
Component* attached(plat::Hwnd h) {
    return reinterpret_cast<Component*>(plat::getWindowLongPtr(h, plat::GWLP_USERDATA));
}

}  // namespace

plat::LResult Component::windowProc(plat::Hwnd h, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam) {
    if (Component* c = attached(h)) {
        // A hook may destroy the window, and WM_NCDESTROY drops the window's
        // reference; keep the component alive until its handler returns.
        c->addRef();
        plat::LResult r = c->handleMessage(message, wParam, lParam);
        c->release();
        return r;
    }
    if (message == plat::WM_NCCREATE && lParam) {
        auto* cs = reinterpret_cast<plat::CreateStruct*>(lParam);
        // createParams is the pointer that create passed as void*. It must have been a Component*
        // at that point, since the cast back from void* adjusts nothing.
        if (auto* c = static_cast<Component*>(cs->createParams)) {
            // Set here rather than from createWindow's result, because messages such as WM_CREATE
            // are handled before createWindow returns.
            c->hwnd = h;
            // The window's own reference, given back in WM_NCDESTROY.
            c->addRef();
            plat::setWindowLongPtr(h, plat::GWLP_USERDATA, reinterpret_cast<intptr_t>(c));
        }
    }
    return plat::defWindowProc(h, message, wParam, lParam);
}

Component::Component()
    : hwnd(nullptr), parent(nullptr), cursor(nullptr), clientSize(0, 0), boundsRect(0, 0, 0, 0),
      background(lang::black), foreground(lang::white), buttonDown(false) {}

Component::~Component() {
    if (Cursor* c = cursor.exchange(nullptr)) c->release();
    if (hwnd) {
        // Detach first, so the destruction's messages find no component.
        plat::Hwnd h = hwnd;
        plat::setWindowLongPtr(h, plat::GWLP_USERDATA, 0);
        hwnd = nullptr;
        plat::destroyWindow(h);
    }
}

bool Component::isInstanceOf(const char* name) {
    return classNameIs(name, "Component") || Object::isInstanceOf(name);
}

void Component::setSize(int width, int height) {
    if (!hwnd) return;
    plat::setWindowPos(hwnd, nullptr, 0, 0, width, height, plat::SWP_NOMOVE | plat::SWP_NOZORDER);
}

lang::Dimension Component::getSize() { return clientSize; }
// Goes through the virtual getSize, so a subclass that overrides getSize changes both; bounds does
// the same with getBounds.
lang::Dimension Component::size() { return getSize(); }
lang::Rectangle Component::getBounds() { return boundsRect; }
lang::Rectangle Component::bounds() { return getBounds(); }
Component* Component::getParent() { return parent; }

// The default hooks decline. For keyDown, padDown and padChanged that sends the event on to the
// parent; onMouse and onKeyUp ignore the result.
bool Component::mouseDown(Event*, int, int) { return false; }
bool Component::mouseUp(Event*, int, int) { return false; }
bool Component::mouseMove(Event*, int, int) { return false; }
bool Component::mouseDrag(Event*, int, int) { return false; }
bool Component::keyDown(Event*, int) { return false; }
bool Component::keyUp(Event*, int) { return false; }
bool Component::padDown(Event*, int) { return false; }
bool Component::padChanged(bool, int) { return false; }
bool Component::action(Event*) { return true; }

void Component::requestFocus() {
    // One read into a local, so the test, the stored value and the posted message all use the same
    // handle even if the member changes meanwhile.
    plat::Hwnd h = hwnd;
    if (!h) return;
    focusWindow.store(h);
    // setFocus fails off the owning thread (and reports null when nobody
    // had the focus); the posted message then sets it on the right thread.
    if (!plat::setFocus(h)) plat::postMessage(h, UM_SETFOCUS, 0, 0);
}

bool Component::inside(int x, int y) {
    // The right and bottom edges are outside: with x 10 and width 5, columns 10 to 14 count and 15
    // does not. The point is in the coordinates of boundsRect, not relative to this component's
    // own corner.
    return boundsRect.x <= x && x < boundsRect.x + boundsRect.width && boundsRect.y <= y &&
           y < boundsRect.y + boundsRect.height;
}

void Component::paint(Graphics*) {}

void Component::update(Graphics* g) {
    lang::Rectangle b = getBounds();
    // Passes the address of the member, so a colour set by setBackground shows at the next update.
    g->setColor(&background);
    g->fillRect(0, 0, b.width, b.height);
    paint(g);
}

void Component::repaint() {
    if (hwnd) plat::invalidateRect(hwnd, nullptr, true);
}

void Component::eraseBackground(Graphics*) {}
void Component::windowPosChanged() {}

void Component::show(bool visible) {
    if (hwnd) plat::showWindow(hwnd, visible ? plat::SW_SHOW : plat::SW_HIDE);
}

void Component::setCursor(Cursor* c) {
    if (!c) c = DEFAULT_CURSOR;
    // The new reference is taken before the pointer is published. The exchange gives each caller a
    // different old cursor, so two threads setting one at once never release the same reference
    // twice.
    c->addRef();
    if (Cursor* old = cursor.exchange(c)) old->release();
    // Show it now rather than at the next mouse move.
    if (plat::Hwnd h = hwnd)
        plat::postMessage(h, plat::WM_SETCURSOR, reinterpret_cast<plat::WParam>(h),
                          plat::makeLParam(plat::HTCLIENT, plat::WM_MOUSEMOVE));
}

Graphics* Component::getGraphics() { return new GraphicsW(hwnd); }

void Component::setBackground(lang::Color* c) { if (c) background = *c; }
void Component::setForeground(lang::Color* c) { if (c) foreground = *c; }
lang::Color* Component::getBackground() { return &background; }
lang::Color* Component::getForeground() { return &foreground; }

bool Component::create(Component* p, lang::Rectangle* r) {
    lang::Rectangle rc = r ? *r : lang::Rectangle();
    plat::createWindow(0, CLASS_NAME, "", plat::WS_CHILD, rc.x, rc.y, rc.width, rc.height,
                       p ? p->hwnd : nullptr, static_cast<void*>(this), -1);
    // Assigned only after createWindow, so handlers that run during creation still see the
    // previous parent, null for a new component.
    parent = p;
    // Tests the member that windowProc filled in; it is null when creation failed or the window
    // was already destroyed again.
    return hwnd != nullptr;
}

plat::LResult Component::handleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    // A copy, because a hook may destroy the window and null the member while the default call at
    // the end still needs the handle.
    plat::Hwnd h = hwnd;
    switch (message) {
    case plat::WM_CREATE:
        if (auto* cs = reinterpret_cast<plat::CreateStruct*>(lParam)) {
            boundsRect = lang::Rectangle(cs->x, cs->y, cs->cx, cs->cy);
            clientSize = lang::Dimension(cs->cx, cs->cy);
        }
        break;
    case plat::WM_MOVE:
        // Signed halves: a window left of or above its origin has negative coordinates, which an
        // unsigned read would turn into values near 65535.
        boundsRect.x = plat::loWordSigned(uintptr_t(lParam));
        boundsRect.y = plat::hiWordSigned(uintptr_t(lParam));
        return 0;
    case plat::WM_SIZE:
        clientSize.width = boundsRect.width = int(plat::loWord(uintptr_t(lParam)));
        clientSize.height = boundsRect.height = int(plat::hiWord(uintptr_t(lParam)));
        return 0;
    case plat::WM_DESTROY:
        // The cast to Frame is valid only behind this test; the same holds for the other Frame
        // cases here and for onActivate, which casts without testing.
        if (isInstanceOf("Frame")) static_cast<Frame*>(this)->onDestroy();
        return 0;
    case plat::WM_CLOSE:
        if (isInstanceOf("Frame")) static_cast<Frame*>(this)->onClose();
        return 0;
    case plat::WM_ACTIVATE:
        if (isInstanceOf("Frame")) onActivate(wParam, lParam);
        break;
    case plat::WM_PAINT: {
        CPaintDC* dc = new CPaintDC(h);
        Graphics* g = new GraphicsW(dc);
        update(g);
        g->release();
        dc->release();
        return 0;
    }
    case plat::WM_ERASEBKGND: {
        CTempDC* dc = new CTempDC(reinterpret_cast<plat::Hdc>(wParam));
        Graphics* g = new GraphicsW(dc);
        eraseBackground(g);
        g->release();
        dc->release();
        // Reports the background as erased, so the default handling does not fill it; update
        // paints the background colour in WM_PAINT instead.
        return 1;
    }
    case plat::WM_SETCURSOR: {
        Cursor* c = cursor.load();
        // Only the client area gets the component's cursor. Borders and the caption, or a
        // component with no cursor set, take the default handling.
        if (c && plat::loWord(uintptr_t(lParam)) == plat::HTCLIENT) {
            plat::setCursor(c->getHandle());
            return 1;
        }
        break;
    }
    case plat::WM_WINDOWPOSCHANGED:
        windowPosChanged();
        return 0;
    case plat::WM_NCDESTROY:
        // Cleared before the release, so a later message for this window cannot reach a component
        // that may be gone.
        plat::setWindowLongPtr(h, plat::GWLP_USERDATA, 0);
        hwnd = nullptr;
        release();   // the window's reference; windowProc still holds one
        return 0;
    case plat::WM_KEYDOWN:
        // F11 and Alt+Enter belong to the frame, whatever has the focus: as
        // a key press F11 would read as "z" (122) to the game.
        if (wParam == plat::VK_F11) {
            // A held key repeats its message; only the first press counts, or the mode would flip
            // back and forth.
            if (!(uint32_t(lParam) & plat::KF_REPEAT)) onFullScreenKey();
            return 0;
        }
        onKeyDown(wParam, lParam);
        break;
    case plat::WM_SYSKEYDOWN:
        if (wParam == plat::VK_RETURN && (uint32_t(lParam) & plat::KF_ALTDOWN)) {
            if (!(uint32_t(lParam) & plat::KF_REPEAT)) onFullScreenKey();
            return 0;
        }
        break;
    case plat::WM_KEYUP:
        onKeyUp(wParam);
        break;
    case plat::WM_PADDOWN:
        onPadDown(wParam, lParam);
        return 0;
    case plat::WM_PADDEVICE:
        for (Component* c = this; c; c = c->getParent())
            if (c->padChanged(wParam != 0, int(lParam))) break;
        return 0;
    case plat::WM_SYSCOMMAND:
        // The maximise box and a caption double click go full-screen.
        if ((wParam & 0xFFF0) == plat::SC_MAXIMIZE && isInstanceOf("Frame")) {
            static_cast<Frame*>(this)->setFullScreen(true);
            return 0;
        }
        break;
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP:
        onMouse(message, lParam);
        return 0;
    case plat::WM_CAPTURECHANGED:
        onCaptureChanged();
        return 0;
    case UM_SETFOCUS:
        if (h) plat::setFocus(h);
        return 0;
    case UM_DESTROY:
        if (h) plat::destroyWindow(h);
        return 0;
    default:
        break;
    }
    return plat::defWindowProc(h, message, wParam, lParam);
}

void Component::onKeyDown(plat::WParam wParam, plat::LParam lParam) {
    uint8_t state[256] = {};
    plat::getKeyboardState(state);
    uint16_t chars[2] = {0, 0};
    int n = plat::toAscii(uint32_t(wParam), uint32_t(lParam), state, chars, 0);
    // The key is the translated character when there is one, otherwise the virtual key code. The A
    // key gives 97 without Shift and 65 with it, while the left arrow has no character and stays
    // 37.
    int key = n == 0 ? int(wParam) : int(chars[0] & 0xFFFF);
    Event* e = new Event(this, this, Event::KEY_PRESS);
    e->key = key;
    e->when = plat::tickCount();
    // Declined presses go up to the parents until one takes it.
    for (Component* c = this; c; c = c->getParent())
        if (c->keyDown(e, key)) break;
    e->release();
}

void Component::onFullScreenKey() {
    // Only the topmost component is asked, so a child with the focus passes the key to its frame;
    // without a Frame at the top nothing happens.
    Component* top = this;
    while (top->getParent()) top = top->getParent();
    if (top->isInstanceOf("Frame")) static_cast<Frame*>(top)->fullScreenKey();
}

void Component::onPadDown(plat::WParam wParam, plat::LParam lParam) {
    Event* e = new Event(this, this, Event::KEY_PRESS);
    e->key = int(wParam);
    e->y = lParam ? 1 : 0;
    e->when = plat::tickCount();
    for (Component* c = this; c; c = c->getParent())
        if (c->padDown(e, int(wParam))) break;
    e->release();
}

void Component::onKeyUp(plat::WParam wParam) {
    Event* e = new Event(this, this, Event::KEY_RELEASE);
    // The untranslated key code, unlike in onKeyDown: pressing A without Shift reports 97, but
    // letting it go reports 65. Code that pairs presses with releases must allow for this.
    e->key = int(wParam);
    e->when = plat::tickCount();
    keyUp(e, e->key);
    e->release();
}

void Component::onMouse(uint32_t message, plat::LParam lParam) {
    // Signed halves: under capture the pointer may be left of or above the
    // client area, and those positions must come out negative.
    int x = plat::loWordSigned(uintptr_t(lParam));
    int y = plat::hiWordSigned(uintptr_t(lParam));
    int id;
    if (message == plat::WM_MOUSEMOVE)
        id = plat::getKeyState(int(plat::VK_LBUTTON)) < 0 ? Event::MOUSE_DRAG : Event::MOUSE_MOVE;
    else if (message == plat::WM_LBUTTONDOWN)
        id = Event::MOUSE_DOWN;
    else
        id = Event::MOUSE_UP;
    Event* e = new Event(this, this, id);
    e->x = x;
    e->y = y;
    e->when = plat::tickCount();
    switch (id) {
    case Event::MOUSE_DRAG:
        mouseDrag(e, x, y);
        break;
    case Event::MOUSE_MOVE:
        mouseMove(e, x, y);
        break;
    case Event::MOUSE_DOWN:
        // Captured before the hook runs, so the release reaches this window even when the pointer
        // has left it by then.
        plat::setCapture(hwnd);
        buttonDown = true;
        mouseDown(e, x, y);
        break;
    default:
        // Cleared first, so the capture change that follows adds no second release.
        buttonDown = false;
        mouseUp(e, x, y);
        // mouseUp may have destroyed the window or moved the capture elsewhere, so both are
        // checked again before letting go.
        if (hwnd && plat::getCapture() == hwnd) plat::releaseCapture();
        break;
    }
    e->release();
}

void Component::onCaptureChanged() {
    // Also reached through our own releaseCapture, where onMouse has already cleared the flag.
    // With the flag still set the capture was lost in mid-press, and a mouseUp is made up so that
    // each press gets its release.
    if (!buttonDown) return;
    plat::Point pt;
    plat::getCursorPos(&pt);
    // The cursor position comes in screen coordinates, while the hooks expect client ones.
    plat::screenToClient(hwnd, &pt);
    Event* e = new Event(this, this, Event::MOUSE_UP);
    e->x = pt.x;
    e->y = pt.y;
    e->when = plat::tickCount();
    buttonDown = false;
    mouseUp(e, pt.x, pt.y);
    e->release();
}

void Component::onActivate(plat::WParam wParam, plat::LParam lParam) {
    uint32_t otherProcess = 0, ownProcess = 0;
    // With no other window given, otherProcess stays 0, which cannot equal our own process id, so
    // the deactivation goes through.
    if (lParam) plat::getWindowThreadProcessId(reinterpret_cast<plat::Hwnd>(lParam), &otherProcess);
    plat::getWindowThreadProcessId(hwnd, &ownProcess);
    // The low word is the state and the high word the minimised flag, which must not count as
    // active. Activation by click (2) and by other means (1) both become true below.
    uint32_t state = plat::loWord(wParam);
    // Focus moving to another window of ours (a message box) is no deactivation.
    if (state == plat::WA_INACTIVE && otherProcess == ownProcess) return;
    static_cast<Frame*>(this)->activate(state != 0);
}
