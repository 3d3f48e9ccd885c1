// libFuzzer target: arbitrary bytes through one picture decoder, chosen at
// build time by FUZZ_DECODER (decodeGif, decodePng or decodeJpeg).
#include "gfx/Decoders.h"

#include <cstddef>
#include <cstdint>

// Keeps the pixel reads below from being optimised away.
volatile uint32_t pixelSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    plat::Hbitmap bitmap = nullptr;
    uint32_t* pixels = nullptr;
    bool transparent = false;
    FUZZ_DECODER(data, int(size), &bitmap, &pixels, &transparent);
    if (bitmap) {
        plat::BitmapInfo info;
        plat::getBitmapInfo(bitmap, &info);
        // Read every pixel: the bitmap must really be as large as it says.
        uint32_t sum = 0;
        for (long long i = 0; i < (long long)info.width * info.height; i++) sum += pixels[i];
        pixelSink = sum;
        plat::deleteBitmap(bitmap);
    }
    return 0;
}
