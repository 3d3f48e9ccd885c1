// A mouse cursor. The object only lends its handle: it never destroys it.
#pragma once
#include "lang/Object.h"
#include "platform/Types.h"
#include <cstdint>

class Cursor : public lang::Object {
public:
    explicit Cursor(plat::Hcursor handle);
    bool isInstanceOf(const char* name) override;
    plat::Hcursor getHandle() const { return handle; }

    // The hand's picture (0xAARRGGBB, 32 x 32) and hot spot, for tests.
    enum : int { HAND_SIZE = 32, HAND_HOT_X = 4, HAND_HOT_Y = 1 };
    static const uint32_t* handPixels();

private:
    plat::Hcursor handle;
};

// Built during static initialisation and kept for the program's life.
// HAND_CURSOR: our own white pointing hand with a black outline, hot spot
// (4, 1). WAIT_CURSOR and DEFAULT_CURSOR: the system's wait and arrow.
extern Cursor* const HAND_CURSOR;
extern Cursor* const WAIT_CURSOR;
extern Cursor* const DEFAULT_CURSOR;
