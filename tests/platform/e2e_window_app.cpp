// A real window for the end-to-end run (e2e_window.sh): a 640x480 frame
// with a child, painted in known colours, that reports its input on stdout.
//
//   e2e_window_app            windowed, centred in the work area
//   e2e_window_app --fullscreen   also asks for a 640x480 display switch
//   e2e_window_app --fullscreen-hidden   asks while the window is still hidden
//
// Output lines: READY, FULLSCREEN granted|refused, CLIENT w h at x y,
// DOWN/UP <window> x y, KEY vk char, ACTIVATE state ours|foreign, BOX answer,
// CLOSE, BYE. The key M opens a Yes/No message box (No the default) from
// another thread; the keys 1 to 4 open one from the main thread (Yes/No,
// Yes/No with No the default, OK/Cancel, OK), each answering BOX <key> answer.
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Gdi.h"
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "window_test_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

using namespace plat;

namespace {

Hwnd frame = nullptr, canvas = nullptr;

const char* nameOf(Hwnd h) { return h == canvas ? "canvas" : h == frame ? "frame" : "other"; }

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::printf("\n");
    std::fflush(stdout);
}

LResult proc(Hwnd h, uint32_t msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_PAINT: {
        PaintStruct ps;
        Hdc dc = beginPaint(h, &ps);
        Rect rc;
        getClientRect(h, &rc);
        if (h == canvas) {
            // Left half red, right half blue, a white square at (20, 20).
            fillRect(dc, Rect{0, 0, rc.width() / 2, rc.height()}, 0xFF0000);
            fillRect(dc, Rect{rc.width() / 2, 0, rc.width(), rc.height()}, 0x0000FF);
            fillRect(dc, Rect{20, 20, 40, 40}, 0xFFFFFF);
        } else {
            fillRect(dc, rc, 0x333333);
        }
        endPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        setCapture(h);
        say("DOWN %s %u %u", nameOf(h), loWord(uintptr_t(lp)), hiWord(uintptr_t(lp)));
        return 0;
    case WM_LBUTTONUP:
        if (getCapture() == h) releaseCapture();
        say("UP %s %u %u", nameOf(h), loWord(uintptr_t(lp)), hiWord(uintptr_t(lp)));
        return 0;
    case WM_KEYDOWN: {
        uint8_t state[256];
        getKeyboardState(state);
        uint16_t ch = 0;
        int n = toAscii(uint32_t(wp), uint32_t(lp), state, &ch, 0);
        say("KEY %u %d", unsigned(wp), n == 1 ? int(ch) : -1);
        if (wp >= '1' && wp <= '4') {
            static const uint32_t types[] = {MB_YESNO, MB_YESNO | MB_DEFBUTTON2, MB_OKCANCEL, MB_OK};
            int r = messageBox(frame, "Which one?", "Quadrill", types[wp - '1']);
            say("BOX %c %d", char(wp), r);
        }
        if (wp == 'M') {
            // Asked from another thread, as the loader would.
            std::thread([] {
                int r = messageBox(frame, "Start again?", "Quadrill", MB_YESNO | MB_DEFBUTTON2);
                say("BOX %d", r);
            }).detach();
        }
        return 0;
    }
    case WM_ACTIVATE: {
        uint32_t other = 0;
        if (lp) getWindowThreadProcessId(reinterpret_cast<Hwnd>(lp), &other);
        say("ACTIVATE %u %s", loWord(wp), other == uint32_t(getpid()) ? "ours" : "foreign");
        return defWindowProc(h, msg, wp, lp);
    }
    case WM_CLOSE:
        say("CLOSE");
        destroyWindow(frame);
        return 0;
    case WM_DESTROY:
        if (h == frame) postQuitMessage(0);
        return 0;
    default:
        return defWindowProc(h, msg, wp, lp);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool early = argc > 1 && std::strcmp(argv[1], "--fullscreen-hidden") == 0;
    bool fullscreen = early || (argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0);
    WndClass wc;
    wc.proc = proc;
    wc.name = "MBWND";
    wc.cursor = loadCursor(IDC_ARROW);
    if (!registerClass(wc)) return 2;
    Rect work;
    getWorkArea(&work);
    int left = work.left + work.width() / 2 - 320, top = work.top + work.height() / 2 - 240;
    uint32_t style = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    frame = createWindow(0, "MBWND", "Quadrill e2e", style, left, top, 640, 480, nullptr, nullptr);
    if (!frame) return 3;
    canvas = createWindow(0, "MBWND", "", WS_CHILD | WS_VISIBLE, 100, 50, 400, 300, frame, nullptr, -1);
    if (!canvas) return 4;
    auto switchDisplay = [] {
        DevMode m;
        m.fields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        m.pelsWidth = 640;
        m.pelsHeight = 480;
        m.bitsPerPel = 32;
        bool granted = changeDisplaySettings(&m, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
        if (granted) setWindowPos(frame, HWND_TOPMOST, 0, 0, 640, 480, 0);
        say("FULLSCREEN %s", granted ? "granted" : "refused");
    };
    if (early) switchDisplay();
    showWindow(frame, SW_SHOW);
    if (fullscreen && !early) switchDisplay();
    setFocus(canvas);
    // Let the first paints reach the screen before saying we are ready.
    wtest::pumpFor(300);
    Msg msg;
    Rect wr, cr;
    getWindowRect(frame, &wr);
    getClientRect(frame, &cr);
    say("CLIENT %d %d at %d %d", cr.width(), cr.height(), wr.left, wr.top);
    say("READY");
    setTimer(nullptr, 0, 30000);   // give up after a while
    int r;
    while ((r = getMessage(&msg, nullptr, 0, 0)) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            say("TIMEOUT");
            if (isWindow(frame)) destroyWindow(frame);
            continue;
        }
        translateMessage(&msg);
        dispatchMessage(&msg);
    }
    if (fullscreen) changeDisplaySettings(nullptr, 0);
    say("BYE");
    return r == 0 ? 0 : 5;
}

// Leaks that are not ours: SDL's desktop-bus connection (input methods,
// screen saver) keeps its buffers for the life of the process. Read by
// LeakSanitizer in sanitizer builds only.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
