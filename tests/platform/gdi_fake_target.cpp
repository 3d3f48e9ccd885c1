/*
 * Implements the window layer's lock and unlock calls over FakeWindow objects held in memory. A
 * handle is the object's own address, and it counts only while that address is in the registry,
 * which the constructor adds to and the destructor removes from. A successful lock hands out the
 * pixel vector's storage and keeps the window's mutex held until the matching unlock.
 */
#include "gdi_fake_target.h"

#include <algorithm>
#include <set>

namespace {
std::mutex registryLock;
std::set<FakeWindow*>& registry() {
    static std::set<FakeWindow*> r;
    return r;
}
FakeWindow* find(plat::Hwnd h) {
    std::lock_guard<std::mutex> g(registryLock);
    // The pointer is only compared against the set here, so a stale or foreign handle yields null
    // without being dereferenced.
    auto* w = reinterpret_cast<FakeWindow*>(h);
    return registry().count(w) ? w : nullptr;
}
}  // namespace

FakeWindow::FakeWindow(int fbWidth, int fbHeight, int stride) {
    pixels.assign(size_t(stride) * fbHeight, 0);
    target.stride = stride;
    target.fbWidth = fbWidth;
    target.fbHeight = fbHeight;
    target.clientWidth = fbWidth;
    target.clientHeight = fbHeight;
    target.visible = {plat::Rect{0, 0, fbWidth, fbHeight}};
    std::lock_guard<std::mutex> g(registryLock);
    registry().insert(this);
}

FakeWindow::~FakeWindow() {
    std::lock_guard<std::mutex> g(registryLock);
    registry().erase(this);
}

namespace plat {

bool lockWindowTarget(Hwnd hwnd, WindowTarget& out) {
    FakeWindow* w = find(hwnd);
    if (!w || !w->alive) return false;
    w->lock.lock();
    ++w->lockDepth;
    ++w->locks;
    out = w->target;
    out.pixels = w->pixels.data();
    return true;
}

void unlockWindowTarget(Hwnd hwnd, const Rect& changed) {
    FakeWindow* w = find(hwnd);
    if (!w) return;
    if (!changed.empty()) w->changes.push_back(changed);
    --w->lockDepth;
    w->lock.unlock();
}

}  // namespace plat
