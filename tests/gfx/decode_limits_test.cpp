// Hostile sizes: files of a few hundred bytes that declare huge pictures or
// huge chunks must be refused before anything is allocated for them.
#include "decode_fixtures.h"
#include "gfx/Decoders.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace fixtures;

namespace {

struct Decoded {
    bool ok = false;
    bool bitmap = false;
    int width = 0, height = 0;
};

Decoded decodeWith(bool (*decoder)(const unsigned char*, int, plat::Hbitmap*, uint32_t**, bool*), const Bytes& b) {
    plat::Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    bool t = false;
    Decoded d;
    d.ok = decoder(b.data(), int(b.size()), &bmp, &px, &t);
    if (bmp) {
        plat::BitmapInfo info;
        plat::getBitmapInfo(bmp, &info);
        d.bitmap = true;
        d.width = info.width;
        d.height = info.height;
        plat::deleteBitmap(bmp);
    }
    return d;
}

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (24 - 8 * i));
}

uint32_t get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// A chunk with its CRC, as libpng checks it.
Bytes pngChunk(const char* type, const Bytes& data, uint32_t declared) {
    Bytes c(8);
    put32(c, 0, declared);
    std::memcpy(c.data() + 4, type, 4);
    c.insert(c.end(), data.begin(), data.end());
    uLong crc = crc32(0, c.data() + 4, uInt(4 + data.size()));
    c.resize(c.size() + 4);
    put32(c, c.size() - 4, uint32_t(crc));
    return c;
}

// Offset of the chunk of this type (its length field).
size_t findChunk(const Bytes& png, const char* type) {
    size_t pos = 8;
    while (pos + 8 <= png.size()) {
        if (std::memcmp(png.data() + pos + 4, type, 4) == 0) return pos;
        pos += 12 + get32(png, pos);
    }
    return 0;
}

Bytes smallPng() {
    std::string in = tempPath("limits.ppm"), out = tempPath("limits.png");
    writeFile(in, netpbm(4, 3, 3, 255, std::vector<int>(36, 200)));
    convert("'" + in + "' '" + out + "'");
    return readFile(out);
}

}  // namespace

TEST(DecodeLimits, TheLimitIsFarAboveEveryShippedPicture) {
    EXPECT_GE(kMaxPicturePixels, 10ll * 640 * 480);
    EXPECT_LE(kMaxPicturePixels, 1ll << 22);
}

// The reproducer: a valid picture, then a text chunk after IDAT that
// declares 636 MB it does not have. libpng would allocate for it.
TEST(DecodeLimits, PngChunkLongerThanTheFileIsRefusedBeforeLibpng) {
    Bytes png = smallPng();
    ASSERT_GT(png.size(), 40u);
    ASSERT_TRUE(pngChunksFit(png.data(), int(png.size())));
    Decoded good = decodeWith(decodePng, png);
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.width, 4);

    size_t iend = findChunk(png, "IEND");
    ASSERT_GT(iend, 0u);
    auto withChunk = [&](const Bytes& chunk) {
        Bytes b(png.begin(), png.begin() + long(iend));
        b.insert(b.end(), chunk.begin(), chunk.end());
        b.insert(b.end(), png.begin() + long(iend), png.end());
        return b;
    };
    Bytes text{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    struct { const char* what; Bytes file; bool fits; } cases[] = {
        {"a text chunk of its true length", withChunk(pngChunk("tEXt", text, uint32_t(text.size()))), true},
        {"a text chunk declaring 636 MB", withChunk(pngChunk("tEXt", text, 636u << 20)), false},
        {"a text chunk declaring 2^32 - 1", withChunk(pngChunk("tEXt", text, 0xFFFFFFFFu)), false},
        {"one byte too long", withChunk(pngChunk("tEXt", text, uint32_t(text.size()) + 1 + 4 + 12)), false},
        {"cut inside the picture data",
         Bytes(png.begin(), png.begin() + long(findChunk(png, "IDAT") + 10)), false},
    };
    for (auto& c : cases) {
        EXPECT_EQ(pngChunksFit(c.file.data(), int(c.file.size())), c.fits) << c.what;
        Decoded d = decodeWith(decodePng, c.file);
        EXPECT_EQ(d.ok, c.fits) << c.what;
        if (!c.fits) {
            EXPECT_FALSE(d.bitmap) << c.what;
        }
    }
}

// Tiny files declaring pictures just over the limit give nothing; at the
// limit they still decode (the rest of the picture is the decoder's fill).
TEST(DecodeLimits, DeclaredSizesAboveTheLimitAreRefused) {
    const int side = 2048;   // side * side is the limit
    ASSERT_EQ((long long)side * side, kMaxPicturePixels);

    // JPEG: the frame header's height and width.
    std::string in = tempPath("limits_j.ppm"), out = tempPath("limits_j.jpg");
    writeFile(in, netpbm(16, 16, 3, 255, std::vector<int>(768, 90)));
    convert("'" + in + "' -quality 80 '" + out + "'");
    Bytes jpeg = readFile(out);
    size_t sof = 0;
    for (size_t i = 2; i + 9 < jpeg.size(); i++)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { sof = i; break; }
    ASSERT_GT(sof, 0u);
    auto jpegOf = [&](int w, int h) {
        Bytes b = jpeg;
        b[sof + 5] = (unsigned char)(h >> 8);
        b[sof + 6] = (unsigned char)h;
        b[sof + 7] = (unsigned char)(w >> 8);
        b[sof + 8] = (unsigned char)w;
        return b;
    };

    // PNG: IHDR's width and height, with the CRC made good again.
    Bytes png = smallPng();
    auto pngOf = [&](uint32_t w, uint32_t h) {
        Bytes b = png;
        put32(b, 16, w);
        put32(b, 20, h);
        uLong crc = crc32(0, b.data() + 12, 17);
        put32(b, 29, uint32_t(crc));
        return b;
    };

    // GIF: the logical screen.
    auto gifOf = [&](int w, int h) {
        GifFrame f;
        f.width = 1;
        f.height = 1;
        f.data = lzwUncompressed(2, {1});
        return gifFile("89a", w, h, {0, 0, 0, 255, 255, 255}, f);
    };

    struct { const char* what; Bytes file; bool (*decoder)(const unsigned char*, int, plat::Hbitmap*, uint32_t**, bool*); bool bitmap; } cases[] = {
        {"JPEG 8192 x 8192", jpegOf(8192, 8192), decodeJpeg, false},
        {"JPEG 2049 x 2048", jpegOf(2049, 2048), decodeJpeg, false},
        {"JPEG 65535 x 65535", jpegOf(65535, 65535), decodeJpeg, false},
        {"JPEG 2048 x 2048", jpegOf(2048, 2048), decodeJpeg, true},
        {"PNG 8192 x 8192", pngOf(8192, 8192), decodePng, false},
        {"PNG 2049 x 2048", pngOf(2049, 2048), decodePng, false},
        {"GIF 65535 x 65535", gifOf(65535, 65535), decodeGif, false},
        {"GIF 2049 x 2048", gifOf(2049, 2048), decodeGif, false},
        {"GIF 2048 x 2048", gifOf(2048, 2048), decodeGif, true},
    };
    for (auto& c : cases) {
        Decoded d = decodeWith(c.decoder, c.file);
        EXPECT_EQ(d.bitmap, c.bitmap) << c.what;
        if (!c.bitmap) {
            EXPECT_FALSE(d.ok) << c.what;
        }
    }
}
