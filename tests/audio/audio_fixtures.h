// Sound fixtures the audio tests make for themselves: WAV files, a tiny
// ProTracker module, and a reader for the disk audio driver's output.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "scratch_dir.h"

namespace fx {

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& b, unsigned v) { b.push_back(v & 255); b.push_back((v >> 8) & 255); }
inline void put32(Bytes& b, unsigned v) { put16(b, v & 0xFFFF); put16(b, v >> 16); }
inline void put16be(Bytes& b, unsigned v) { b.push_back((v >> 8) & 255); b.push_back(v & 255); }

// A cosine, so the very first frame is already loud.
inline std::vector<int16_t> tone(double hz, int frames, int amplitude, int rate = 22050) {
    std::vector<int16_t> s(frames);
    for (int i = 0; i < frames; i++) s[i] = int16_t(std::lround(amplitude * std::cos(2 * M_PI * hz * i / rate)));
    return s;
}

// 16-bit mono PCM WAV.
inline Bytes wav(const std::vector<int16_t>& samples, int rate = 22050) {
    Bytes b;
    unsigned dataBytes = unsigned(samples.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    put32(b, 36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);          // PCM
    put16(b, 1);          // mono
    put32(b, rate);
    put32(b, rate * 2);
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, dataBytes);
    for (int16_t s : samples) put16(b, uint16_t(s));
    return b;
}

// A 4-channel ProTracker "M.K." module with one 8-bit sample: one cycle of
// a sine, `cycles` times over. It plays C-2 on channels 1 and 2 (left and
// right) at row 0; with breakRow >= 0 a pattern break there ends the song
// early, so it loops quickly. looped: the sample repeats for as long as
// the note lasts.
inline Bytes mod(bool looped, int breakRow, int cycles = 64) {
    Bytes b(20, 0);
    const char* title = "quadrill test";
    for (int i = 0; title[i]; i++) b[i] = title[i];
    const int cycleLen = 32;
    const int sampleLen = cycleLen * cycles;
    for (int s = 0; s < 31; s++) {
        Bytes h(22, 0);
        if (s == 0) {
            put16be(h, sampleLen / 2);          // length in words
            h.push_back(0);                      // finetune
            h.push_back(64);                     // volume
            put16be(h, 0);                       // repeat start
            put16be(h, looped ? sampleLen / 2 : 1);
        } else {
            put16be(h, 0); h.push_back(0); h.push_back(0); put16be(h, 0); put16be(h, 1);
        }
        b.insert(b.end(), h.begin(), h.end());
    }
    b.push_back(1);     // song length
    b.push_back(127);
    Bytes order(128, 0);
    b.insert(b.end(), order.begin(), order.end());
    b.insert(b.end(), {'M', '.', 'K', '.'});
    Bytes pattern(64 * 4 * 4, 0);
    const int period = 428;   // C-2
    for (int ch = 0; ch < 2; ch++) {
        unsigned char* cell = &pattern[ch * 4];
        cell[0] = (1 & 0xF0) | (period >> 8);
        cell[1] = period & 0xFF;
        cell[2] = (1 & 0x0F) << 4;
    }
    if (breakRow >= 0) {
        unsigned char* cell = &pattern[(breakRow * 4 + 3) * 4];
        cell[2] = 0xD;   // pattern break: the song ends here
    }
    b.insert(b.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleLen; i++)
        b.push_back(uint8_t(int8_t(std::lround(100 * std::sin(2 * M_PI * (i % cycleLen) / cycleLen)))));
    return b;
}

inline std::string tempPath(const std::string& tag) {
    static int counter = 0;
    return testutil::processScratchDir("audio") + "/" + std::to_string(counter++) + "-" + tag;
}

inline void writeFile(const std::string& path, const Bytes& b) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The disk driver writes the mix, 16-bit stereo at 22050 Hz, to a file at
// about the pace of a real device. Positions are in stereo frames.
class DiskOutput {
public:
    explicit DiskOutput(const std::string& tag) : path(tempPath(tag + ".raw")) {
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    }
    ~DiskOutput() { unlink(path.c_str()); }

    long frames() const {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? long(st.st_size / 4) : 0;
    }
    // Waits until `more` frames beyond `from` were written (a generous bound
    // only guards against a stalled driver). Returns the new position.
    long waitFor(long from, long more) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (frames() < from + more && std::chrono::steady_clock::now() < deadline) sleepMs(10);
        EXPECT_GE(frames(), from + more) << "the disk driver stopped writing";
        return frames();
    }
    // Interleaved left/right samples of frames [from, to).
    std::vector<int16_t> read(long from, long to) const {
        std::vector<int16_t> s;
        FILE* f = fopen(path.c_str(), "rb");
        if (!f || to <= from) { if (f) fclose(f); return s; }
        s.resize(size_t(to - from) * 2);
        fseek(f, from * 4, SEEK_SET);
        size_t got = fread(s.data(), 4, size_t(to - from), f);
        s.resize(got * 2);
        fclose(f);
        return s;
    }
    // Records from now for `ms` milliseconds, after skipping `skipMs` so that
    // what was mixed before the call has reached the file.
    std::vector<int16_t> record(int ms, int skipMs = 250) const {
        long start = waitFor(frames(), skipMs * 22050L / 1000);
        long end = waitFor(start, ms * 22050L / 1000);
        return read(start, end);
    }

    std::string path;
};

inline double rms(const std::vector<int16_t>& s) {
    if (s.empty()) return 0;
    double sum = 0;
    for (int16_t v : s) sum += double(v) * v;
    return std::sqrt(sum / s.size());
}

inline int peak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(int(v)));
    return p;
}

}  // namespace fx
