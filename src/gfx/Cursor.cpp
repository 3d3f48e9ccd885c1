/*
 * Creates the shared cursors during static initialisation: the arrow and the wait cursor are
 * loaded from the system, and the hand is expanded from text art into 32-bit pixels. The reference
 * each one starts with is not released here, so balanced addRef and release calls by components
 * never free them.
 */
#include "gfx/Cursor.h"

#include "platform/Cursor.h"

using lang::classNameIs;

Cursor::Cursor(plat::Hcursor h) : handle(h) {}

bool Cursor::isInstanceOf(const char* name) {
    return classNameIs(name, "Cursor") || Object::isInstanceOf(name);
}

namespace {

// The pointing hand: 'X' black outline, 'o' white, '.' transparent. The
// tip of the index finger is the hot spot (4, 1).
const char* const handArt[Cursor::HAND_SIZE] = {
    "....XX..........................",
    "...XooX.........................",
    "...XooX.........................",
    "...XooX.........................",
    "...XooX.........................",
    "...XooXXX.......................",
    "...XooXooXXX....................",
    "...XooXooXooXX..................",
    "...XooXooXooXoX.................",
    "XX.XooXooXooXooX................",
    "XoXXoooooooooooX................",
    "XooXoooooooooooX................",
    ".XoXoooooooooooX................",
    "..XXoooooooooooX................",
    "..XoooooooooooX.................",
    "...XooooooooooX.................",
    "...XoooooooooX..................",
    "....XooooooooX..................",
    "....XooooooooX..................",
    "....XXXXXXXXXX..................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// Holds the art as rows from top to bottom, with alpha in the top byte of each pixel. Column 4 of
// row 1 is 'o', so pixels[HAND_SIZE + 4] becomes 0xFFFFFFFF, opaque white; a '.' becomes 0, fully
// transparent.
struct HandPicture {
    uint32_t pixels[Cursor::HAND_SIZE * Cursor::HAND_SIZE];
    HandPicture() {
        for (int y = 0; y < Cursor::HAND_SIZE; y++)
            for (int x = 0; x < Cursor::HAND_SIZE; x++) {
                char c = handArt[y][x];
                pixels[y * Cursor::HAND_SIZE + x] =
                    c == 'X' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0u;
            }
    }
};

const HandPicture& hand() {
    // Built on the first call, so the picture is ready whenever it is asked for, including while
    // HAND_CURSOR below is being initialised.
    static const HandPicture picture;
    return picture;
}

}  // namespace

// Points into the static picture, HAND_SIZE times HAND_SIZE values; the caller must not free it.
const uint32_t* Cursor::handPixels() { return hand().pixels; }

Cursor* const HAND_CURSOR = new Cursor(plat::createCursor(
    Cursor::HAND_SIZE, Cursor::HAND_SIZE, Cursor::HAND_HOT_X, Cursor::HAND_HOT_Y, Cursor::handPixels()));
Cursor* const WAIT_CURSOR = new Cursor(plat::loadCursor(plat::IDC_WAIT));
Cursor* const DEFAULT_CURSOR = new Cursor(plat::loadCursor(plat::IDC_ARROW));
