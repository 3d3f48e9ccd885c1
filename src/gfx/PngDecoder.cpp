// PNG through libpng, read from memory, expanded to 8-bit BGR(A).
#include "gfx/Decoders.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (count > r->size - r->position) {
        // Never read past the buffer: a truncated file is a libpng error.
        png_error(png, "read past the end of the data");
    }
    std::memcpy(out, r->data + r->position, count);
    r->position += count;
}

// libpng itself would accept pictures of a million pixels square; refuse
// them before it allocates rows.
bool plausibleSize(const unsigned char* bytes, int length) {
    if (length < 24) return true;   // libpng reports the truncation itself
    if (std::memcmp(bytes + 12, "IHDR", 4) != 0) return true;
    unsigned long long w = be32(bytes + 16), h = be32(bytes + 20);
    return w * h <= (unsigned long long)kMaxPicturePixels;
}

}  // namespace

// Walks the chunks after the 8-byte signature up to IEND. A file that ends
// inside a chunk header is left to libpng, which reports the truncation.
bool pngChunksFit(const unsigned char* bytes, int length) {
    if (!bytes || length < 8) return true;
    size_t pos = 8, size = size_t(length);
    while (size - pos >= 8) {
        uint32_t len = be32(bytes + pos);
        bool end = std::memcmp(bytes + pos + 4, "IEND", 4) == 0;
        pos += 8;
        if (len > size - pos) return false;
        if (size - pos - len < 4) return true;   // cut inside the CRC: libpng says so
        pos += size_t(len) + 4;
        if (end) return true;
    }
    return true;
}

bool decodePng(const unsigned char* bytes, int length, plat::Hbitmap* bitmap, uint32_t** pixels,
               bool* hasTransparency) {
    *bitmap = nullptr;
    *pixels = nullptr;
    *hasTransparency = false;
    if (!bytes || length <= 0 || !plausibleSize(bytes, length) || !pngChunksFit(bytes, length)) return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemoryReader reader{bytes, size_t(length), 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_set_sig_bytes(png, 0);
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_BGR, nullptr);

    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    const int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    uint32_t* px = nullptr;
    plat::Hbitmap bmp = plat::createDIBSection(width, height, &px);
    if (bmp && rows) {
        for (int y = 0; y < height; y++) {
            const unsigned char* s = rows[y];
            uint32_t* d = px + (long long)y * width;
            switch (channels) {
            case 1:
                for (int x = 0; x < width; x++) d[x] = 0xFF000000u | (uint32_t(s[x]) * 0x010101u);
                break;
            case 2:
                for (int x = 0; x < width; x++)
                    d[x] = (uint32_t(s[2 * x + 1]) << 24) | (uint32_t(s[2 * x]) * 0x010101u);
                break;
            case 3:
                for (int x = 0; x < width; x++)
                    d[x] = 0xFF000000u | (uint32_t(s[3 * x + 2]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x];
                break;
            case 4:
                for (int x = 0; x < width; x++)
                    d[x] = (uint32_t(s[4 * x + 3]) << 24) | (uint32_t(s[4 * x + 2]) << 16) |
                           (uint32_t(s[4 * x + 1]) << 8) | s[4 * x];
                break;
            default:
                break;   // nothing we know: the pixels stay 0
            }
        }
        *hasTransparency = channels == 4;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    *bitmap = bmp;
    *pixels = px;
    return bmp != nullptr;
}
