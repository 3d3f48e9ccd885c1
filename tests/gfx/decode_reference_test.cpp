// The decoders against ImageMagick: the corpus is made at test time with
// /usr/bin/convert and ImageMagick's own decode is the reference.
#include "decode_fixtures.h"
#include "gfx/Decoders.h"
#include "gfx/Image.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fixtures;

namespace {

// Encodes small generated pictures with convert, then decodes each file twice, through Image and
// through ImageMagick, and compares the results pixel by pixel. Both sides read the finished file,
// so whatever convert changes while encoding cannot cause a mismatch. GIF expectations go through
// gifGamma15, PNG must match exactly, and JPEG may differ by a tolerance set for each case. One
// generator with a fixed seed feeds the random pictures, so their content depends on which tests
// and table rows ran before. The fixture skips its tests where ImageMagick is missing.
std::mt19937 rng(12345);

// Random pixels drawn from `colours` random colours (plus alpha when asked).
Bytes randomPicture(int w, int h, int channels, int maxval, int colours) {
    // Needs at least one colour, since the index range below runs from 0 to colours - 1.
    std::vector<std::vector<int>> palette(colours);
    std::uniform_int_distribution<int> any(0, maxval);
    for (auto& c : palette) {
        for (int i = 0; i < channels; i++) c.push_back(any(rng));
        // The entry's index in the palette decides its value: entry 0 becomes 0 and entry 1
        // becomes maxval. The random value is still drawn first and then overwritten.
        if (colours <= 2 && channels == 1) c[0] = (&c - &palette[0]) * maxval;   // 1-bit grey: black and white
    }
    std::vector<int> samples;
    std::uniform_int_distribution<int> pick(0, colours - 1);
    for (int i = 0; i < w * h; i++) {
        // The first pixels walk through the palette in order and the rest pick at random. This
        // reaches the whole palette only if the picture has enough pixels: 20x16 gives 320 for 256
        // colours, but 13x9 asked for 200 colours uses just the first 117.
        const auto& c = palette[size_t(i < colours ? i : pick(rng))];   // every colour appears
        samples.insert(samples.end(), c.begin(), c.end());
    }
    return netpbm(w, h, channels, maxval, samples);
}

// Grey levels exactly representable at `depth` bits.
Bytes greyLevels(int w, int h, int depth) {
    std::vector<int> samples;
    // 255 divides evenly by 1, 3 and 15, so depths 1, 2 and 4 scale without rounding: depth 2
    // yields 0, 85, 170 and 255. That lets the encoder store the samples at the low depth without
    // loss.
    int levels = (1 << depth) - 1;
    std::uniform_int_distribution<int> pick(0, levels);
    for (int i = 0; i < w * h; i++) samples.push_back(pick(rng) * 255 / levels);
    return netpbm(w, h, 1, 255, samples);
}

// A copy of the decoder's results that stays valid after the Image is gone.
struct Decoded {
    int width = 0, height = 0;
    bool compositing = false;
    std::vector<uint32_t> pixels;
};

Decoded decodeWithImage(const Bytes& file) {
    Image img(file.data(), int(file.size()));
    Decoded d;
    d.width = img.getWidth();
    d.height = img.getHeight();
    d.compositing = img.isCompositing();
    // An image without pixels leaves the vector empty rather than copying from null.
    if (img.getPixels()) d.pixels.assign(img.getPixels(), img.getPixels() + d.width * d.height);
    return d;
}

class ReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test calls convert when it is
        // absent.
        if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed at /usr/bin/convert";
    }
};

// ---- GIF ----

struct GifCase {
    const char* name;
    int w, h, colours;
    const char* options;        // convert options before the output file
    const char* format;         // output prefix: "GIF:" or "GIF87:"
    // Selects the drawing option that clears a colour, and also sets what the test expects: the
    // compositing flag and at least one transparent pixel.
    bool transparent;
};

