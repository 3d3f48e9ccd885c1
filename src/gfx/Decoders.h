// The picture decoders. Each turns an in-memory file into a 32-bit
// top-down bitmap (0xAARRGGBB). True when the picture came out complete;
// a bitmap may be left (partly filled, the rest 0) even when false.
#pragma once
#include "platform/Gdi.h"
#include <cstdint>

bool decodeGif(const unsigned char* bytes, int length, plat::Hbitmap* bitmap,
               uint32_t** pixels, bool* hasTransparency);
bool decodePng(const unsigned char* bytes, int length, plat::Hbitmap* bitmap,
               uint32_t** pixels, bool* hasTransparency);
// Never reports transparency.
bool decodeJpeg(const unsigned char* bytes, int length, plat::Hbitmap* bitmap,
                uint32_t** pixels, bool* hasTransparency);

// The largest picture any decoder makes: 2048 x 2048 pixels (16 MB of
// bitmap). The biggest shipped picture is 640 x 480; anything larger is a
// damaged or hostile file and is refused before anything is allocated.
const long long kMaxPicturePixels = 1ll << 22;

// True when every PNG chunk's declared length fits in the bytes that follow
// it, so a tiny file cannot make libpng allocate for data it does not have.
bool pngChunksFit(const unsigned char* bytes, int length);

// The GIF palette's gamma 1.5 mapping of one channel value.
int gifGamma15(int v);
