// The 16 generated sound effects: format, level, clean edges, and that the
// mixer loads them.
#include "sound_assets_common.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace soundtest;

namespace {

struct Wav {
    std::string error;
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Our own reading of the canonical layout the generator writes, walking the
// chunks so that a bad size is caught rather than trusted.
Wav readWav(const std::vector<uint8_t>& b)
{
    Wav w;
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        w.error = "not a RIFF/WAVE file";
        return w;
    }
    if (le32(b, 4) + 8 != b.size()) {
        w.error = "RIFF size does not match the file";
        return w;
    }
    size_t at = 12;
    bool haveFmt = false;
    while (at + 8 <= b.size()) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        size_t len = le32(b, at + 4);
        if (at + 8 + len > b.size()) {
            w.error = "chunk '" + id + "' runs past the end";
            return w;
        }
        if (id == "fmt ") {
            if (len < 16 || le16(b, at + 8) != 1) {
                w.error = "not PCM";
                return w;
            }
            w.channels = (int)le16(b, at + 10);
            w.rate = (int)le32(b, at + 12);
            w.bits = (int)le16(b, at + 22);
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt || w.bits != 16) {
                w.error = "data before fmt, or not 16-bit";
                return w;
            }
            for (size_t i = 0; i + 1 < len; i += 2)
                w.samples.push_back((int16_t)le16(b, at + 8 + i));
        }
        at += 8 + len + (len & 1);
    }
    if (!haveFmt || w.samples.empty())
        w.error = "no fmt or no data";
    return w;
}

std::string effectPath(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "/sfx%02d.wav", i);
    return soundDir() + name;
}

double dbfs(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

// Highest RMS over 50 ms: the loudness the generator levels to.
double shortTerm(const std::vector<int16_t>& s)
{
    size_t w = 1102;
    double best = 0, sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        sum += (double)s[i] * s[i];
        if (i >= w)
            sum -= (double)s[i - w] * s[i - w];
        best = std::max(best, sum);
    }
    return std::sqrt(best / std::min(w, s.size())) / 32768.0;
}

const int kEffects = 16;

class Effect : public ::testing::TestWithParam<int> {};

TEST_P(Effect, IsCleanMono22050WithHeadroom)
{
    auto bytes = readAll(effectPath(GetParam()));
    ASSERT_FALSE(bytes.empty()) << effectPath(GetParam());
    Wav w = readWav(bytes);
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.channels, 1);
    double seconds = (double)w.samples.size() / 22050;
    EXPECT_GE(seconds, 0.015);
    EXPECT_LE(seconds, 3.0);

    int pk = 0;
    double sum = 0;
    for (int16_t v : w.samples) {
        pk = std::max(pk, std::abs((int)v));
        sum += v;
    }
    EXPECT_LE(dbfs(pk / 32768.0), -1.0) << "peak too close to full scale";
    EXPECT_GE(dbfs(pk / 32768.0), -20.0) << "nearly silent";
    EXPECT_LT(std::fabs(sum / w.samples.size()) / 32768.0, 0.002) << "DC offset";

    // Starts and ends at rest: no click when the mixer starts or cuts it.
    EXPECT_LT(std::abs((int)w.samples.front()), 100);
    EXPECT_LT(std::abs((int)w.samples.back()), 100);
    size_t edge = std::min<size_t>(22, w.samples.size() / 4); // 1 ms
    for (size_t i = 0; i < edge; ++i) {
        EXPECT_LT(std::abs((int)w.samples[w.samples.size() - 1 - i]), 1500) << "abrupt end";
    }
}

TEST_P(Effect, LoadsIntoTheMixer)
{
    MixerSession mix("load" + std::to_string(GetParam()));
    ASSERT_TRUE(mix.ok()) << Mix_GetError();
    ASSERT_EQ(mix.freq(), 22050);
    auto bytes = readAll(effectPath(GetParam()));
    ASSERT_FALSE(bytes.empty());
    Wav w = readWav(bytes);
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), (int)bytes.size()), 1);
    ASSERT_NE(c, nullptr) << Mix_GetError();
    // Same rate, so the mixer only widens mono to its channel count.
    EXPECT_EQ(c->alen, w.samples.size() * 2 * mix.channels());
    Mix_FreeChunk(c);
}

INSTANTIATE_TEST_SUITE_P(Clips, Effect, ::testing::Range(0, kEffects));

TEST(Effects, AreDistinctAndSimilarlyLoud)
{
    std::set<std::vector<int16_t>> seen;
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < kEffects; ++i) {
        Wav w = readWav(readAll(effectPath(i)));
        ASSERT_EQ(w.error, "") << i;
        EXPECT_TRUE(seen.insert(w.samples).second) << "effect " << i << " repeats another";
        double l = dbfs(shortTerm(w.samples));
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    // The quiet tick of the incoming row is the lowest on purpose, but no
    // effect may vanish under the others or shout over them.
    EXPECT_LE(hi - lo, 12.0) << "loudest " << hi << " dBFS, quietest " << lo;
}

TEST(Effects, TickIsShortAndQuiet)
{
    // Clip 9 plays for every block added to the incoming row.
    Wav tick = readWav(readAll(effectPath(9)));
    ASSERT_EQ(tick.error, "");
    EXPECT_LE(tick.samples.size(), 22050u / 10);
    double t = shortTerm(tick.samples);
    for (int i = 0; i < kEffects; ++i) {
        if (i == 9)
            continue;
        Wav w = readWav(readAll(effectPath(i)));
        EXPECT_LT(t, shortTerm(w.samples)) << "tick is louder than effect " << i;
    }
}

TEST(Effects, MixedThroughTheDiskDriver)
{
    MixerSession mix("play");
    ASSERT_TRUE(mix.ok()) << Mix_GetError();
    auto bytes = readAll(effectPath(5));
    Mix_Chunk* c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), (int)bytes.size()), 1);
    ASSERT_NE(c, nullptr) << Mix_GetError();
    ASSERT_GE(Mix_PlayChannel(-1, c, 0), 0);
    for (int i = 0; i < 400 && Mix_Playing(-1); ++i)
        SDL_Delay(10);
    auto out = mix.drain();
    Mix_FreeChunk(c);
    EXPECT_GT(rms(out), 0.01) << "the level fanfare did not reach the output";
}

TEST(WavReader, RejectsDamagedFiles)
{
    auto good = readAll(effectPath(0));
    ASSERT_EQ(readWav(good).error, "");
    auto cut = good;
    cut.resize(cut.size() / 2);
    EXPECT_NE(readWav(cut).error, "");
    auto bad = good;
    bad[40] = 0xff; // data chunk length far beyond the file
    bad[41] = 0xff;
    bad[42] = 0xff;
    EXPECT_NE(readWav(bad).error, "");
}

} // namespace