TEST_F(ReferenceTest, GifMatchesImageMagickAfterGamma) {
    const GifCase cases[] = {
        {"1bit", 9, 5, 2, "", "GIF:", false},
        {"2bit", 10, 6, 4, "", "GIF:", false},
        {"3bit", 11, 7, 8, "", "GIF:", false},
        {"4bit", 12, 8, 16, "", "GIF:", false},
        {"5bit", 13, 9, 32, "", "GIF:", false},
        {"6bit", 16, 9, 64, "", "GIF:", false},
        {"7bit", 16, 12, 128, "", "GIF:", false},
        {"8bit", 20, 16, 256, "", "GIF:", false},
        {"87a", 12, 8, 16, "", "GIF87:", false},
        {"interlaced", 7, 19, 16, "-interlace GIF", "GIF:", false},
        {"interlaced87a", 5, 11, 4, "-interlace GIF", "GIF87:", false},
        {"transparent", 12, 10, 8, "-transparent-color black", "GIF:", true},
        // Noise through a full table: clear codes and 12-bit codes.
        {"large", 160, 120, 256, "", "GIF:", false},
    };
    for (const GifCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = tempPath(std::string("gif_") + c.name + ".ppm");
        std::string out = tempPath(std::string("gif_") + c.name + ".gif");
        writeFile(in, randomPicture(c.w, c.h, 3, 255, c.colours));
        std::string opts = c.options;
        if (c.transparent) {
            // Make the first colour (the top-left pixel's) transparent.
            opts = "-fill none -draw 'color 0,0 replace'";
        }
        // Dithering is off, so reducing the colours maps each pixel on its own and does not spread
        // errors to its neighbours.
        convert("'" + in + "' " + opts + " +dither -colors " + std::to_string(c.colours) + " " + c.format + "'" + out + "'");
        Bytes file = readFile(out);
        // A GIF starts with a 6-byte signature and a 7-byte screen descriptor. Checking the length
        // first keeps the memcmp inside the buffer.
        ASSERT_GT(file.size(), 13u);
        ASSERT_EQ(std::memcmp(file.data(), std::string(c.format) == "GIF87:" ? "GIF87a" : "GIF89a", 6), 0);
        std::vector<uint16_t> ref = referenceRgba16(out);
        Decoded d = decodeWithImage(file);
        ASSERT_EQ(d.width, c.w);
        ASSERT_EQ(d.height, c.h);
        // Four samples per pixel, in the order red, green, blue, alpha; the loop below indexes by
        // that layout.
        ASSERT_EQ(ref.size(), size_t(c.w * c.h * 4));
        EXPECT_EQ(d.compositing, c.transparent);
        int transparentSeen = 0;
        for (int i = 0; i < c.w * c.h; i++) {
            uint32_t want;
            if (ref[4 * i + 3] == 0) {
                // A transparent pixel must come out as 0 in all four bytes, whatever colour the
                // reference reports for it.
                want = 0;
                transparentSeen++;
            } else {
                // The reference has 16-bit samples, so the shift takes the high byte before the
                // gamma step. The result is packed as ARGB with full alpha.
                want = 0xFF000000u | uint32_t(gifGamma15(ref[4 * i] >> 8)) << 16 |
                       uint32_t(gifGamma15(ref[4 * i + 1] >> 8)) << 8 | uint32_t(gifGamma15(ref[4 * i + 2] >> 8));
            }
            ASSERT_EQ(d.pixels[size_t(i)], want) << "pixel " << i;
        }
        // Keeps the transparent case from passing without a single transparent pixel, and the
        // opaque cases from containing one.
        EXPECT_EQ(transparentSeen > 0, c.transparent);
    }
}

