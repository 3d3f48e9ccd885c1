// Test fixtures for the decoders: temporary files, ImageMagick as the
// independent decoder and encoder, and a tiny GIF writer for the cases
// ImageMagick never writes (local tables, odd frames, hand-made codes).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>
#include "scratch_dir.h"

namespace fixtures {

using Bytes = std::vector<unsigned char>;

inline const std::string& tempDir() {
    return testutil::processScratchDir("decode");
}

inline std::string tempPath(const std::string& name) { return tempDir() + "/" + name; }

inline void writeFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

inline Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The real ImageMagick, by full path (another "convert" may come first on PATH).
inline const char* kConvert = "/usr/bin/convert";

inline bool haveImageMagick() { return access(kConvert, X_OK) == 0; }

// Runs convert with the arguments (file names quoted by the caller) and
// returns its standard output.
inline Bytes convert(const std::string& args) {
    std::string cmd = std::string(kConvert) + " " + args + " 2>/dev/null";
    Bytes out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

// ImageMagick's decode of a file as 16-bit RGBA samples, 4 per pixel.
inline std::vector<uint16_t> referenceRgba16(const std::string& file) {
    Bytes raw = convert("'" + file + "' -depth 16 -endian MSB rgba:-");
    std::vector<uint16_t> v(raw.size() / 2);
    for (size_t i = 0; i < v.size(); i++) v[i] = uint16_t(raw[2 * i] << 8 | raw[2 * i + 1]);
    return v;
}

// A binary PPM (P6) or PAM with alpha, 8 or 16 bits per sample.
inline Bytes netpbm(int w, int h, int channels, int maxval, const std::vector<int>& samples) {
    std::string head;
    if (channels == 1) head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    else if (channels == 3) head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    else
        head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
               std::to_string(channels) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " +
               (channels == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    Bytes b(head.begin(), head.end());
    for (int s : samples) {
        if (maxval > 255) b.push_back((unsigned char)(s >> 8));
        b.push_back((unsigned char)s);
    }
    return b;
}

// ---- a minimal GIF writer ----

struct BitWriter {
    Bytes data;
    uint32_t acc = 0;
    int bits = 0;
    void put(int code, int width) {
        acc |= uint32_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            data.push_back((unsigned char)acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    void flush() {
        if (bits > 0) data.push_back((unsigned char)acc);
        acc = 0;
        bits = 0;
    }
};

// Packs codes as the decoder reads them: the width follows the table
// growth of a decoder that adds one entry per code after the first since
// the last clear.
inline Bytes packCodes(int minCodeSize, const std::vector<int>& codes) {
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1, next = clear + 2;
    bool first = true;
    BitWriter w;
    for (int c : codes) {
        w.put(c, width);
        if (c == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            first = true;
            continue;
        }
        if (c == clear + 1) break;
        if (first) { first = false; continue; }
        if (next < 4096) next++;
        if ((next & ((1 << width) - 1)) == 0 && next < 4096) width++;
    }
    w.flush();
    Bytes out;
    out.push_back((unsigned char)minCodeSize);
    for (size_t i = 0; i < w.data.size(); i += 255) {
        size_t n = std::min<size_t>(255, w.data.size() - i);
        out.push_back((unsigned char)n);
        out.insert(out.end(), w.data.begin() + long(i), w.data.begin() + long(i + n));
    }
    out.push_back(0);
    return out;
}

// Root codes only, with a clear before the width would grow.
inline Bytes lzwUncompressed(int minCodeSize, const std::vector<int>& indices) {
    const int clear = 1 << minCodeSize;
    std::vector<int> codes{clear};
    int run = 0;
    for (int i : indices) {
        if (run == clear - 2) {
            codes.push_back(clear);
            run = 0;
        }
        codes.push_back(i);
        run++;
    }
    codes.push_back(clear + 1);
    return packCodes(minCodeSize, codes);
}

inline void le16(Bytes& b, int v) {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
}

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<uint8_t> localTable;   // rgb triples; empty: none
    Bytes data;                        // min code size + sub-blocks
};

// bits: table has 1 << bits entries (tables padded with black).
inline Bytes gifFile(const char* version, int sw, int sh, const std::vector<uint8_t>& globalTable,
                     const GifFrame& f, int transparent = -1, bool gceBit = true) {
    auto tableBits = [](size_t entries) {
        int bits = 1;
        while ((1u << bits) < entries) bits++;
        return bits;
    };
    Bytes b{'G', 'I', 'F', (unsigned char)version[0], (unsigned char)version[1], (unsigned char)version[2]};
    le16(b, sw);
    le16(b, sh);
    int gbits = globalTable.empty() ? 1 : tableBits(globalTable.size() / 3);
    b.push_back((unsigned char)(globalTable.empty() ? 0 : 0x80 | (gbits - 1)));
    b.push_back(0);
    b.push_back(0);
    if (!globalTable.empty()) {
        b.insert(b.end(), globalTable.begin(), globalTable.end());
        b.resize(b.size() + 3 * (1u << gbits) - globalTable.size(), 0);
    }
    if (transparent >= 0) {
        Bytes gce{0x21, 0xF9, 4, (unsigned char)(gceBit ? 1 : 0), 0, 0, (unsigned char)transparent, 0};
        b.insert(b.end(), gce.begin(), gce.end());
    }
    b.push_back(0x2C);
    le16(b, f.left);
    le16(b, f.top);
    le16(b, f.width);
    le16(b, f.height);
    int lbits = f.localTable.empty() ? 1 : tableBits(f.localTable.size() / 3);
    b.push_back((unsigned char)((f.localTable.empty() ? 0 : 0x80 | (lbits - 1)) | (f.interlaced ? 0x40 : 0)));
    if (!f.localTable.empty()) {
        b.insert(b.end(), f.localTable.begin(), f.localTable.end());
        b.resize(b.size() + 3 * (1u << lbits) - f.localTable.size(), 0);
    }
    b.insert(b.end(), f.data.begin(), f.data.end());
    b.push_back(0x3B);
    return b;
}

}  // namespace fixtures
