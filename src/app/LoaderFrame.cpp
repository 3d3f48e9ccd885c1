#include "app/LoaderFrame.h"
#include "app/ArchiveFormat.h"
#include "app/GameCanvas.h"
#include "app/Settings.h"
#include "app/Thread.h"
#include "app/User.h"
#include "audio/AudioClip.h"
#include "gfx/Cursor.h"
#include "gfx/Event.h"
#include "gfx/Image.h"
#include "lang/Arrays.h"
#include "lang/Exception.h"
#include "lang/Streams.h"
#include "lang/Vector.h"
#include "platform/Display.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <vector>

using lang::Ref;
using lang::String;

LoaderFrame::LoaderFrame() : loadingStopped(true), restoreFullScreen(false) {}

LoaderFrame::~LoaderFrame() {
    // The order the fields were always given back in.
    loaderThread.reset();
    user.reset();
    canvas.reset();
}

bool LoaderFrame::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "LoaderFrame") || Frame::isInstanceOf(name) || Runnable::isInstanceOf(name);
}

// ---- window events

bool LoaderFrame::keyDown(Event*, int key) {
    if (fullScreen && key == Event::KEY_ESCAPE) {
        setFullScreen(false);
        return true;
    }
    return false;
}

// F11 and Alt+Enter switch for this run only, as Escape leaves: the
// stored choice stays the options panel's.
void LoaderFrame::fullScreenKey() { setFullScreen(!fullScreen); }

void LoaderFrame::windowPosChanged() {
    if (plat::isIconic(hwnd)) {
        if (canvas) canvas->iconified();
    } else if (restoreFullScreen) {
        setFullScreen(true);
        restoreFullScreen = false;
    }
}

void LoaderFrame::dispose() {
    if (fullScreen) setFullScreen(false);
    Frame::dispose();
}

void LoaderFrame::onDestroy() {
    // A size the player gave the window is kept for the next start.
    int vw = 0, vh = 0;
    if (user && hwnd && plat::getViewSize(hwnd, &vw, &vh) && launchViewWidth > 0 &&
        (vw != launchViewWidth || vh != launchViewHeight)) {
        settings::write(user.get(), settings::WINDOW_WIDTH, vw);
        settings::write(user.get(), settings::WINDOW_HEIGHT, vh);
    }
    loaderThread.reset();
    if (canvas) {
        canvas->stop();
        canvas->shutdown();
    }
    closeSound();
    plat::postQuitMessage(0);
}

void LoaderFrame::onClose() {
    if (canvas) canvas->close();
}

void LoaderFrame::activate(bool active) {
    if (fullScreen && !active) {
        setFullScreen(false);
        plat::showWindow(hwnd, plat::SW_MINIMIZE);
        restoreFullScreen = true;
    }
    Frame::activate(active);
}

// ---- start-up

void LoaderFrame::launch(GameCanvas* c, const String& listName, const String& settingsName) {
    // The data folder stands in for the program's directory: the same
    // folder in a build tree, share/quadrill once installed.
    directory = String(plat::dataDirectory().c_str());
    setBackground(&lang::black);
    setForeground(&lang::white);
    user = lang::newRef<User>();
    user->open(settingsName);
    // The window's size on the desktop: the player's last one while it
    // still fits the screen, else the largest whole multiple of the picture
    // that fits in most of it.
    if (hwnd) {
        int vw = settings::read(user.get(), settings::WINDOW_WIDTH);
        int vh = settings::read(user.get(), settings::WINDOW_HEIGHT);
        if (!plat::viewFits(hwnd, vw, vh) && !plat::defaultViewSize(hwnd, &vw, &vh)) vw = vh = 0;
        if (vw > 0 && vh > 0) plat::setViewSize(hwnd, vw, vh);
        plat::getViewSize(hwnd, &launchViewWidth, &launchViewHeight);
    }
    int depth = plat::screenPlanes() * plat::screenBitsPerPixel();
    int fs = settings::read(user.get(), settings::FULL_SCREEN, settings::fullScreenDefault(depth));
    if (fs == 1) setFullScreen(true);
    if (c) c->init(directory, user.get(), listName, -1);
    // setCanvas takes over a reference: the frame's own, beside the caller's.
    setCanvas(Ref<GameCanvas>(c).detach());
}

void LoaderFrame::setCanvas(GameCanvas* c) {
    if (canvas) {
        canvas->stop();
        canvas->shutdown();
        canvas.reset();
        loaderThread.reset();
    }
    canvas = Ref<GameCanvas>::adopt(c);
    canvasChanged();
}

void LoaderFrame::canvasChanged() {}

void LoaderFrame::startLoading() {
    if (!loadingStopped) return;
    int m = settings::read(user.get(), settings::MIX_BUFFER);
    if (!initSound(hwnd, m)) {
        plat::sleep(3000);
        initSound(hwnd, -1);
    }
    loaderThread.reset();
    loadingStopped = false;
    loaderThread = lang::newRef<Thread>(static_cast<lang::Runnable*>(this), "loader");
    loaderThread->start();
}

void LoaderFrame::stopLoading() {
    if (canvas) canvas->stop();
    loadingStopped = true;
}

void LoaderFrame::loadingFinished() {
    if (canvas) canvas->show(true);
}

// ---- loading (loader thread)

Image* LoaderFrame::makeImage(const String& name) {
    return new Image(lang::assetPath(name, directory));
}

void LoaderFrame::loadImage(const String& name, lang::Vector* list) {
    if (name.endsWith(".bin")) {
        loadArchive(name, list);
        return;
    }
    Ref<Image> img = Ref<Image>::adopt(makeImage(name));
    list->addElement(img.get());
}

