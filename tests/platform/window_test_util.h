// Shared helpers of the window layer's tests: a window class that records
// every message, and a pump with a time limit.
#pragma once
#include "platform/Cursor.h"
#include "platform/Input.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <functional>
#include <vector>

namespace wtest {

struct Logged {
    plat::Hwnd hwnd;
    uint32_t msg;
    plat::WParam wp;
    plat::LParam lp;
};

inline std::vector<Logged>& log() {
    static std::vector<Logged> l;
    return l;
}

// A test's own handling: return true and set *result to answer a message
// instead of the default procedure.
using Hook = std::function<bool(plat::Hwnd, uint32_t, plat::WParam, plat::LParam, plat::LResult*)>;
inline Hook& hook() {
    static Hook h;
    return h;
}

inline plat::LResult testProc(plat::Hwnd h, uint32_t m, plat::WParam w, plat::LParam l) {
    log().push_back(Logged{h, m, w, l});
    plat::LResult r = 0;
    if (hook() && hook()(h, m, w, l, &r)) return r;
    return plat::defWindowProc(h, m, w, l);
}

inline const char* testClass() {
    static bool registered = [] {
        plat::WndClass wc;
        wc.proc = testProc;
        wc.name = "TESTWND";
        wc.cursor = plat::loadCursor(plat::IDC_ARROW);
        return plat::registerClass(wc);
    }();
    (void)registered;
    return "TESTWND";
}

// The messages hwnd received, in order.
inline std::vector<uint32_t> messagesOf(plat::Hwnd h) {
    std::vector<uint32_t> out;
    for (const Logged& l : log())
        if (l.hwnd == h) out.push_back(l.msg);
    return out;
}

inline int countOf(plat::Hwnd h, uint32_t msg) {
    int n = 0;
    for (const Logged& l : log())
        if (l.hwnd == h && l.msg == msg) ++n;
    return n;
}

// Reads and dispatches messages until done() or ms milliseconds passed.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    uint32_t start = plat::tickCount();
    plat::Msg m;
    while (!done()) {
        if (plat::peekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
            plat::translateMessage(&m);
            plat::dispatchMessage(&m);
            continue;
        }
        if (plat::tickCount() - start > uint32_t(ms)) return false;
        plat::sleep(1);
    }
    return true;
}

// Reads everything that is there now (and what that brings) for up to ms.
inline void pumpFor(int ms) {
    uint32_t start = plat::tickCount();
    pumpUntil([&] { return plat::tickCount() - start >= uint32_t(ms); }, ms + 1000);
}

inline plat::Hwnd makeTop(int w = 320, int h = 240, uint32_t style = plat::WS_POPUP | plat::WS_CAPTION |
                                                                      plat::WS_SYSMENU | plat::WS_CLIPCHILDREN,
                          void* param = nullptr) {
    return plat::createWindow(0, testClass(), "test", style, 10, 20, w, h, nullptr, param);
}

inline plat::Hwnd makeChild(plat::Hwnd parent, int x, int y, int w, int h, uint32_t style = plat::WS_CHILD) {
    return plat::createWindow(0, testClass(), "", style, x, y, w, h, parent, nullptr, -1);
}

}  // namespace wtest
