// The application frame without this program's look: settings, display
// mode, the loader thread and the hand-over of the assets to the canvas.
#pragma once
#include "gfx/Frame.h"
#include "lang/Object.h"
#include "lang/String.h"

#include <atomic>
#include <functional>
#include <string>

namespace lang { class InputStream; class Vector; }
class AudioClip;
class GameCanvas;
class Image;
class Thread;
class User;

class LoaderFrame : public Frame, public lang::Runnable {
public:
    LoaderFrame();
    ~LoaderFrame() override;
    bool isInstanceOf(const char* name) override;

    // Frame
    bool keyDown(Event* e, int key) override;
    void windowPosChanged() override;
    void dispose() override;
    void onDestroy() override;
    void onClose() override;
    void activate(bool active) override;
    void fullScreenKey() override;

    virtual AudioClip* loadAudio(const lang::String& name, bool unmarked);
    virtual void launch(GameCanvas* c, const lang::String& listName, const lang::String& settingsName);
    // Takes over the caller's reference to c (stopping and letting go of
    // the canvas it had).
    virtual void setCanvas(GameCanvas* c);
    virtual void canvasChanged();
    virtual void startLoading();
    virtual void stopLoading();
    virtual void loadingFinished();

    // Asset loading (loader thread).
    virtual Image* makeImage(const lang::String& name);
    virtual void loadImage(const lang::String& name, lang::Vector* list);
    virtual void loadArchive(const lang::String& name, lang::Vector* list);
    static int readInt(lang::InputStream* s);
    // The image archive reader (".bin", app/ArchiveFormat.h), shared with the
    // replay tool: add gets each whole entry's unscrambled bytes in order
    // (null and 0 for an empty entry); a damaged or truncated archive gives
    // the entries before the damage. stop, asked before every entry, ends
    // the reading early. fault, when given, gets the first damage found
    // ("damaged: bad header", "damaged: entry 2 cut short ...").
    using ArchiveEntry = std::function<void(const unsigned char* data, int len)>;
    static void readArchive(lang::InputStream* in, const ArchiveEntry& add,
                            const std::function<bool()>& stop = nullptr, std::string* fault = nullptr);
    // False for an absolute name or one with a ".." component.
    static bool isInsideName(const lang::String& name);
    // The player's language's own copy of a picture (locale/LL/FILE in the
    // data folder dir), or an empty name where it has none.
    static lang::String languageCopy(const lang::String& name, const lang::String& dir);

    // The loader.
    void run() override;

    // Whether the resource library (lang::resourceLibraryName, found as its
    // streams find it) loads; when not, *why gets the one message a start
    // without its data ends with.
    static bool canLoadData(std::string* why);
    // The program's exit status: 1 once a start failed for want of its data
    // (a library that cannot be loaded, a rejected asset list), else 0.
    int getExitCode() const { return exitCode; }

    GameCanvas* getCanvas() const { return canvas.get(); }
    User* getUser() const { return user.get(); }
    Thread* getLoaderThread() const { return loaderThread.get(); }

protected:
    lang::Ref<Thread> loaderThread;
    std::atomic<bool> loadingStopped;
    bool restoreFullScreen;
    lang::Ref<GameCanvas> canvas;
    lang::Ref<User> user;
    lang::String directory;
    std::atomic<int> exitCode{0};

    // Ends a start that cannot go on: the reason on standard error, then the
    // window closes and the program exits with status 1.
    void failStart(const char* why);

    // Checks the data folder against its manifest; a mismatch is shown once.
    virtual void checkDataFiles();

private:
    int launchViewWidth = 0, launchViewHeight = 0;   // the window's size on the desktop at launch

    // Loads every asset of the list; false when loading ended early and
    // the canvas must not be started.
    bool loadAssets();
};