int LoaderFrame::readInt(lang::InputStream* s) {
    int b0 = s->read(), b1 = s->read(), b2 = s->read(), b3 = s->read();
    return int(unsigned(b0) << 24 | unsigned(b1) << 16 | unsigned(b2) << 8 | unsigned(b3));
}

void LoaderFrame::loadArchive(const String& name, lang::Vector* list) {
    Ref<lang::FileInputStream> in;
    try {
        in = lang::newRef<lang::FileInputStream>(name, directory);
    } catch (lang::Exception* e) {
        e->release();
        return;
    }
    readArchive(
        in.get(),
        [list](const unsigned char* data, int len) {
            Ref<Image> img;
            if (data) img = lang::newRef<Image>(data, len);
            list->addElement(img.get());
        },
        [this] { return bool(loadingStopped); });
    in->close();
}

void LoaderFrame::readArchive(lang::InputStream* in, const ArchiveEntry& add, const std::function<bool()>& stop) {
    try {
        int n = readInt(in);
        int declared = readInt(in);
        if (n >= 1 && declared <= archive::MAX_SIZE && declared >= 4 * n) {
            int consumed = archive::HEADER_SIZE;
            for (int i = 0; i < n; i++) {
                int len = readInt(in);
                consumed += archive::LENGTH_SIZE;
                if (len > declared - consumed) break;
                if (stop && stop()) break;
                if (len == 0) {
                    add(nullptr, 0);
                    continue;
                }
                if (len < 0) continue;
                std::vector<unsigned char> buf(static_cast<size_t>(len));
                int got = 0;
                while (got < len) {
                    int r = in->read(buf.data(), got, len - got);
                    if (r <= 0) break;
                    got += r;
                }
                consumed += got;
                if (got == len) {
                    archive::scramble(buf.data(), len);
                    add(buf.data(), len);
                }
            }
        }
    } catch (lang::Exception* e) {
        e->release();
    }
}

AudioClip* LoaderFrame::loadAudio(const String& name, bool unmarked) {
    int kind;
    if (name.endsWith(".s3m") || name.endsWith(".mod") || name.endsWith(".xm")) kind = AudioClip::MODULE;
    else kind = unmarked ? AudioClip::SAMPLE : AudioClip::STREAM;
    AudioClip* clip = new AudioClip;
    clip->load(lang::assetPath(name, directory), kind);
    return clip;
}

namespace {

// One load of the resource library held for the whole loading phase keeps
// it mapped between the many small resource streams.
class LibraryHold {
public:
    explicit LibraryHold(const char* name) : library(plat::loadLibrary(name)) {}
    ~LibraryHold() { free(); }
    LibraryHold(const LibraryHold&) = delete;
    LibraryHold& operator=(const LibraryHold&) = delete;
    bool loaded() const { return library != nullptr; }
    void free() {
        if (library) plat::freeLibrary(library);
        library = nullptr;
    }
private:
    plat::Hmodule library;
};

// The loaded sounds until the canvas takes them: a plain object array does
// not count its elements, so those not handed over are released here.
class PendingClips {
public:
    PendingClips(GameCanvas* c, int n) : canvas(c), clips(lang::newRef<lang::ObjectArray>(n)) {}
    ~PendingClips() {
        if (canvas->areAssetsSet()) return;
        for (int j = 0; j < clips->length(); j++)
            if ((*clips)[j]) (*clips)[j]->release();
    }
    PendingClips(const PendingClips&) = delete;
    PendingClips& operator=(const PendingClips&) = delete;
    lang::ObjectArray* get() const { return clips.get(); }
private:
    GameCanvas* canvas;
    Ref<lang::ObjectArray> clips;
};

}  // namespace

bool LoaderFrame::loadAssets() {
    LibraryHold library(lang::resourceLibraryName.text());
    try {
        lang::StringArray* names = canvas->imageNames();
        int n = names->length();
        if (n == 0 && !library.loaded()) return false;
        Ref<lang::Vector> list = lang::newRef<lang::Vector>(n);
        for (int i = 0; i < n; i++) {
            if (loadingStopped) return false;
            String* name = names->get(i);
            if (!name || name->length() == 0) {
                list->addElement(nullptr);
                continue;
            }
            String plain = name->startsWith("*") ? name->substring(1) : *name;
            loadImage(plain, list.get());
        }
        // Stopped, or the canvas rejected the list: nothing is handed over.
        if (!canvas->isConfigured()) {
            plat::postMessage(hwnd, plat::WM_CLOSE, 0, 0);
            return false;
        }
        if (loadingStopped) return false;
        lang::StringArray* sounds = canvas->soundNames();
        int m = sounds->length();
        PendingClips clips(canvas.get(), m);
        for (int j = 0; j < m; j++) {
            if (loadingStopped) return false;
            String* name = sounds->get(j);
            if (!name || name->length() == 0) continue;
            bool unmarked = !name->startsWith("*");
            String plain = unmarked ? *name : name->substring(1);
            (*clips.get())[j] = loadAudio(plain, unmarked);
        }
        library.free();
        Ref<lang::ImageArray> images = lang::newRef<lang::ImageArray>(list->size());
        for (int k = 0; k < list->size(); k++) {
            if (loadingStopped) return false;
            images->set(k, static_cast<Image*>(list->elementAt(k)));
        }
        canvas->setAssets(images.get(), clips.get());
        return true;
    } catch (lang::Exception* e) {
        Thread::reportUnexpected(e);
        e->release();
        return true;   // the frame's final steps still run
    }
}

void LoaderFrame::run() {
    if (!canvas) return;
    if (!canvas->areAssetsSet() && !loadAssets()) return;
    if (loadingStopped) return;
    canvas->setCursor(DEFAULT_CURSOR);
    canvas->start();
    loadingFinished();
}
