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

// The GIF palette's gamma 1.5 mapping of one channel value.
int gifGamma15(int v);
