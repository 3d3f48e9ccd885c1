// The JPEG decoder's previous output path, kept to check that the real
// decoder still gives exactly its pixels. Pixels of rows it never decoded
// are 0, as in a bitmap.
#pragma once
#include <cstdint>
#include <vector>

struct JpegReferenceImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// False (and possibly a partly decoded picture) as decodeJpeg reports it.
bool decodeJpegReference(const unsigned char* bytes, int length, JpegReferenceImage* out);
