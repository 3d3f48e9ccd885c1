// Image archive (".bin") layout, shared by the game's reader and the
// archive tool that writes the shipped archives. Header only, no includes,
// so tools can use it without the class library.
//
//   u32 count N (>= 1)   u32 declared size S (whole file, header included)
//   N times: u32 length L, then L bytes of an image file, each byte XORed
//            with XOR_KEY.
// All integers are big-endian.
#pragma once

namespace archive {

// Every data byte of every entry is XORed with this one key.
const unsigned char XOR_KEY = 0x6B;

// Readers refuse archives that declare more than this.
const int MAX_SIZE = 10000000;

const int HEADER_SIZE = 8;        // count + declared size
const int LENGTH_SIZE = 4;        // per-entry length field

inline unsigned int readBE32(const unsigned char* p) {
    return (unsigned int)p[0] << 24 | (unsigned int)p[1] << 16 | (unsigned int)p[2] << 8 | (unsigned int)p[3];
}

inline void writeBE32(unsigned char* p, unsigned int v) {
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

// XOR is its own inverse: the same call scrambles and unscrambles.
inline void scramble(unsigned char* data, long n) {
    for (long i = 0; i < n; i++)
        data[i] ^= XOR_KEY;
}

}  // namespace archive
