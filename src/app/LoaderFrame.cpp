#include "app/LoaderFrame.h"
#include "app/ArchiveFormat.h"
#include "app/GameCanvas.h"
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

using lang::String;

LoaderFrame::LoaderFrame()
    : loaderThread(nullptr), loadingStopped(true), restoreFullScreen(false), canvas(nullptr), user(nullptr) {}

LoaderFrame::~LoaderFrame() {
    if (loaderThread) loaderThread->release();
    if (user) user->release();
    if (canvas) canvas->release();
}

bool LoaderFrame::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "LoaderFrame") || Frame::isInstanceOf(name) || Runnable::isInstanceOf(name);
}

// ---- window events

bool LoaderFrame::keyDown(Event*, int key) {
    if (fullScreen && key == 27) {
        setFullScreen(false);
        return true;
    }
    return false;
}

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
    if (loaderThread) {
        loaderThread->release();
        loaderThread = nullptr;
    }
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
    std::string exe = plat::programPath();
    size_t slash = exe.rfind('/');
    directory = slash == std::string::npos ? String("") : String(exe.substr(0, slash).c_str());
    setBackground(&lang::black);
    setForeground(&lang::white);
    if (user) user->release();
    user = new User;
    user->open(settingsName);
    int depth = plat::screenPlanes() * plat::screenBitsPerPixel();
    int fs = user->getInt("FULLSCREEN", depth != 16 && depth != 32 ? 1 : 0);
    if (fs == 1) setFullScreen(true);
    if (c) {
        c->addRef();
        c->init(directory, user, listName, -1);
    }
    setCanvas(c);
}

void LoaderFrame::setCanvas(GameCanvas* c) {
    if (canvas) {
        canvas->stop();
        canvas->shutdown();
        canvas->release();
        canvas = nullptr;
        if (loaderThread) {
            loaderThread->release();
            loaderThread = nullptr;
        }
    }
    canvas = c;
    canvasChanged();
}

void LoaderFrame::canvasChanged() {}

void LoaderFrame::startLoading() {
    if (!loadingStopped) return;
    int m = user ? user->getInt("MIXBUFFER", -1) : -1;
    if (!initSound(hwnd, m)) {
        plat::sleep(3000);
        initSound(hwnd, -1);
    }
    if (loaderThread) loaderThread->release();
    loaderThread = nullptr;
    loadingStopped = false;
    loaderThread = new Thread(static_cast<lang::Runnable*>(this));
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
    if (name.startsWith("+")) return new Image(name);
    String path = lang::FileInputStream::joinPath(name, directory);
    return new Image(path);
}

void LoaderFrame::loadImage(const String& name, lang::Vector* list) {
    if (name.endsWith(".bin")) {
        loadArchive(name, list);
        return;
    }
    Image* img = makeImage(name);
    list->addElement(img);
    img->release();
}

int LoaderFrame::readInt(lang::InputStream* s) {
    int b0 = s->read(), b1 = s->read(), b2 = s->read(), b3 = s->read();
    return int(unsigned(b0) << 24 | unsigned(b1) << 16 | unsigned(b2) << 8 | unsigned(b3));
}

void LoaderFrame::loadArchive(const String& name, lang::Vector* list) {
    lang::FileInputStream* in = nullptr;
    try {
        in = new lang::FileInputStream(name, directory);
    } catch (lang::Exception* e) {
        e->release();
        return;
    }
    try {
        int n = readInt(in);
        int declared = readInt(in);
        if (n >= 1 && declared <= archive::MAX_SIZE && declared >= 4 * n) {
            int consumed = archive::HEADER_SIZE;
            for (int i = 0; i < n; i++) {
                int len = readInt(in);
                consumed += archive::LENGTH_SIZE;
                if (len > declared - consumed) break;
                if (loadingStopped) break;
                if (len == 0) {
                    list->addElement(nullptr);
                    continue;
                }
                if (len < 0) continue;
                unsigned char* buf = new unsigned char[size_t(len)];
                int got = 0;
                while (got < len) {
                    int r = in->read(buf, got, len - got);
                    if (r <= 0) break;
                    got += r;
                }
                consumed += got;
                if (got == len) {
                    archive::scramble(buf, len);
                    Image* img = new Image(buf, len);
                    list->addElement(img);
                    img->release();
                }
                delete[] buf;
            }
        }
    } catch (lang::Exception* e) {
        e->release();
    }
    in->close();
    in->release();
}

AudioClip* LoaderFrame::loadAudio(const String& name, bool unmarked) {
    int kind;
    if (name.endsWith(".s3m") || name.endsWith(".mod") || name.endsWith(".xm")) kind = AudioClip::MODULE;
    else kind = unmarked ? AudioClip::SAMPLE : AudioClip::STREAM;
    AudioClip* clip = new AudioClip;
    if (name.startsWith("+")) clip->load(name, kind);
    else clip->load(lang::FileInputStream::joinPath(name, directory), kind);
    return clip;
}

bool LoaderFrame::loadAssets() {
    // One load held for the whole phase keeps the library mapped between
    // the many small resource streams.
    plat::Hmodule library = plat::loadLibrary(lang::resourceLibraryName.text());
    lang::Vector* list = nullptr;
    lang::ObjectArray* clips = nullptr;
    lang::ImageArray* images = nullptr;
    bool handedOver = false;
    try {
        lang::StringArray* names = canvas->imageNames();
        int n = names->length();
        if (n == 0 && !library) return false;
        list = new lang::Vector(n);
        for (int i = 0; i < n; i++) {
            if (loadingStopped) throw false;
            String* name = names->get(i);
            if (!name || name->length() == 0) {
                list->addElement(nullptr);
                continue;
            }
            String plain = name->startsWith("*") ? name->substring(1) : *name;
            loadImage(plain, list);
        }
        if (!canvas->isConfigured()) {
            plat::postMessage(hwnd, plat::WM_CLOSE, 0, 0);
            throw false;
        }
        if (loadingStopped) throw false;
        lang::StringArray* sounds = canvas->soundNames();
        int m = sounds->length();
        clips = new lang::ObjectArray(m);
        for (int j = 0; j < m; j++) {
            if (loadingStopped) throw false;
            String* name = sounds->get(j);
            if (!name || name->length() == 0) continue;
            bool unmarked = !name->startsWith("*");
            String plain = unmarked ? *name : name->substring(1);
            (*clips)[j] = loadAudio(plain, unmarked);
        }
        if (library) plat::freeLibrary(library);
        library = nullptr;
        images = new lang::ImageArray(list->size());
        for (int k = 0; k < list->size(); k++) {
            if (loadingStopped) throw false;
            images->set(k, static_cast<Image*>(list->elementAt(k)));
        }
        canvas->setAssets(images, clips);
        handedOver = true;
    } catch (bool) {
        // Stopped, or the canvas rejected the list: nothing is handed over.
    } catch (lang::Exception* e) {
        e->release();
        handedOver = true;   // the frame's final steps still run
    }
    if (library) plat::freeLibrary(library);
    if (clips) {
        // Clips not handed over are ours to release.
        if (!canvas->areAssetsSet())
            for (int j = 0; j < clips->length(); j++)
                if ((*clips)[j]) (*clips)[j]->release();
        clips->release();
    }
    if (images) images->release();
    if (list) list->release();
    return handedOver;
}

void LoaderFrame::run() {
    if (!canvas) return;
    if (!canvas->areAssetsSet() && !loadAssets()) return;
    if (loadingStopped) return;
    canvas->setCursor(DEFAULT_CURSOR);
    canvas->start();
    loadingFinished();
}
