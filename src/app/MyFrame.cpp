/*
 * Takes the main window from creation to the exit code: it sets the icons, slides a logo into
 * place and then starts the asset loader. create() pumps messages itself during the slide;
 * update() moves the logo one step per paint and sets a timer, whose message in handleMessage()
 * asks for the next paint. loadingFinished() drops the slide's pictures on the loader thread, so
 * it and update() take the same lock. On the way out onDestroy() keeps hold of the loader thread
 * for finish() to join.
 */
#include "app/MyFrame.h"

#include "app/GameCanvas.h"
#include "app/Thread.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/Cursor.h"
#include "platform/Process.h"
#include "platform/Window.h"

#include <cstdio>
#include <vector>

using lang::Ref;
using lang::Rectangle;
using lang::SyncLock;

namespace {

// Area-averaged scaling with alpha-weighted colour, so the small icon keeps
// clean edges instead of dropping every other pixel.
std::vector<uint32_t> scalePixels(const uint32_t* src, int sw, int sh, int dw, int dh) {
    std::vector<uint32_t> out(size_t(dw) * size_t(dh), 0);
    for (int dy = 0; dy < dh; dy++) {
        int y0 = dy * sh / dh, y1 = (dy + 1) * sh / dh;
        if (y1 <= y0) y1 = y0 + 1;
        for (int dx = 0; dx < dw; dx++) {
            // Block bounds round down, so neighbouring blocks meet without gaps: from 48 to 32
            // wide, dx 0 covers column 0 and dx 1 covers columns 1 and 2.
            int x0 = dx * sw / dw, x1 = (dx + 1) * sw / dw;
            // When enlarging, both bounds can coincide (16 to 32, dx 0: 0 and 0); one column is
            // still taken, or the pixel would stay empty.
            if (x1 <= x0) x1 = x0 + 1;
            uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) {
                    uint32_t p = src[size_t(y) * size_t(sw) + size_t(x)];
                    uint32_t pa = p >> 24;
                    a += pa;
                    r += pa * ((p >> 16) & 255);
                    g += pa * ((p >> 8) & 255);
                    b += pa * (p & 255);
                    n++;
                }
            uint32_t pixel = 0;
            // Alpha is averaged over n pixels but colour over the alpha sum, both rounded to
            // nearest. One opaque pixel of red 200 among three clear ones gives alpha (255 + 2) /
            // 4 = 64 and red (51000 + 127) / 255 = 200. A wholly clear block stays 0, which also
            // avoids dividing by zero.
            if (a > 0) {
                pixel = uint32_t((a + n / 2) / n) << 24 | uint32_t((r + a / 2) / a) << 16 |
                        uint32_t((g + a / 2) / a) << 8 | uint32_t((b + a / 2) / a);
            }
            out[size_t(dy) * size_t(dw) + size_t(dx)] = pixel;
        }
    }
    return out;
}

}  // namespace

MyFrame::MyFrame(CanvasFactory make)
    : makeCanvas(make),
      logoY(LOGO_START),
      bigIcon(nullptr),
      smallIcon(nullptr),
      closedDuringSlide(false) {}

MyFrame::~MyFrame() {
    logo.reset();
    partner.reset();
    screenImage.reset();
    endingLoader.reset();
    // Windows that show them keep their own copy of the picture.
    if (bigIcon) plat::destroyIcon(bigIcon);
    if (smallIcon) plat::destroyIcon(smallIcon);
}

bool MyFrame::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "MyFrame") || LoaderFrame::isInstanceOf(name);
}

void MyFrame::setIcons() {
    Ref<Image> icon = lang::newRef<Image>(lang::String("+icon"));
    int w = icon->getWidth(), h = icon->getHeight();
    if (w > 0 && h > 0 && icon->getPixels()) {
        std::vector<uint32_t> big = scalePixels(icon->getPixels(), w, h, 32, 32);
        std::vector<uint32_t> small = scalePixels(icon->getPixels(), w, h, 16, 16);
        bigIcon = plat::createIcon(32, 32, big.data());
        smallIcon = plat::createIcon(16, 16, small.data());
        if (bigIcon) plat::sendMessage(hwnd, plat::WM_SETICON, plat::ICON_BIG, plat::LParam(bigIcon));
        if (smallIcon) plat::sendMessage(hwnd, plat::WM_SETICON, plat::ICON_SMALL, plat::LParam(smallIcon));
    }
}

