// GIF 87a/89a: the first image only, with its own LZW and the palette taken
// through gamma 1.5.
#include "gfx/Decoders.h"

#include "lang/Streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct GifDecoder {
    unsigned char globalTable[256 * 3] = {};
    unsigned char localTable[256 * 3] = {};
    int prefix[4096] = {};
    unsigned char suffix[4096] = {};
    // A string is at most one byte per table entry plus the repeated first
    // byte, so twice 4096 can never overflow.
    unsigned char stack[8192];
    int codeSize = 0, codeMask = 0, clearCode = 0, endCode = 0, nextCode = 0, oldCode = -1;
    unsigned char firstByte = 0;
    int minCodeSize = 0;
    int screenWidth = 0, screenHeight = 0;
    int transparentIndex = -1;
    bool globalPresent = false;
    int globalBits = 0;
    bool localPresent = false;
    int localBits = 0;
    bool interlaced = false;
    lang::ByteArrayInputStream* stream = nullptr;

    // The frame and where the next decoded index goes.
    int frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
    long long produced = 0, frameSize = 0;
    int col = 0, row = 0, pass = 0;   // row: frame row the output is on
    uint32_t* out = nullptr;          // screen pixels
    uint32_t table[256];

    bool readFully(unsigned char* buf, int n) {
        return n == 0 || stream->read(buf, 0, n) == n;
    }
    int readByte() {
        unsigned char b;
        return stream->read(&b, 0, 1) == 1 ? b : -1;
    }
    static int le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

    bool readHeader() {
        unsigned char h[13];
        if (!readFully(h, 13)) return false;
        if (std::memcmp(h, "GIF", 3) != 0) return false;
        if (std::memcmp(h + 3, "87a", 3) != 0 && std::memcmp(h + 3, "89a", 3) != 0) return false;
        screenWidth = le16(h + 6);
        screenHeight = le16(h + 8);
        transparentIndex = -1;
        globalPresent = (h[10] & 0x80) != 0;
        globalBits = (h[10] & 7) + 1;
        if (globalPresent && !readFully(globalTable, 3 << globalBits)) return false;
        return true;
    }

    // Up to the image data of the first frame.
    bool readFrameHeader() {
        for (;;) {
            int c = readByte();
            if (c == 0x21) {
                int label = readByte();
                if (label < 0) return false;
                unsigned char block[256];
                for (;;) {
                    int size = readByte();
                    if (size < 0) return false;
                    if (size == 0) break;
                    if (!readFully(block, size)) return false;
                    if (label == 0xF9 && size >= 4 && (block[0] & 1)) transparentIndex = block[3];
                    // "NETSCAPE2.0" (looping) and further frames change nothing.
                }
            } else if (c == 0x2C) {
                unsigned char d[9];
                if (!readFully(d, 9)) return false;
                frameLeft = le16(d);
                frameTop = le16(d + 2);
                frameWidth = le16(d + 4);
                frameHeight = le16(d + 6);
                localPresent = (d[8] & 0x80) != 0;
                interlaced = (d[8] & 0x40) != 0;
                localBits = (d[8] & 7) + 1;
                if (!localPresent && !globalPresent) return false;
                if (localPresent && !readFully(localTable, 3 << localBits)) return false;
                return true;
            } else if (c == 0x00) {
                continue;
            } else {
                return false;   // ";", any other byte, or the end of the data
            }
        }
    }

    void buildTable() {
        const unsigned char* pal = localPresent ? localTable : globalTable;
        int entries = 1 << (localPresent ? localBits : globalBits);
        for (int i = 0; i < 256; i++) {
            uint32_t r = 0, g = 0, b = 0;
            if (i < entries) {
                r = uint32_t(gifGamma15(pal[3 * i]));
                g = uint32_t(gifGamma15(pal[3 * i + 1]));
                b = uint32_t(gifGamma15(pal[3 * i + 2]));
            }
            table[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        if (transparentIndex >= 0) table[transparentIndex] = 0;
    }

    void nextRow() {
        col = 0;
        if (!interlaced) {
            row++;
            return;
        }
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        row += step[pass];
        while (row >= frameHeight && pass < 3) {
            pass++;
            row = start[pass];
        }
    }

    // Indices past the frame are dropped; parts of the frame outside the
    // screen are clipped away.
    void emit(const unsigned char* from, const unsigned char* to) {
        while (from < to && produced < frameSize) {
            int n = int(std::min<long long>(to - from, frameWidth - col));
            long long sy = (long long)frameTop + row;
            if (sy < screenHeight && frameLeft < screenWidth) {
                long long sx = (long long)frameLeft + col;
                int visible = int(std::min<long long>(n, screenWidth - sx));
                uint32_t* o = out + sy * screenWidth + sx;
                for (int i = 0; i < visible; i++) o[i] = table[from[i]];
            }
            from += n;
            col += n;
            produced += n;
            if (col == frameWidth) nextRow();
        }
    }

    void resetCodes() {
        nextCode = clearCode + 2;
        codeSize = minCodeSize + 1;
        codeMask = (1 << codeSize) - 1;
        oldCode = -1;
    }

    // False on a code the table cannot have yet.
    bool handle(int c) {
        if (c == clearCode) {
            resetCodes();
            return true;
        }
        if (oldCode == -1) {
            // Only a root code can follow a clear. Taking a stale code here
            // would let the table link back on itself.
            if (c > clearCode) return false;
            unsigned char b = suffix[c];
            emit(&b, &b + 1);
            oldCode = c;
            firstByte = (unsigned char)c;
            return true;
        }
        if (c > nextCode) return false;
        // Built from the end backwards, so it reads forwards when emitted.
        unsigned char* const end = stack + sizeof stack;
        unsigned char* top = end;
        int k = c;
        if (c == nextCode) {
            *--top = firstByte;
            k = oldCode;
        }
        while (k > clearCode) {
            if (top == stack) return false;   // cannot happen with a sound table; never overrun
            *--top = suffix[k];
            k = prefix[k];
        }
        if (top == stack) return false;
        firstByte = suffix[k];
        *--top = firstByte;
        if (nextCode < 4096) {
            prefix[nextCode] = oldCode;
            suffix[nextCode] = firstByte;
            nextCode++;
        }
        if ((nextCode & codeMask) == 0 && nextCode < 4096) {
            codeSize++;
            codeMask = 2 * codeMask + 1;
        }
        oldCode = c;
        emit(top, end);
        return true;
    }

    void decodeLzw() {
        int s = readByte();
        // Codes are at most 12 bits, so the root alphabet is at most 2^11.
        if (s < 0 || s > 11) return;
        minCodeSize = s;
        clearCode = 1 << s;
        endCode = clearCode + 1;
        resetCodes();
        for (int i = 0; i < clearCode; i++) {
            suffix[i] = (unsigned char)i;
            prefix[i] = 0;
        }
        uint32_t acc = 0;
        int bits = 0;
        unsigned char block[256];
        for (;;) {
            int size = readByte();
            if (size <= 0) return;
            int got = stream->read(block, 0, size);
            if (got <= 0) return;
            for (int i = 0; i < got; i++) {
                acc |= uint32_t(block[i]) << bits;
                bits += 8;
                while (bits >= codeSize) {
                    int code = int(acc & uint32_t(codeMask));
                    acc >>= codeSize;
                    bits -= codeSize;
                    if (code == endCode) return;
                    if (!handle(code)) return;
                }
            }
            if (got < size) return;
            if (produced >= frameSize) return;
        }
    }
};

}  // namespace

