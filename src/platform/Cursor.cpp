// Cursors and icons over SDL cursors and surfaces.
#include "platform/Cursor.h"

#include "platform/WindowInternal.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

// Holds either a system cursor (systemId set, no pixels) or one of our own (pixels, 32-bit ARGB in
// rows without padding). The SDL cursor is made only when it is first shown, so records can be
// created on any thread.
struct CursorData {
    int systemId = 0;                 // IDC_* for system cursors, 0 for our own
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;
    SDL_Cursor* sdl = nullptr;        // main thread
    // Set at the first attempt to make the SDL cursor, so a failed one is not tried again at each
    // change.
    bool tried = false;
    bool destroyed = false;
};

struct IconData {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Made on demand by wm::iconSurface. It uses the memory of pixels directly, so pixels must not
    // change or go while it exists.
    SDL_Surface* surface = nullptr;
    bool destroyed = false;
};

namespace {

// Usable during static initialisation: function statics only.
std::mutex& lock() {
    // Never deleted, so it also outlives static destruction. It guards the record lists, the
    // system cursor map and the error text; wm::currentCursor has its own lock, wm::mutex, and no
    // function here takes that one while holding this.
    static auto* m = new std::mutex;
    return *m;
}
std::map<int, CursorData*>& systemCursors() {
    static std::map<int, CursorData*> m;
    return m;
}
// Every record ever made: handles stay recognisable (and the records
// reachable) after they are destroyed.
std::vector<CursorData*>& madeCursors() {
    static auto* v = new std::vector<CursorData*>;
    return *v;
}
std::vector<IconData*>& madeIcons() {
    static auto* v = new std::vector<IconData*>;
    return *v;
}
bool known(CursorData* c) {
    std::lock_guard<std::mutex> g(lock());
    // Compares addresses without reading through c, so even a handle that was never valid can be
    // tested. Callers must test before they look inside a handle.
    for (CursorData* x : madeCursors())
        if (x == c) return true;
    return false;
}
bool known(IconData* ic) {
    std::lock_guard<std::mutex> g(lock());
    for (IconData* x : madeIcons())
        if (x == ic) return true;
    return false;
}

std::string& lastError() {
    static std::string e;
    return e;
}
Hcursor& appliedCursor() {   // main thread: what SDL shows now
    static Hcursor c = nullptr;
    return c;
}
// Null is a real request (hide the cursor) and also the initial value of appliedCursor. Without
// this flag a first request to hide would look already done.
bool& appliedOnce() {
    static bool b = false;
    return b;
}

bool knownSystem(int id, SDL_SystemCursor* out) {
    switch (id) {
    case IDC_ARROW: *out = SDL_SYSTEM_CURSOR_ARROW; return true;
    case IDC_IBEAM: *out = SDL_SYSTEM_CURSOR_IBEAM; return true;
    case IDC_WAIT: *out = SDL_SYSTEM_CURSOR_WAIT; return true;
    case IDC_CROSS: *out = SDL_SYSTEM_CURSOR_CROSSHAIR; return true;
    case IDC_SIZEALL: *out = SDL_SYSTEM_CURSOR_SIZEALL; return true;
    case IDC_NO: *out = SDL_SYSTEM_CURSOR_NO; return true;
    case IDC_HAND: *out = SDL_SYSTEM_CURSOR_HAND; return true;
    default: return false;
    }
}

// Makes the SDL cursor behind c (main thread, once).
SDL_Cursor* realize(CursorData* c) {
    if (c->tried) return c->sdl;
    // Set before the attempt, so failure counts as tried too.
    c->tried = true;
    if (c->systemId) {
        SDL_SystemCursor sc;
        if (knownSystem(c->systemId, &sc)) c->sdl = SDL_CreateSystemCursor(sc);
    } else if (!c->pixels.empty()) {
        // The surface only borrows the pixels, so freeing it below leaves them with the record.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(c->pixels.data(), c->width, c->height, 32,
                                                            c->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            c->sdl = SDL_CreateColorCursor(s, c->hotX, c->hotY);
            SDL_FreeSurface(s);
        }
    }
    if (!c->sdl) {
        // The error text is read by cursorError on any thread, hence the lock.
        std::lock_guard<std::mutex> g(lock());
        const char* e = SDL_GetError();
        lastError() = e && *e ? e : "cursor not supported";
    }
    return c->sdl;
}

}  // namespace

Hcursor loadCursor(int id) {
    SDL_SystemCursor sc;
    if (!knownSystem(id, &sc)) return nullptr;
    std::lock_guard<std::mutex> g(lock());
    // A new id inserts a null entry, which is filled below. Later calls with the same id return
    // the same handle.
    CursorData*& c = systemCursors()[id];
    if (!c) {
        c = new CursorData;
        c->systemId = id;
        madeCursors().push_back(c);
    }
    return c;
}

