// The application frame without this program's look: settings, display
// mode, the loader thread and the hand-over of the assets to the canvas.
#pragma once
#include "gfx/Frame.h"
#include "lang/Object.h"
#include "lang/String.h"

#include <atomic>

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

    virtual AudioClip* loadAudio(const lang::String& name, bool unmarked);
    virtual void launch(GameCanvas* c, const lang::String& listName, const lang::String& settingsName);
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

    // The loader.
    void run() override;

    GameCanvas* getCanvas() const { return canvas; }
    User* getUser() const { return user; }
    const lang::String& getDirectory() const { return directory; }
    bool isLoadingStopped() const { return loadingStopped; }
    Thread* getLoaderThread() const { return loaderThread; }

protected:
    Thread* loaderThread;
    std::atomic<bool> loadingStopped;
    bool restoreFullScreen;
    GameCanvas* canvas;
    User* user;
    lang::String directory;

private:
    // Loads every asset of the list; false when loading ended early and
    // the canvas must not be started.
    bool loadAssets();
};