bool MyFrame::create(Component* parent, Rectangle* r) {
    Frame::create(parent, r);
    logoY = LOGO_START;
    // The loading screen's words in the player's language where it has them.
    lang::String dir(plat::dataDirectory().c_str());
    // The directory field is filled in only by launch() below, hence the local folder name.
    lang::String logoCopy = languageCopy(lang::String("logo.png"), dir);
    lang::String partnerCopy = languageCopy(lang::String("partner.png"), dir);
    logo = lang::newRef<Image>(logoCopy.length() ? lang::assetPath(logoCopy, dir) : lang::String("+logo"));
    partner = lang::newRef<Image>(partnerCopy.length() ? lang::assetPath(partnerCopy, dir) : lang::String("+partner"));
    screenImage = lang::newRef<Image>(WIDTH, HEIGHT);
    if (!hwnd) {
        // Nobody could ever close a program without a window: end at once.
        std::fputs("Quadrill: no window could be opened.\n", stderr);
        plat::postQuitMessage(0);
        return true;
    }
    plat::setWindowText(hwnd, "Marbelton Quadrill!");
    setIcons();

    Ref<GameCanvas> canvas = Ref<GameCanvas>::adopt(makeCanvas ? makeCanvas() : nullptr);
    Rectangle area(0, 0, WIDTH, HEIGHT);
    if (canvas) canvas->create(this, &area);
    // launch() takes a reference of its own, so the canvas outlives the local one.
    launch(canvas.get(), lang::String("+datfile"), lang::String("Quadrill"));
    show(true);

    // The slide: paints and the one-shot timer move the logo. A window
    // closed meanwhile sends no more of either, so its loss ends the wait.
    bool quit = false;
    while (hwnd && logoY < LOGO_REST && logo) {
        plat::Msg msg;
        if (plat::peekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            if (msg.message == plat::WM_QUIT) {
                // Leave it for the entry point's loop.
                plat::postQuitMessage(int(msg.wParam));
                quit = true;
                break;
            }
            plat::translateMessage(&msg);
            plat::dispatchMessage(&msg);
        } else {
            plat::waitMessage();
        }
    }
    if (!hwnd || quit) {
        // onDestroy has stopped everything and posted the quit message.
        closedDuringSlide = true;
        return true;
    }

    // Started only now because the loader's end clears logo and screenImage, which the slide still
    // needs.
    startLoading();
    if (canvas) canvas->requestFocus();
    return true;
}

void MyFrame::update(Graphics* g) {
    SyncLock s(this);
    if (!logo || !g) return;
    if (logoY < LOGO_REST) {
        logoY += LOGO_STEP;
        plat::setTimer(hwnd, TIMER_ID, TIMER_MS);
    }
    // The picture is composed off screen and copied in one go, so no half-drawn step shows.
    Ref<Graphics> d = Ref<Graphics>::adopt(screenImage->getGraphics());
    lang::Color grey(51, 51, 51);
    d->setColor(&grey);
    d->fillRect(0, 0, WIDTH, HEIGHT);
    d->drawImage(logo.get(), (WIDTH - logo->getWidth()) / 2, logoY);
    if (partner) d->drawImage(partner.get(), 0, HEIGHT - partner->getHeight());
    d->dispose();
    d.reset();
    g->drawImage(screenImage.get(), 0, 0);
}

void MyFrame::eraseBackground(Graphics*) {}

// Timers repeat until killed; killing this one makes it one-shot, and update() sets it again while
// the logo is still short of LOGO_REST.
plat::LResult MyFrame::handleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    if (message == plat::WM_TIMER) {
        plat::killTimer(hwnd, TIMER_ID);
        plat::invalidateRect(hwnd, nullptr, false);
        return 0;
    }
    return Component::handleMessage(message, wParam, lParam);
}

void MyFrame::loadingFinished() {
    LoaderFrame::loadingFinished();
    // Waits for a paint in progress; later paints find logo null and return.
    SyncLock s(this);
    logo.reset();
    screenImage.reset();
    partner.reset();
}

void MyFrame::onDestroy() {
    stopLoading();
    // The base class lets go of loaderThread, so the reference for finish() has to be taken first.
    if (loaderThread && !endingLoader) endingLoader = loaderThread;
    LoaderFrame::onDestroy();
}

// A window closed during the slide never started a loader, so there is nothing to join.
void MyFrame::finish() {
    if (!endingLoader) return;
    // The loader checks the stop flag before every item, so this is short.
    endingLoader->join(5000);
    endingLoader.reset();
}

int MyFrame::runMessageLoop() {
    plat::Msg msg;
    int r;
    while ((r = plat::getMessage(&msg, nullptr, 0, 0)) > 0) {
        plat::translateMessage(&msg);
        plat::dispatchMessage(&msg);
    }
    // 0 means the quit message, whose wParam carries the exit code onDestroy() posted, such as 1
    // after a failed start; a negative result is an error and gives 0.
    return r == 0 ? int(msg.wParam) : 0;
}
