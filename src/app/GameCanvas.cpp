#include "app/GameCanvas.h"
#include "app/InputThread.h"
#include "app/RenderThread.h"
#include "app/User.h"
#include "audio/AudioClip.h"
#include "gfx/Event.h"
#include "gfx/Frame.h"
#include "gfx/Graphics.h"
#include "gfx/Image.h"
#include "lang/Exception.h"
#include "lang/StreamTokenizer.h"
#include "lang/Streams.h"
#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "sprite/Sprite.h"

#include <cassert>
#include <climits>
#include <cstdio>

using lang::Ref;
using lang::Rectangle;
using lang::String;
using lang::SyncLock;

namespace {
// A list longer than this is not an asset list: refuse to allocate for it.
const int kMaxListCount = 100000;
}

GameCanvas::GameCanvas()
    : currentEvent(nullptr), framePeriod(40), frameSkip(true), soundOn(true), eventQueue(10),
      dirty(false), frameCount(0), running(false), statusShown(false), stopped(false),
      held(false), progress(0), progressSum(0), clearDirty(true),
      status("Loading..."), assetsSet(false), option(false), reserved(0),
      wholeDirty(false) {}

GameCanvas::~GameCanvas() {
    // A subclass's part is gone by now, and a thread still running could be
    // inside its tick or dispatchEvent: whoever owns the canvas stops it
    // first (the frame does in onDestroy).
    assert(!inputThread && !renderThread && "a GameCanvas must be stopped before it is destroyed");
    user.reset();
    GameCanvas::shutdown();
    for (int i = 0; i < sprites.length(); i++)
        if (sprites[i]) sprites[i]->release();
    sprites.setLength(0);
    for (int i = 0; i < clips.length(); i++)
        if (clips[i]) clips[i]->release();
    clips.setLength(0);
    releaseStrings(textList);
    releaseStrings(imageNameList);
    releaseStrings(soundNameList);
}

bool GameCanvas::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "GameCanvas") || Component::isInstanceOf(name);
}

void GameCanvas::releaseStrings(lang::StringArray& list) {
    for (int i = 0; i < list.length(); i++) {
        if (list[i]) list[i]->release();
        list[i] = nullptr;
    }
}

// ---- window hooks (main thread)

void GameCanvas::setSize(int w, int h) {
    Component::setSize(w, h);
    setBufferSize(w, h);
}

void GameCanvas::queueEvent(Event* e) {
    if (!e || !running || stopped) return;
    SyncLock q(&eventQueue);
    if (stopped) return;
    eventQueue.addElement(e);
    eventQueue.notifyAll();
}

bool GameCanvas::mouseDown(Event* e, int, int) {
    if (!running) return false;
    queueEvent(e);
    return true;
}

bool GameCanvas::mouseMove(Event* e, int, int) {
    queueEvent(e);
    return true;
}

bool GameCanvas::mouseDrag(Event* e, int x, int y) { return mouseMove(e, x, y); }

bool GameCanvas::keyDown(Event*, int key) {
    // S switches the sound, in either case.
    if (running && (key == 'S' || key == 's')) {
        setSoundOn(!soundOn);
        return true;
    }
    return false;
}

void GameCanvas::paint(Graphics* g) {
    if (running) {
        SyncLock s(this);
        if (backBuffer) g->drawImage(backBuffer.get(), 0, 0);
    } else {
        g->setColor(&background);
        lang::Dimension d = getSize();
        g->fillRect(0, 0, d.width, d.height);
    }
}

void GameCanvas::update(Graphics* g) {
    {
        // The render thread reads both under the monitor.
        SyncLock s(this);
        if (!windowGraphics) windowGraphics = Ref<Graphics>::adopt(getGraphics());
        if (!backBuffer) {
            lang::Dimension d = getSize();
            setBufferSize(d.width, d.height);
        }
        // The render thread composes only once a paint has made the window
        // graphics: the first paint, as the canvas replaces the loading
        // screen, would show a back buffer still empty (black) for a frame.
        if (running && dirty) paintSprites();
    }
    paint(g);
}

// ---- hooks and settings

void GameCanvas::iconified() {}

void GameCanvas::pauseForLostPlayer() {}

void GameCanvas::setPlaceholder(Image* img) { placeholder.reset(img); }

void GameCanvas::setOption(bool on) { option = on; }

void GameCanvas::init(const String& dir, User* u, const String& list, int r) {
    directory = dir;
    listName = list;
    user.reset(u);
    reserved = r;
}

bool GameCanvas::isHeld() { return held; }

bool GameCanvas::isConfigured() { return false; }

void GameCanvas::close() {
    Component* p = getParent();
    if (p && p->isInstanceOf("Frame")) static_cast<Frame*>(p)->dispose();
}

void GameCanvas::setStatus(const String& text) {
    statusShown = true;
    status = text;
    if (!running) repaint();
    else dirty = true;
}

void GameCanvas::setStatusStep(const String& text, int step) {
    if ((step == progress && text.equals(status)) || statusShown) return;
    status = text;
    if (step > 0) progress = step;
    repaint();
}