Hcursor createCursor(int width, int height, int hotX, int hotY, const uint32_t* pixels) {
    if (!pixels || width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
    // The hot spot must be a pixel of the image: a width of 32 allows hotX 0 to 31.
    if (hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) return nullptr;
    auto* c = new CursorData;
    c->width = width;
    c->height = height;
    c->hotX = hotX;
    c->hotY = hotY;
    c->pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    // Taken only once the record is complete, so other threads never find a half-filled one in the
    // list.
    std::lock_guard<std::mutex> g(lock());
    madeCursors().push_back(c);
    return c;
}

bool destroyCursor(Hcursor c) {
    // System cursors are shared by all who load them, so they are refused here, as are unknown
    // handles and a second destroy.
    if (!c || !known(c) || c->systemId || c->destroyed) return false;
    bool shown;
    {
        std::lock_guard<std::recursive_mutex> g(wm::mutex);
        shown = wm::currentCursor == c;
    }
    // The current cursor is replaced by the arrow before its SDL cursor can be freed.
    if (shown) setCursor(loadCursor(IDC_ARROW));
    if (wm::onMainThread()) {
        // Another thread may have replaced this cursor while SDL still shows it. Applying the
        // current choice first makes SDL let go of it before it is freed.
        wm::applyCursor();
        if (c->sdl) SDL_FreeCursor(c->sdl);
        c->sdl = nullptr;
    }
    // The record stays (a stale handle is harmless); its pixels go.
    c->destroyed = true;
    // Swapping with an empty vector gives the memory back; clear() would keep it allocated.
    std::vector<uint32_t>().swap(c->pixels);
    return true;
}

Hcursor setCursor(Hcursor c) {
    // An unknown or destroyed handle acts like null, which hides the cursor.
    if (c && (!known(c) || c->destroyed)) c = nullptr;
    Hcursor old;
    {
        std::lock_guard<std::recursive_mutex> g(wm::mutex);
        // Read and replaced under one lock, so each caller gets back exactly the cursor it
        // displaced.
        old = wm::currentCursor;
        wm::currentCursor = c;
    }
    if (wm::onMainThread())
        wm::applyCursor();
    else
        wm::wake();   // the main thread shows it when it next reads its queue
    return old;
}

Hcursor getCursor() {
    std::lock_guard<std::recursive_mutex> g(wm::mutex);
    return wm::currentCursor;
}

std::string cursorError() {
    // Returns a copy made under the lock. The text is that of the latest failure and is not
    // cleared by a later success.
    std::lock_guard<std::mutex> g(lock());
    return lastError();
}

namespace wm {

void applyCursor() {
    // Returns before anything is recorded as applied, so a cursor chosen before video is up is
    // still shown by a later call.
    if (!onMainThread() || !videoUp) return;
    Hcursor want;
    {
        std::lock_guard<std::recursive_mutex> g(mutex);
        // Copied so that the lock is not held during the SDL calls.
        want = currentCursor;
    }
    if (appliedOnce() && want == appliedCursor()) return;
    appliedOnce() = true;
    appliedCursor() = want;
    if (!want) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    // If the cursor cannot be made, SDL keeps its previous shape, visible. The request still
    // counts as applied and is not repeated until the choice changes.
    if (SDL_Cursor* s = realize(want)) SDL_SetCursor(s);
}

void cursorShutdown() {}

SDL_Surface* iconSurface(Hicon ic) {
    // The surface returned below belongs to the record and lasts until destroyIcon, so the caller
    // must not free it.
    if (!ic || !known(ic) || ic->destroyed || ic->pixels.empty()) return nullptr;
    if (!ic->surface)
        ic->surface = SDL_CreateRGBSurfaceWithFormatFrom(ic->pixels.data(), ic->width, ic->height, 32,
                                                         ic->width * 4, SDL_PIXELFORMAT_ARGB8888);
    return ic->surface;
}

}  // namespace wm

Hicon createIcon(int width, int height, const uint32_t* pixels) {
    if (!pixels || width <= 0 || height <= 0 || width > 1024 || height > 1024) return nullptr;
    auto* ic = new IconData;
    ic->width = width;
    ic->height = height;
    ic->pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    std::lock_guard<std::mutex> g(lock());
    madeIcons().push_back(ic);
    return ic;
}

bool destroyIcon(Hicon ic) {
    if (!ic || !known(ic) || ic->destroyed) return false;
    // Windows that show it have their own copy; the record stays so that a
    // stale handle is harmless.
    ic->destroyed = true;
    // Freed before the pixels, because the surface points into them.
    if (ic->surface) SDL_FreeSurface(ic->surface);
    ic->surface = nullptr;
    std::vector<uint32_t>().swap(ic->pixels);
    return true;
}

bool iconSize(Hicon ic, int* width, int* height) {
    if (!ic || !known(ic) || ic->destroyed) return false;
    // Either pointer may be null when only one measure is wanted. Nothing is written when the call
    // returns false.
    if (width) *width = ic->width;
    if (height) *height = ic->height;
    return true;
}

}  // namespace plat
