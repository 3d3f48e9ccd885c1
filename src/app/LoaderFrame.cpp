#include "app/LoaderFrame.h"
#include "app/ArchiveFormat.h"
#include "app/Manifest.h"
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
#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/Sync.h"
#include "platform/Window.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using lang::Ref;
using lang::String;

namespace {

// One line on standard error per missing or damaged file: the screen keeps
// what the loader always did (empty pictures, silent clips), the terminal
// or the journal says why.
void report(const String& what, const char* why) {
    std::fprintf(stderr, "quadrill: %s: %s\n", what.text(), why);
}

// Whether the file or resource behind a path that gave nothing usable is
// there at all (then it is damaged) or missing.
bool isPresent(const String& path) {
    if (lang::isResourceName(path)) {
        // Asked of the library directly: a resource stream would show its
        // own message box once more when the library is missing.
        plat::Hmodule lib = plat::loadLibrary(lang::resourceLibraryName.text());
        if (!lib) return false;
        size_t n = 0;
        bool present = plat::loadResource(lib, "FILE", path.text() + 1, &n) && n > 0;
        plat::freeLibrary(lib);
        return present;
    }
    bool present = false;
    try {
        Ref<lang::InputStream> in = Ref<lang::InputStream>::adopt(lang::openAsset(path));
        present = in->read() >= 0;
        in->close();
    } catch (lang::Exception* e) {
        e->release();
    }
    return present;
}

String shownName(const String& path) {
    if (!lang::isResourceName(path)) return path;
    return lang::resourceLibraryName + ":" + path.substring(1);
}

const char kOutside[] = "refused: not a name inside the game's folder";

}  // namespace

// Asset names are relative to the game's folder: "a/b.png" is fine, but a
// name with a ".." component or an absolute path would read elsewhere.
bool LoaderFrame::isInsideName(const String& name) {
    const char* s = name.text();
    if (s[0] == '/' || s[0] == '\\') return false;
    for (const char* p = s; *p;) {
        const char* e = p;
        while (*e && *e != '/' && *e != '\\') e++;
        if (e - p == 2 && p[0] == '.' && p[1] == '.') return false;
        p = *e ? e + 1 : e;
    }
    return true;
}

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
        if (canvas) {
            canvas->iconified();
            canvas->pauseForLostPlayer();
        }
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
    plat::postQuitMessage(exitCode);
}

void LoaderFrame::onClose() {
    if (canvas) canvas->close();
}

