// The JPEG decoder gives exactly the pixels of its previous output path
// (RGB from the library, one scanline at a time, repacked here) for every
// JPEG the game ships and for a corpus of every kind the library reads:
// baseline at each sampling, progressive, arithmetic, restart markers,
// RGB, grey and CMYK, at awkward sizes, whole, truncated and damaged.
#include "decode_fixtures.h"
#include "gfx/Decoders.h"
#include "jpeg_reference.h"
#include "lang/Exception.h"
#include "lang/Object.h"
#include "lang/Streams.h"
#include "lang/String.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

struct Outcome {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // empty: no bitmap
};

Outcome decodeNow(const Bytes& f) {
    Outcome o;
    plat::Hbitmap bmp = nullptr;
    uint32_t* px = nullptr;
    bool transparent = true;
    o.ok = decodeJpeg(f.data(), int(f.size()), &bmp, &px, &transparent);
    EXPECT_FALSE(transparent);
    if (bmp) {
        plat::BitmapInfo info;
        EXPECT_TRUE(plat::getBitmapInfo(bmp, &info));
        o.width = info.width;
        o.height = info.height;
        o.pixels.assign(px, px + size_t(info.width) * size_t(info.height));
        plat::deleteBitmap(bmp);
    }
    return o;
}

// Same outcome, same size, same pixels; the first difference is named.
void expectSame(const Bytes& f, const std::string& what) {
    SCOPED_TRACE(what);
    JpegReferenceImage ref;
    bool refOk = decodeJpegReference(f.data(), int(f.size()), &ref);
    Outcome now = decodeNow(f);
    EXPECT_EQ(now.ok, refOk);
    ASSERT_EQ(now.width, ref.width);
    ASSERT_EQ(now.height, ref.height);
    ASSERT_EQ(now.pixels.size(), ref.pixels.size());
    for (size_t i = 0; i < ref.pixels.size(); i++)
        ASSERT_EQ(now.pixels[i], ref.pixels[i])
            << "pixel " << i % size_t(ref.width) << "," << i / size_t(ref.width) << std::hex << " now 0x"
            << now.pixels[i] << " before 0x" << ref.pixels[i];
}

bool isJpeg(const Bytes& f) { return f.size() > 3 && f[0] == 0xFF && f[1] == 0xD8; }

// A photograph-like picture: gradients, hard edges and noise.
Bytes photo(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> s;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int noise = int(rng() % 41) - 20;
            bool edge = ((x / 5 + y / 7) & 1) != 0;
            s.push_back(std::clamp(x * 255 / std::max(1, w - 1) + noise, 0, 255));
            s.push_back(std::clamp(y * 255 / std::max(1, h - 1) - noise, 0, 255));
            s.push_back(edge ? 220 : 30);
        }
    return netpbm(w, h, 3, 255, s);
}

Bytes run(const std::string& cmd) {
    Bytes out;
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

const char* const kCjpeg = "/usr/bin/cjpeg";

TEST(JpegEquality, EveryShippedJpeg) {
    // The built asset sources (what the resource library, archives and
    // loose files are packed from) ...
    std::string art = QUADRILL_ART_DIR;
    std::vector<std::string> names;
    DIR* dir = opendir(art.c_str());
    ASSERT_NE(dir, nullptr) << art;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".jpg" || n.substr(n.size() - 5) == ".jpeg")) names.push_back(n);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    for (const std::string& n : names) {
        Bytes f = readFile(art + "/" + n);
        ASSERT_TRUE(isJpeg(f)) << n;
        expectSame(f, n);
    }

    // ... and the pictures the asset list names, read as the game reads them.
    std::string bin = std::getenv("QUADRILL_BIN_DIR");
    lang::resourceLibraryName = (bin + "/Quadrill.dll").c_str();
    int shipped = 0;
    for (const char* name : {"+background.jpg", "+board.jpg", "info.jpg"}) {
        Bytes f;
        lang::InputStream* in = nullptr;
        try {
            // As the loader opens them: "+" names are resources of the library.
            in = lang::openAsset(lang::assetPath(lang::String(name), lang::String(bin.c_str())));
            unsigned char buf[8192];
            int n;
            while ((n = in->read(buf, 0, int(sizeof buf))) > 0) f.insert(f.end(), buf, buf + n);
            in->close();
        } catch (lang::Exception* e) {
            e->release();
        }
        if (in) in->release();
        ASSERT_TRUE(isJpeg(f)) << name;
        expectSame(f, name);
        shipped++;
    }
    EXPECT_EQ(shipped, 3);
}