int gifGamma15(int v) {
    return int(std::floor(std::pow(v * 0.003921569, 1.5) * 255.0 + 0.5));
}

bool decodeGif(const unsigned char* bytes, int length, plat::Hbitmap* bitmap, uint32_t** pixels,
               bool* hasTransparency) {
    *bitmap = nullptr;
    *pixels = nullptr;
    *hasTransparency = false;
    if (!bytes || length <= 0) return false;
    std::unique_ptr<GifDecoder> g(new GifDecoder());
    g->stream = new lang::ByteArrayInputStream(bytes, length);
    bool ok = false;
    // The screen size is the bitmap's: refuse what no real picture needs.
    if (g->readHeader() && (long long)g->screenWidth * g->screenHeight <= kMaxPicturePixels &&
        g->readFrameHeader()) {
        g->buildTable();
        // Screen pixels no frame covers stay 0: transparent black.
        plat::Hbitmap bmp = plat::createDIBSection(g->screenWidth, g->screenHeight, &g->out);
        if (bmp) {
            g->frameSize = (long long)g->frameWidth * g->frameHeight;
            if (g->frameSize > 0) g->decodeLzw();
            *bitmap = bmp;
            *pixels = g->out;
            *hasTransparency = g->transparentIndex != -1;
            ok = g->produced >= g->frameSize;
        }
    }
    g->stream->close();
    g->stream->release();
    return ok;
}