// Files ImageMagick never writes, checked against its decode all the same.
TEST_F(ReferenceTest, GifLocalTableAndFullLzwTable) {
    // A local table that differs from the global one, on a frame at (0, 0).
    GifFrame f;
    f.width = 6;
    f.height = 4;
    // Four RGB entries. None of them equals a colour of the global table below, so using the wrong
    // table shows at once.
    f.localTable = {10, 20, 30, 200, 100, 50, 255, 255, 255, 0, 128, 64};
    std::vector<int> idx;
    // Steps through the table backwards, 0, 3, 2, 1 and round again, so each entry is used six
    // times in the 24 pixels.
    for (int i = 0; i < 24; i++) idx.push_back((i * 7) % 4);
    f.data = lzwUncompressed(2, idx);
    Bytes local = gifFile("89a", 6, 4, {1, 2, 3, 4, 5, 6}, f);

    // Root codes without a clear until the table is full at 4096 entries,
    // then more codes at 12 bits, then a clear and a few more.
    GifFrame g;
    g.width = 64;
    g.height = 70;
    // With 2-bit roots, 0 to 3 are colours, 4 is the clear code and 5 the end code; the first free
    // table entry is 6.
    std::vector<int> codes{4};
    // The first code after a clear adds no entry and each later one adds one, so the 4091st code
    // fills entry 4095. The remaining 209 codes arrive while the table is full. Only colours 0 to
    // 2 are used here.
    for (int i = 0; i < 4300; i++) codes.push_back(i % 3);
    codes.push_back(4);
    // Completes the 4480 pixels with 180 of colour 3, which appears nowhere earlier, so a
    // mishandled clear shows up as a wrong colour in the tail.
    for (int i = 0; i < 64 * 70 - 4300; i++) codes.push_back(3);
    codes.push_back(5);
    g.data = packCodes(2, codes);
    Bytes full = gifFile("89a", 64, 70, {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}, g);

    for (const Bytes* file : {&local, &full}) {
        std::string path = tempPath(file == &local ? "local.gif" : "full.gif");
        writeFile(path, *file);
        std::vector<uint16_t> ref = referenceRgba16(path);
        Decoded d = decodeWithImage(*file);
        // Ties both buffers to the same pixel count before the loop indexes them.
        ASSERT_EQ(ref.size(), d.pixels.size() * 4) << path;
        for (size_t i = 0; i < d.pixels.size(); i++) {
            uint32_t want = 0xFF000000u | uint32_t(gifGamma15(ref[4 * i] >> 8)) << 16 |
                            uint32_t(gifGamma15(ref[4 * i + 1] >> 8)) << 8 | uint32_t(gifGamma15(ref[4 * i + 2] >> 8));
            ASSERT_EQ(d.pixels[i], want) << path << " pixel " << i;
        }
    }
}

// ---- PNG ----

struct PngCase {
    const char* name;
    // Values as stored in the PNG header: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with
    // alpha.
    int colourType, depth;
    // A colour count of 0 gives every pixel its own random entry. Grey below 8 bits ignores the
    // count and uses greyLevels.
    int channels, maxval, colours;   // the source picture
    bool interlace;
    // Not the same as having an alpha channel: the grey-with-alpha cases expect false, although
    // their alpha values are still compared.
    bool expectCompositing;
};