void LoaderFrame::activate(bool active) {
    // Only another program's window gets here inactive: our own message
    // boxes are no deactivation.
    if (!active && canvas) canvas->pauseForLostPlayer();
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

String LoaderFrame::languageCopy(const String& name, const String& dir) {
    const std::string& language = plat::currentLanguage();
    if (language.empty() || name.length() == 0) return String();
    const char* file = name.text();
    if (*file == '+') file++;
    String copy(("locale/" + language + "/" + file).c_str());
    if (!isInsideName(copy)) return String();
    std::ifstream probe(lang::FileInputStream::joinPath(copy, dir).text(), std::ios::binary);
    return probe ? copy : String();
}

Image* LoaderFrame::makeImage(const String& name) {
    if (!lang::isResourceName(name) && !isInsideName(name)) {
        report(name, kOutside);
        return new Image(String(""));
    }
    // Pictures with text come in the player's language where it has them.
    String copy = languageCopy(name, directory);
    String path = lang::assetPath(copy.length() ? copy : name, directory);
    Image* img = new Image(path);
    if (!img->hasBitmap()) report(shownName(path), isPresent(path) ? "damaged: not a readable picture" : "missing");
    return img;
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
    if (!isInsideName(name)) {
        report(name, kOutside);
        return;
    }
    String copy = languageCopy(name, directory);
    const String& file = copy.length() ? copy : name;
    String path = lang::FileInputStream::joinPath(file, directory);
    Ref<lang::FileInputStream> in;
    try {
        in = lang::newRef<lang::FileInputStream>(file, directory);
    } catch (lang::Exception* e) {
        e->release();
        report(path, "missing");
        return;
    }
    std::string fault;
    int entry = 0;
    readArchive(
        in.get(),
        [list, &fault, &entry](const unsigned char* data, int len) {
            Ref<Image> img;
            if (data) img = lang::newRef<Image>(data, len);
            if (img && !img->hasBitmap() && fault.empty())
                fault = "damaged: entry " + std::to_string(entry) + " is not a readable picture";
            entry++;
            list->addElement(img.get());
        },
        [this] { return bool(loadingStopped); }, &fault);
    in->close();
    if (!fault.empty()) report(path, fault.c_str());
}

void LoaderFrame::readArchive(lang::InputStream* in, const ArchiveEntry& add, const std::function<bool()>& stop,
                              std::string* fault) {
    // The first damage found, for the one line the caller writes.
    auto found = [fault](const char* what, int entry) {
        if (fault && fault->empty()) *fault = "damaged: entry " + std::to_string(entry) + " " + what;
    };
    try {
        int n = readInt(in);
        int declared = readInt(in);
        // In 64 bits: 4 * n overflows an int for n >= 2^29.
        if (n < 1 || declared > archive::MAX_SIZE || (long long)declared < 4ll * n) {
            if (fault && fault->empty()) *fault = "damaged: bad header";
        } else {
            int consumed = archive::HEADER_SIZE;
            for (int i = 0; i < n; i++) {
                int len = readInt(in);
                consumed += archive::LENGTH_SIZE;
                if (len > declared - consumed) {
                    found(len == -1 ? "cut short by the end of the file" : "longer than the archive", i);
                    break;
                }
                if (stop && stop()) break;
                if (len == 0) {
                    add(nullptr, 0);
                    continue;
                }
                if (len < 0) {
                    found(len == -1 ? "cut short by the end of the file" : "has a negative length", i);
                    continue;
                }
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
                } else {
                    found("cut short by the end of the file", i);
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
    if (!lang::isResourceName(name) && !isInsideName(name)) {
        report(name, kOutside);
        return clip;   // plays nothing
    }
    String path = lang::assetPath(name, directory);
    clip->load(path, kind);
    // With no sound system every clip fails alike; that is no damage.
    if (clip->loadFailed() && soundAvailable())
        report(shownName(path), isPresent(path) ? "damaged: not a playable sound" : "missing");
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
        if (n == 0 && !library.loaded()) {
            // Nothing to show but the loading screen, for ever.
            failStart("the resource library cannot be loaded; closing");
            return false;
        }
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
            failStart("the asset list was rejected (it gives no layout); closing");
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

void LoaderFrame::failStart(const char* why) {
    std::fprintf(stderr, "quadrill: %s\n", why);
    exitCode = 1;
    if (hwnd) plat::postMessage(hwnd, plat::WM_CLOSE, 0, 0);
}

bool LoaderFrame::canLoadData(std::string* why) {
    plat::Hmodule lib = plat::loadLibrary(lang::resourceLibraryName.text());
    if (lib) {
        plat::freeLibrary(lib);
        return true;
    }
    if (why)
        // TRANSLATORS: a message box when the data cannot be loaded: the
        // first %s is the reason (English, from the system), the second the
        // data folder.
        *why = plat::formatText(plat::tr("Quadrill cannot start: its data cannot be loaded.\n\n%s\nData folder: %s\n\n"
                               "Please reinstall Quadrill."),
                      plat::lastLibraryError().c_str(), plat::dataDirectory().c_str());
    return false;
}

// A damaged install is named once, in a box, before loading goes on as
// always (missing pictures stay empty, missing sounds mute).
void LoaderFrame::checkDataFiles() {
    std::vector<manifest::Problem> problems;
    std::string dir = directory.text();
    if (!manifest::check(dir, &problems)) {
        std::fprintf(stderr, "quadrill: %s/%s: missing; the data files are not checked\n", dir.c_str(),
                     manifest::FILE_NAME);
        return;
    }
    if (problems.empty()) return;
    // TRANSLATORS: the damaged-data message box: this line, then the files
    // and what is wrong with each, then the next text.
    std::string text = std::string(plat::tr("Some of Quadrill's files are damaged or missing:")) + "\n\n";
    for (const manifest::Problem& p : problems) text += "    " + p.name + ": " + p.why + "\n";
    // TRANSLATORS: the end of the damaged-data message box.
    text += std::string("\n") + plat::tr("Please reinstall Quadrill. The game will now try to run without them.");
    plat::messageBox(hwnd, text.c_str(), "Quadrill", plat::MB_OK);
}

void LoaderFrame::run() {
    if (!canvas) return;
    if (!canvas->areAssetsSet()) checkDataFiles();
    if (!canvas->areAssetsSet() && !loadAssets()) return;
    if (loadingStopped) return;
    canvas->setCursor(DEFAULT_CURSOR);
    plat::releaseFreeMemory();
    canvas->start();
    loadingFinished();
}
