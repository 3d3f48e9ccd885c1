/*
 * Moves text to and from SDL's clipboard; a call from another thread runs itself again on the main
 * thread.
 */
#include "platform/Clipboard.h"

#include "platform/WindowInternal.h"

#include <SDL.h>

namespace plat {

bool setClipboardText(const std::string& text) {
    // While the main thread's id is still 0, the call goes ahead on the current thread.
    if (!wm::onMainThread() && mainThreadId() != 0)
        return wm::callOnMainThread([text] { return LResult(setClipboardText(text) ? 1 : 0); }) != 0;
    if (!wm::ensureVideo()) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string clipboardText() {
    if (!wm::onMainThread() && mainThreadId() != 0) {
        std::string out;
        wm::callOnMainThread([&out] {
            out = clipboardText();
            return LResult(0);
        });
        return out;
    }
    if (!wm::ensureVideo() || !SDL_HasClipboardText()) return std::string();
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    // The text is SDL's allocation, so it is freed after the copy.
    SDL_free(t);
    return out;
}

}  // namespace plat