TEST_F(ReferenceTest, PngMatchesImageMagickExactly) {
    const PngCase cases[] = {
        {"grey1", 0, 1, 1, 255, 2, false, false},
        {"grey2", 0, 2, 1, 255, 0, false, false},
        {"grey4", 0, 4, 1, 255, 0, false, false},
        {"grey8", 0, 8, 1, 255, 0, false, false},
        {"grey16", 0, 16, 1, 65535, 0, false, false},
        {"rgb8", 2, 8, 3, 255, 0, false, false},
        {"rgb16", 2, 16, 3, 65535, 0, false, false},
        {"palette1", 3, 1, 3, 255, 2, false, false},
        {"palette2", 3, 2, 3, 255, 4, false, false},
        {"palette4", 3, 4, 3, 255, 16, false, false},
        {"palette8", 3, 8, 3, 255, 200, false, false},
        {"palette_trns", 3, 8, 4, 255, 12, false, true},
        {"greyalpha8", 4, 8, 2, 255, 0, false, false},
        {"greyalpha16", 4, 16, 2, 65535, 0, false, false},
        {"rgba8", 6, 8, 4, 255, 0, false, true},
        {"rgba16", 6, 16, 4, 65535, 0, false, true},
        {"rgb8_adam7", 2, 8, 3, 255, 0, true, false},
        {"rgba8_adam7", 6, 8, 4, 255, 0, true, true},
    };
    // A width of 13 leaves the last byte of a row partly filled at low depths: 13 bits at depth 1,
    // 26 at depth 2, 52 at depth 4.
    const int W = 13, H = 9;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = tempPath(std::string("png_") + c.name + (c.channels == 1 ? ".pgm" : c.channels == 3 ? ".ppm" : ".pam"));
        std::string out = tempPath(std::string("png_") + c.name + ".png");
        Bytes src;
        if (c.channels == 1 && c.depth < 8) src = greyLevels(W, H, c.depth);
        else if (c.colours) src = randomPicture(W, H, c.channels, c.maxval, c.colours);
        else src = randomPicture(W, H, c.channels, c.maxval, W * H);
        writeFile(in, src);
        // ImageMagick drops the alpha of an explicit palette type; PNG8 keeps it as tRNS.
        bool png8 = c.colourType == 3 && c.channels == 4;
        convert("'" + in + "' " + (c.interlace ? "-interlace PNG " : "") +
                (png8 ? std::string("PNG8:") : "-define png:color-type=" + std::to_string(c.colourType) +
                                                   " -define png:bit-depth=" + std::to_string(c.depth) +
                                                   " -define png:exclude-chunk=bKGD ") +
                "'" + out + "'");
        Bytes file = readFile(out);
        // The 8-byte signature plus the 25-byte IHDR chunk make 33 bytes. IHDR's data starts at
        // 16, which puts depth at 24, colour type at 25 and interlace at 28.
        ASSERT_GT(file.size(), 33u);
        // The corpus really has the colour type and depth we meant.
        ASSERT_EQ(int(file[24]), c.depth);
        ASSERT_EQ(int(file[25]), c.colourType);
        ASSERT_EQ(int(file[28]), c.interlace ? 1 : 0);
        // Palette transparency sits in a chunk of its own, so the header fields above cannot prove
        // that it was written.
        if (std::string(c.name) == "palette_trns") {
            std::string s(file.begin(), file.end());
            ASSERT_NE(s.find("tRNS"), std::string::npos);
        }
        std::vector<uint16_t> ref = referenceRgba16(out);
        Decoded d = decodeWithImage(file);
        ASSERT_EQ(d.width, W);
        ASSERT_EQ(d.height, H);
        ASSERT_EQ(ref.size(), size_t(W * H * 4));
        EXPECT_EQ(d.compositing, c.expectCompositing);
        for (int i = 0; i < W * H; i++) {
            // 16-bit samples keep their high byte.
            uint32_t want = uint32_t(ref[4 * i + 3] >> 8) << 24 | uint32_t(ref[4 * i] >> 8) << 16 |
                            uint32_t(ref[4 * i + 1] >> 8) << 8 | uint32_t(ref[4 * i + 2] >> 8);
            // Unlike the GIF test, this has no special case for alpha 0: the colour under a fully
            // transparent pixel must match too.
            ASSERT_EQ(d.pixels[size_t(i)], want) << "pixel " << i;
        }
    }
}

// ---- JPEG ----

// A smooth picture with some edges, as photographs have.
Bytes photo(int w, int h) {
    std::vector<int> s;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Dividing by w - 1 makes the ramp end at exactly 255 in the last column, so both
            // dimensions must be at least 2.
            s.push_back((x * 255) / (w - 1));
            s.push_back((y * 255) / (h - 1));
            // A checkerboard of 8-pixel squares: (0,0) gives 40, (8,0) gives 200 and (8,8) gives
            // 40 again.
            s.push_back(((x / 8 + y / 8) & 1) ? 200 : 40);
        }
    return netpbm(w, h, 3, 255, s);
}

