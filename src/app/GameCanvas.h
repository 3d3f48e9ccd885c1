// The reusable base of a game screen: a child window whose picture is a
// table of sprites composed into a back buffer, repainted where dirty,
// driven by an input thread and a render thread.
//
// Locks, in the order they may be taken (docs/architecture.md has the whole
// list): the canvas's own monitor, then the monitors of its sprites,
// containers and clips, then a window's framebuffer lock (taken by window
// device contexts), then the window layer's mutex. The event queue's
// monitor is always taken alone.
#pragma once
#include "gfx/Component.h"
#include "gfx/Region.h"
#include "lang/Arrays.h"
#include "lang/Geometry.h"
#include "lang/Object.h"
#include "lang/String.h"
#include "lang/Vector.h"

#include <atomic>

namespace lang { class StreamTokenizer; }

class AudioClip;
class Event;
class Graphics;
class Image;
class InputThread;
class RenderThread;
class User;

class GameCanvas : public Component {
public:
    GameCanvas();
    ~GameCanvas() override;
    bool isInstanceOf(const char* name) override;

    // Component
    void setSize(int w, int h) override;
    bool mouseDown(Event* e, int x, int y) override;
    bool mouseMove(Event* e, int x, int y) override;
    bool mouseDrag(Event* e, int x, int y) override;
    bool keyDown(Event* e, int key) override;
    void paint(Graphics* g) override;
    void update(Graphics* g) override;

    virtual void iconified();
    // Hook called when the player can no longer see or reach the game: the
    // window minimised or the keyboard taken by another program. Empty.
    virtual void pauseForLostPlayer();
    virtual void setPlaceholder(Image* img);
    virtual void setOption(bool on);
    virtual void init(const lang::String& directory, User* user, const lang::String& listName, int reserved);
    virtual bool isHeld();
    virtual void render();
    virtual bool isConfigured();
    virtual void stop();
    virtual void shutdown();
    virtual void start();
    virtual void close();
    virtual void setStatus(const lang::String& text);
    virtual void setStatusStep(const lang::String& text, int step);
    virtual void setProgress(int percent, int increment);
    virtual void setBufferSize(int w, int h);
    virtual void setSoundOn(bool on);
    virtual void playClip(AudioClip* c);
    virtual void playSound(int i);
    virtual void loopClip(AudioClip* c);
    virtual void loopSound(int i);
    virtual void stopClip(AudioClip* c);
    virtual void stopSound(int i);
    virtual void setAssets(lang::ImageArray* images, lang::ObjectArray* sounds);
    virtual void tick();
    virtual void repaintArea(lang::Rectangle* r);
    virtual void invalidate(lang::Rectangle* r);
    virtual lang::StringArray* soundNames();
    virtual lang::StringArray* imageNames();
    virtual bool dispatchEvent();
    virtual void paintSprites();
    virtual void loadAssetList(const lang::String& directory);

    // For the threads and tests.
    lang::Vector* getEventQueue() { return &eventQueue; }
    Event* currentEvent;
    int framePeriod;
    bool frameSkip;

    bool isRunning() const { return running; }
    bool isDirty() const { return dirty; }
    bool areAssetsSet() const { return assetsSet; }
    bool isSoundOn() const { return soundOn; }
    int getFrameCount() const { return frameCount; }
    const lang::Rectangle& getDirtyRect() const { return dirtyRect; }
    Region* getDirtyRegion() { return &dirtyRegion; }
    Image* getBackBuffer() const { return backBuffer.get(); }
    lang::IntArray* getLayout() { return &layout; }
    lang::StringArray* getTextList() { return &textList; }
    lang::ObjectArray* getClips() { return &clips; }
    User* getUser() const { return user.get(); }
    int getProgress() const { return progress; }
    int getProgressSum() const { return progressSum; }

protected:
    // Appends to the event queue for the input thread (main thread).
    void queueEvent(Event* e);

    std::atomic<bool> soundOn;
    lang::Vector eventQueue;
    lang::Rectangle tickRect;
    // Made and freed under the canvas monitor; the render thread draws
    // through windowGraphics, so stop() frees it only after the thread ends.
    lang::Ref<Graphics> windowGraphics;
    lang::Ref<Graphics> bufferGraphics;
    lang::Ref<Image> backBuffer;
    std::atomic<bool> dirty;
    lang::SpriteArray sprites;
    lang::Rectangle dirtyRect;
    Region dirtyRegion;
    int frameCount;
    // Set by start(), taken back by stop(); the destructor checks that no
    // thread is left running on a canvas whose subclass is already gone.
    lang::Ref<InputThread> inputThread;
    lang::Ref<RenderThread> renderThread;
    std::atomic<bool> running;
    bool statusShown;
    std::atomic<bool> stopped;
    bool held;
    // The sound clips (each element holds a reference). setAssets fills it
    // under the canvas monitor, before start(); after that it never changes,
    // so the sound calls of the running game read it without a lock.
    lang::ObjectArray clips;
    lang::String directory;
    lang::String listName;
    lang::Ref<User> user;
    lang::IntArray layout;
    lang::StringArray imageNameList;
    lang::StringArray soundNameList;
    lang::StringArray textList;
    int progress;
    int progressSum;
    bool clearDirty;
    lang::String status;
    bool assetsSet;
    lang::Ref<Image> placeholder;
    bool option;
    int reserved;

private:
    void releaseStrings(lang::StringArray& list);
    void readStrings(lang::StreamTokenizer* t, lang::StringArray& list);
    void translateTexts();
    // The dirty area is the whole canvas (after invalidate(null)) until painted.
    bool wholeDirty;
};