void GameCanvas::setProgress(int percent, int increment) {
    progressSum += increment;
    if (percent != progress) {
        progress = percent < 100 ? percent : 100;
        repaint();
    }
}

void GameCanvas::setBufferSize(int w, int h) {
    if (w == 0 || h == 0) return;
    SyncLock s(this);
    if (backBuffer && backBuffer->getWidth() == w && backBuffer->getHeight() == h) return;
    if (backBuffer) backBuffer->flush();
    bufferGraphics.reset();
    backBuffer = lang::newRef<Image>(w, h);
}

// ---- sound

void GameCanvas::setSoundOn(bool on) {
    soundOn = on;
    if (!on) {
        for (int i = 0; i < clips.length(); i++) stopSound(i);
    }
}

void GameCanvas::playClip(AudioClip* c) {
    if (c && soundOn) c->play();
}

void GameCanvas::playSound(int i) {
    if (i >= 0 && i < clips.length() && clips[i]) playClip(static_cast<AudioClip*>(clips[i]));
}

void GameCanvas::loopClip(AudioClip* c) {
    if (c && soundOn) c->loop();
}

void GameCanvas::loopSound(int i) {
    if (i >= 0 && i < clips.length() && clips[i]) loopClip(static_cast<AudioClip*>(clips[i]));
}

void GameCanvas::stopClip(AudioClip* c) {
    if (c) c->stop();
}

void GameCanvas::stopSound(int i) {
    if (i >= 0 && i < clips.length() && clips[i]) stopClip(static_cast<AudioClip*>(clips[i]));
}

// ---- threads

void GameCanvas::start() {
    SyncLock s(this);
    running = true;
    if (placeholder) {
        placeholder->flush();
        placeholder.reset();
    }
    if (!inputThread) inputThread = lang::newRef<InputThread>(this);
    if (!renderThread) renderThread = lang::newRef<RenderThread>(this);
    stopped = false;
    repaint();
}

void GameCanvas::stop() {
    Ref<InputThread> in;
    Ref<RenderThread> rt;
    {
        SyncLock s(this);
        for (int i = 0; i < clips.length(); i++) stopSound(i);
        in = std::move(inputThread);
        rt = std::move(renderThread);
        if (in) in->requestStop();
        if (rt) rt->requestStop();
        stopped = true;
    }
    if (in) {
        {
            // Wake it now rather than at the end of its 3-second wait.
            SyncLock q(&eventQueue);
            eventQueue.notifyAll();
        }
        in->join(0);
    }
    if (rt) rt->join(0);
    // Only once the render thread has ended: its last frame's context, made
    // from windowGraphics, restores the same device context when it goes.
    SyncLock s(this);
    if (windowGraphics) {
        windowGraphics->dispose();
        windowGraphics.reset();
    }
    if (bufferGraphics) {
        bufferGraphics->dispose();
        bufferGraphics.reset();
    }
}

void GameCanvas::shutdown() {
    if (!stopped) stop();
    SyncLock s(this);
    if (backBuffer) {
        backBuffer->flush();
        backBuffer.reset();
    }
}

// ---- assets

void GameCanvas::setAssets(lang::ImageArray*, lang::ObjectArray* sounds) {
    invalidate(nullptr);
    {
        SyncLock s(this);
        int n = sounds ? sounds->length() : 0;
        for (int i = 0; i < clips.length(); i++)
            if (clips[i]) clips[i]->release();
        clips.setLength(n);
        for (int i = 0; i < n; i++) clips[i] = (*sounds)[i];
    }
    releaseStrings(imageNameList);
    releaseStrings(soundNameList);
    imageNameList.setLength(0);
    assetsSet = true;
}

lang::StringArray* GameCanvas::soundNames() { return &soundNameList; }
lang::StringArray* GameCanvas::imageNames() { return &imageNameList; }

namespace {

// Layout numbers place sprites on a 640 by 480 screen; a value this far out
// is already off any screen, and sums and unions of such values stay far
// inside an int.
const int kMaxLayoutValue = 1000000;

// A number token as an int, truncated toward zero and clamped first: a
// double outside the int range has no int value.
int clampedNumber(double v, int limit) {
    if (!(v == v)) return 0;   // NaN
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return int(v);
}

}  // namespace

void GameCanvas::readStrings(lang::StreamTokenizer* t, lang::StringArray& list) {
    releaseStrings(list);
    int n = t->nextToken() == lang::StreamTokenizer::TOKEN_NUMBER ? clampedNumber(t->tokenNumber, INT_MAX) : 0;
    if (n < 0 || n > kMaxListCount) n = 0;
    list.setLength(n);
    bool ended = false;
    for (int i = 0; i < n; i++) {
        // Past the end of the file there are no more tokens: the items left
        // are empty, not copies of the last word (a 6 KB list with a count
        // of 90 000 would otherwise fill half a gigabyte).
        ended = ended || t->nextToken() == lang::StreamTokenizer::TOKEN_EOF;
        list[i] = new String(ended ? String("") : t->tokenText);
    }
}