struct JpegCase {
    const char* name;
    const char* options;
    // Largest difference allowed in any one colour channel, on the 0 to 255 scale.
    int tolerance;
};

TEST_F(ReferenceTest, JpegMatchesImageMagickWithinIdctTolerance) {
    const JpegCase cases[] = {
        {"baseline", "-quality 90", 3},
        {"baseline444", "-quality 95 -sampling-factor 1x1", 3},
        {"progressive", "-quality 85 -interlace JPEG", 3},
        {"grey", "-quality 90 -colorspace Gray", 3},
        {"cmyk", "-quality 95 -colorspace CMYK", 8},
    };
    // Neither side is a multiple of 8, so the blocks at the right and bottom edges reach past the
    // picture and must be cropped.
    const int W = 37, H = 29;
    std::string in = tempPath("jpeg_src.ppm");
    writeFile(in, photo(W, H));
    for (const JpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = tempPath(std::string("jpeg_") + c.name + ".jpg");
        convert("'" + in + "' " + c.options + " '" + out + "'");
        Bytes file = readFile(out);
        ASSERT_GT(file.size(), 100u);
        std::vector<uint16_t> ref = referenceRgba16(out);
        Decoded d = decodeWithImage(file);
        ASSERT_EQ(d.width, W);
        ASSERT_EQ(d.height, H);
        ASSERT_EQ(ref.size(), size_t(W * H * 4));
        EXPECT_FALSE(d.compositing);
        int worst = 0;
        for (int i = 0; i < W * H; i++) {
            uint32_t p = d.pixels[size_t(i)];
            ASSERT_EQ(p >> 24, 255u);
            for (int ch = 0; ch < 3; ch++) {
                int ours = int(p >> (16 - 8 * ch)) & 255;
                // Rounds 16 bits to the nearest 8-bit value, as 255 * 257 is 65535: 32768 becomes
                // 32896 / 257 = 128. Channel 0 is red, in bits 16 to 23 of our pixel.
                int theirs = (ref[4 * i + ch] + 128) / 257;
                worst = std::max(worst, std::abs(ours - theirs));
            }
        }
        // Checked once per picture, so a failure reports the largest error and not merely the
        // first.
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(ReferenceTest, JpegTruncatedAfterHeaderKeepsFullSize) {
    const int W = 40, H = 32;
    std::string in = tempPath("jpeg_trunc.ppm"), out = tempPath("jpeg_trunc.jpg");
    writeFile(in, photo(W, H));
    convert("'" + in + "' -quality 90 '" + out + "'");
    Bytes file = readFile(out);
    // Cut a few bytes into the scan data, just past the start-of-scan header.
    size_t sos = 0;
    for (size_t i = 0; i + 1 < file.size(); i++)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) { sos = i; break; }
    // A file without the marker leaves the position at 0 and stops here, before the offsets below
    // are used.
    ASSERT_GT(sos, 0u);
    // The big-endian length counts its own two bytes but not the marker's, so scan data begins at
    // sos + 2 + headerLen. A scan of three components has length 12 and its data starts 14 bytes
    // after the marker.
    size_t headerLen = size_t(file[sos + 2] << 8 | file[sos + 3]);
    // With 0 extra bytes there is no scan data at all, yet a bitmap of the full size is still
    // required.
    for (size_t extra : {size_t(0), size_t(40)}) {
        Bytes cut(file.begin(), file.begin() + long(sos + 2 + headerLen + extra));
        Image img(cut.data(), int(cut.size()));
        EXPECT_TRUE(img.hasBitmap()) << extra;
        EXPECT_EQ(img.getWidth(), W);
        EXPECT_EQ(img.getHeight(), H);
    }
    // Cut inside the header: no picture at all.
    Bytes header(file.begin(), file.begin() + long(sos));
    Image none(header.data(), int(header.size()));
    EXPECT_FALSE(none.hasBitmap());
}

}  // namespace