struct Kind {
    const char* name;
    std::string make;   // shell command, PPM on standard input, JPEG on standard output
};

std::vector<Kind> kinds() {
    std::string c = kCjpeg;
    std::string im = std::string(kConvert) + " ppm:- ";
    return {
        {"baseline 2x2", c + " -quality 90"},
        {"baseline 1x1", c + " -quality 95 -sample 1x1"},
        {"baseline 2x1", c + " -quality 85 -sample 2x1"},
        {"baseline 1x2", c + " -quality 85 -sample 1x2"},
        {"baseline 4x2", c + " -quality 75 -sample 4x2"},
        {"quality 100", c + " -quality 100 -sample 1x1"},
        {"optimised", c + " -quality 60 -optimize"},
        {"progressive", c + " -quality 85 -progressive"},
        {"progressive 1x1", c + " -quality 92 -progressive -sample 1x1"},
        {"arithmetic", c + " -quality 88 -arithmetic"},
        {"restart every row", c + " -quality 80 -restart 1"},
        {"restart every 3 blocks", c + " -quality 80 -restart 3B"},
        {"rgb", c + " -quality 90 -rgb"},
        {"grey", c + " -quality 90 -grayscale"},
        {"grey progressive", c + " -quality 90 -grayscale -progressive"},
        {"imagemagick 2x2", im + "-quality 92 -sampling-factor 2x2 jpeg:-"},
        {"imagemagick grey", im + "-colorspace Gray -quality 90 jpeg:-"},
        {"imagemagick cmyk", im + "-colorspace CMYK -quality 95 jpeg:-"},
        {"imagemagick cmyk progressive", im + "-colorspace CMYK -quality 80 -interlace JPEG jpeg:-"},
    };
}

Bytes encode(const Kind& k, const Bytes& ppm, const std::string& tag) {
    std::string in = tempPath("eq_" + tag + ".ppm");
    writeFile(in, ppm);
    return run(k.make + " < '" + in + "'");
}

TEST(JpegEquality, EveryKindAndSize) {
    ASSERT_EQ(access(kCjpeg, X_OK), 0) << "cjpeg (libjpeg-turbo-progs) is needed";
    ASSERT_TRUE(haveImageMagick());
    const int sizes[][2] = {{1, 1}, {7, 5}, {16, 16}, {17, 33}, {37, 29}, {333, 97}, {640, 480}};
    int tag = 0;
    for (const Kind& k : kinds())
        for (const auto& sz : sizes) {
            Bytes f = encode(k, photo(sz[0], sz[1], unsigned(tag)), std::to_string(tag));
            tag++;
            ASSERT_TRUE(isJpeg(f)) << k.name << " " << sz[0] << "x" << sz[1];
            expectSame(f, std::string(k.name) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
        }
}

// Cut short and damaged files: the same pixels, the same partial rows and
// the same result as before.
TEST(JpegEquality, TruncatedAndDamaged) {
    std::mt19937 rng(31);
    int tag = 1000;
    for (const Kind& k : kinds()) {
        Bytes f = encode(k, photo(83, 61, unsigned(tag)), std::to_string(tag));
        tag++;
        ASSERT_TRUE(isJpeg(f)) << k.name;
        size_t sos = 0;
        for (size_t i = 0; i + 1 < f.size(); i++)
            if (f[i] == 0xFF && f[i + 1] == 0xDA) { sos = i; break; }
        ASSERT_GT(sos, 0u) << k.name;
        for (double part : {0.0, 0.1, 0.5, 0.9, 0.999}) {
            size_t cut = std::max<size_t>(2, size_t(double(f.size()) * part));
            expectSame(Bytes(f.begin(), f.begin() + long(cut)), std::string(k.name) + " cut at " + std::to_string(cut));
        }
        for (int trial = 0; trial < 6; trial++) {
            Bytes bad = f;
            for (int flips = 0; flips < 1 + trial; flips++) {
                size_t at = sos + 4 + rng() % (bad.size() - sos - 4);
                bad[at] = (unsigned char)(rng());
            }
            expectSame(bad, std::string(k.name) + " damaged " + std::to_string(trial));
        }
    }
    // Not a JPEG at all, and an empty buffer.
    Bytes junk(100, 0x42);
    expectSame(junk, "junk");
    Outcome none = decodeNow(Bytes{});
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.pixels.empty());
}

}  // namespace