// The asset list's texts are English, the catalogue gives the player's
// language. Text 0 is an address, never a text to translate.
void GameCanvas::translateTexts() {
    for (int i = 1; i < textList.length(); i++) {
        String* s = textList.get(i);
        if (!s || s->length() == 0) continue;
        std::string english = plat::fromLatin1(s->text());
        std::string shown = plat::toLatin1(plat::tr(english.c_str()));
        if (shown != s->text()) *s = String(shown.c_str());
    }
}

void GameCanvas::loadAssetList(const String& dir) {
    assetsSet = false;
    Ref<lang::InputStream> in;
    try {
        in = Ref<lang::InputStream>::adopt(lang::openAsset(lang::assetPath(listName, dir)));
        Ref<lang::StreamTokenizer> t = lang::newRef<lang::StreamTokenizer>(in.get());
        t->setEolSignificant(false);
        t->setCommentChar(';');
        t->setQuoteChar('"');
        t->setNumberChars();
        readStrings(t.get(), imageNameList);
        readStrings(t.get(), soundNameList);
        int n = t->nextToken() == lang::StreamTokenizer::TOKEN_NUMBER ? clampedNumber(t->tokenNumber, INT_MAX) : 0;
        if (n < 0 || n > kMaxListCount) n = 0;
        layout.setLength(n);
        for (int i = 0; i < n; i++)
            layout[i] = t->nextToken() == lang::StreamTokenizer::TOKEN_NUMBER
                            ? clampedNumber(t->tokenNumber, kMaxLayoutValue)
                            : 0;
        readStrings(t.get(), textList);
        translateTexts();
    } catch (lang::Exception* e) {
        String text = e->toString();
        std::fprintf(stderr, "quadrill: the asset list %s was rejected: %s\n", listName.text(), text.text());
        plat::messageBox(hwnd, text.text(), "Quadrill", plat::MB_OK);
        e->release();
    }
    if (in) in->close();
}

// ---- frames (render thread)

void GameCanvas::tick() {
    SyncLock s(this);
    for (int i = 0; i < sprites.length(); i++) {
        Sprite* sp = sprites.get(i);
        if (!sp) continue;
        tickRect = Rectangle(0, 0, 0, 0);
        if (sp->update(frameCount, &tickRect)) invalidate(&tickRect);
    }
    frameCount++;
}

void GameCanvas::repaintArea(Rectangle* r) { invalidate(r); }

void GameCanvas::invalidate(Rectangle* r) {
    SyncLock s(this);
    if (r && r->width == 0) return;
    dirty = true;
    if (r) {
        if (dirtyRect.width == 0) dirtyRect = *r;
        else dirtyRect.add(*r);
        // While the whole canvas is dirty, a part adds nothing (and must not
        // narrow the empty, unlimited region to itself).
        if (!wholeDirty) dirtyRegion.add(r);
    } else {
        lang::Dimension d = getSize();
        dirtyRect = Rectangle(0, 0, d.width, d.height);
        dirtyRegion.clear();
        wholeDirty = true;
    }
}

void GameCanvas::render() {
    if (!dirty) return;
    Ref<Graphics> g;
    Ref<Image> buffer;
    {
        SyncLock s(this);
        if (!windowGraphics) return;
        g = Ref<Graphics>::adopt(windowGraphics->create());
        g->setClip(&dirtyRegion);
        paintSprites();
        buffer = backBuffer;
    }
    // The copy to the window runs outside the canvas monitor: it takes the
    // window layer's framebuffer lock (see the lock order in GameCanvas.h).
    if (buffer) g->drawImage(buffer.get(), 0, 0);
    g->dispose();
}

void GameCanvas::paintSprites() {
    SyncLock s(this);
    dirty = false;
    if (!bufferGraphics) {
        if (!backBuffer) return;
        bufferGraphics = Ref<Graphics>::adopt(backBuffer->getGraphics());
    }
    Ref<Graphics> g = Ref<Graphics>::adopt(bufferGraphics->create());
    g->setColor(&background);
    if (dirtyRect.width > 0) {
        g->setClip(&dirtyRegion);
        if (clearDirty) g->fillRect(dirtyRect.x, dirtyRect.y, dirtyRect.width, dirtyRect.height);
    }
    for (int i = 0; i < sprites.length(); i++) {
        Sprite* sp = sprites.get(i);
        if (sp && dirtyRegion.intersects(sp->boundsSnapshot())) sp->paint(g.get());
    }
    dirtyRect = Rectangle(0, 0, 0, 0);
    dirtyRegion.clear();
    wholeDirty = false;
    g->dispose();
    if (statusShown) {
        // The status box: filled black, and the white it is set up with
        // draws nothing (the status text is never drawn on the running
        // canvas). That is how the game always looked; keep both steps.
        Ref<Graphics> box = Ref<Graphics>::adopt(bufferGraphics->create());
        box->setColor(&lang::black);
        lang::Dimension d = getSize();
        int a = d.width / 2, b = d.height / 2;
        box->fillRect(a / 2, b / 2, a, b);
        box->setColor(&lang::white);
        box->dispose();
    }
}

bool GameCanvas::dispatchEvent() { return true; }
