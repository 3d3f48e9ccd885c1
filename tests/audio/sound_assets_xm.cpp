// The two generated music modules: structure read by our own XM reader,
// length before they repeat, and playback through SDL2_mixer.
#include "sound_assets_common.h"

#include <cmath>
#include <set>

using namespace soundtest;

namespace {

// Holds what one pass of readXm learns about a module: counts and effects from the bytes, then
// timing from a simulated play of the order list. readXm returns at the first fault with error set
// and the fields only partly filled, so the tests check error before they use anything else. The
// tests hold these figures against musical limits and the mixer's own duration, and feed readXm
// damaged copies to show that it refuses them.
struct XmInfo {
    std::string error;
    int channels = 0, patterns = 0, instruments = 0, speed = 0, bpm = 0;
    std::vector<int> orders;
    std::vector<int> rowsOf;               // rows of each pattern
    std::vector<std::vector<uint8_t>> fx;  // per pattern: row*channels*2 (effect, param)
    int notes = 0;                         // note-ons in all patterns
    size_t sampleBytes = 0;
    double loopSeconds = 0;                // time until the song repeats
    int loopTarget = -1;                   // order it jumps back to
};

// Reads the whole file, checking every length against the bytes that are
// there; then plays the order list row by row, following speed, tempo,
// jump and break effects, until it returns to an order already played.
XmInfo readXm(const std::vector<uint8_t>& b)
{
    XmInfo x;
    // The 80-byte minimum covers every fixed header field read below, up to the tempo at offset
    // 78.
    if (b.size() < 80 || std::string(b.begin(), b.begin() + 17) != "Extended Module: " || b[37] != 0x1a) {
        x.error = "not an XM file";
        return x;
    }
    size_t hdr = le32(b, 60);
    int songLen = (int)le16(b, 64);
    x.channels = (int)le16(b, 68);
    x.patterns = (int)le16(b, 70);
    x.instruments = (int)le16(b, 72);
    x.speed = (int)le16(b, 76);
    x.bpm = (int)le16(b, 78);
    // The header size counts from offset 60: 20 bytes of fields plus a 256-entry order table.
    // Requiring all of it in the file keeps the order reads below in bounds, even for songLen 256.
    if (hdr < 20 + 256 || 60 + hdr > b.size() || songLen < 1 || songLen > 256 || x.channels < 1 ||
        x.channels > 32 || x.speed < 1 || x.bpm < 32) {
        x.error = "bad header";
        return x;
    }
    for (int i = 0; i < songLen; ++i)
        x.orders.push_back(b[80 + i]);
    size_t at = 60 + hdr;
    for (int p = 0; p < x.patterns; ++p) {
        // le16 and le32 give 0 past the end of the file, so a missing pattern header shows up as
        // plen 0 and is refused.
        size_t plen = le32(b, at);
        int rows = (int)le16(b, at + 5);
        size_t packed = le16(b, at + 7);
        if (plen < 9 || rows < 1 || rows > 256 || at + plen + packed > b.size()) {
            x.error = "bad pattern " + std::to_string(p);
            return x;
        }
        // Cells must use up exactly the packed bytes. A packed size of 0 is therefore refused at
        // the first cell.
        size_t d = at + plen, end = d + packed;
        std::vector<uint8_t> fx(rows * x.channels * 2, 0);
        for (int cell = 0; cell < rows * x.channels; ++cell) {
            uint8_t f[5] = {0, 0, 0, 0, 0};
            if (d >= end) {
                x.error = "pattern data too short";
                return x;
            }
            // A set high bit marks a packed cell whose low five bits say which of the five bytes
            // follow; the others stay 0. For example, 0x83 is followed by bytes 0 and 1 only, and
            // 0x80 is an empty cell.
            uint8_t first = b[d];
            if (first & 0x80) {
                ++d;
                for (int k = 0; k < 5; ++k)
                    if (first & (1 << k)) {
                        if (d >= end) {
                            x.error = "pattern data too short";
                            return x;
                        }
                        f[k] = b[d++];
                    }
            } else {
                // Without the high bit, this byte is itself the note, so d has not moved and all
                // five bytes are read from it.
                if (d + 5 > end) {
                    x.error = "pattern data too short";
                    return x;
                }
                for (int k = 0; k < 5; ++k)
                    f[k] = b[d++];
            }
            if (f[0] > 97) {
                x.error = "bad note";
                return x;
            }
            // Note 97 is a key-off: valid, but not counted as a note. 0 means no note.
            if (f[0] >= 1 && f[0] <= 96)
                ++x.notes;
            // Cells are stored row by row, so the playback below finds channel ch of a row at (row
            // * channels + ch) * 2.
            fx[cell * 2] = f[3];
            fx[cell * 2 + 1] = f[4];
        }
        if (d != end) {
            x.error = "pattern data longer than its rows";
            return x;
        }
        x.rowsOf.push_back(rows);
        x.fx.push_back(fx);
        at = end;
    }
    for (int i = 0; i < x.instruments; ++i) {
        size_t isz = le32(b, at);
        int ns = (int)le16(b, at + 27);
        if (isz < 29 || at + isz > b.size()) {
            x.error = "bad instrument " + std::to_string(i);
            return x;
        }
        // An instrument without samples has no sample header size to read; only its own isz bytes
        // are skipped.
        size_t shsz = ns ? le32(b, at + 29) : 0;
        size_t s = at + isz, data = 0;
        // All sample headers of an instrument come before its sample data, so lengths are summed
        // here and the data is skipped in one go afterwards.
        for (int k = 0; k < ns; ++k) {
            if (s + shsz > b.size() || shsz < 40) {
                x.error = "bad sample header";
                return x;
            }
            size_t len = le32(b, s), ls = le32(b, s + 4), ll = le32(b, s + 8);
            if (ll && ls + ll > len) {
                x.error = "loop outside the sample";
                return x;
            }
            data += len;
            s += shsz;
        }
        if (s + data > b.size()) {
            x.error = "sample data cut short";
            return x;
        }
        x.sampleBytes += data;
        at = s + data;
    }
    // Playback indexes rowsOf and fx by these numbers, so each must name a pattern that was read.
    for (int o : x.orders)
        if (o >= x.patterns) {
            x.error = "order names a missing pattern";
            return x;
        }

    // Play the song.
    int speed = x.speed, bpm = x.bpm, order = 0, row = 0;
    std::set<int> played;
    // Each pass plays one row. The limit ends songs that never re-enter an order at row 0, the
    // only place where a repeat is noticed.
    for (int guard = 0; guard < 100000; ++guard) {
        if (order >= (int)x.orders.size()) {
            x.loopTarget = 0; // the player starts over
            return x;
        }
        if (row == 0 && !played.insert(order).second) {
            x.loopTarget = order;
            return x;
        }
        int p = x.orders[order];
        int jump = -1, brk = -1;
        for (int ch = 0; ch < x.channels; ++ch) {
            size_t c = ((size_t)row * x.channels + ch) * 2;
            uint8_t e = x.fx[p][c], v = x.fx[p][c + 1];
            // Effect 0x0F sets ticks per row below 32 and tempo from 32 up; 0 is ignored. The
            // change already counts for this row, because its time is added after all channels are
            // read.
            if (e == 0x0F && v)
                (v < 32 ? speed : bpm) = v;
            if (e == 0x0B)
                jump = v;
            if (e == 0x0D)
                brk = (v >> 4) * 10 + (v & 15);
        }
        // A tick lasts 2.5 / bpm seconds, so speed 6 at 125 bpm gives 0.12 s a row, or 7.68 s for
        // 64 rows.
        x.loopSeconds += speed * 2.5 / bpm;
        if (jump >= 0 || brk >= 0) {
            // With both effects on a row, the jump picks the order and the break picks the row
            // within it.
            order = jump >= 0 ? jump : order + 1;
            row = brk >= 0 ? brk : 0;
            if (row != 0)
                played.erase(order); // a break into mid-pattern is not a repeat
        } else if (++row >= x.rowsOf[p]) {
            row = 0;
            ++order;
        }
    }
    x.error = "song never ends or repeats";
    return x;
}

class Module : public ::testing::TestWithParam<const char*> {
protected:
    std::string path() const { return soundDir() + "/" + GetParam(); }
};

TEST_P(Module, IsAWellFormedSongOfAMinuteOrMore)
{
    auto bytes = readAll(path());
    ASSERT_FALSE(bytes.empty()) << path();
    XmInfo x = readXm(bytes);
    ASSERT_EQ(x.error, "");
    EXPECT_GE(x.channels, 8) << "melody, bass, chords and drums need room";
    EXPECT_GE(x.instruments, 6);
    EXPECT_GT(x.sampleBytes, 10000u) << "instruments without samples";
    EXPECT_GE(x.patterns, 5) << "too few distinct sections";
    EXPECT_GE(x.notes, 500);
    // Met either by a jump to order 0 or by running off the end of the order list. Only then is
    // loopSeconds the length of the whole loop, with no intro counted in.
    EXPECT_EQ(x.loopTarget, 0) << "the song should come back to its beginning";
    EXPECT_GE(x.loopSeconds, 60.0);
    EXPECT_LE(x.loopSeconds, 300.0);
}

TEST_P(Module, LoadsAsAModuleOfTheSameLength)
{
    auto bytes = readAll(path());
    XmInfo x = readXm(bytes);
    ASSERT_EQ(x.error, "");
    MixerSession mix(std::string("len_") + GetParam());
    ASSERT_TRUE(mix.ok()) << Mix_GetError();
    // The mixer reads straight from bytes, which must outlive the music; the final 1 hands the
    // SDL_RWops over to be freed.
    Mix_Music* m = Mix_LoadMUS_RW(SDL_RWFromConstMem(bytes.data(), (int)bytes.size()), 1);
    ASSERT_NE(m, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(m), MUS_MOD);
    // The module player's own idea of the length agrees with ours.
    EXPECT_NEAR(Mix_MusicDuration(m), x.loopSeconds, 1.5);
    Mix_FreeMusic(m);
}

TEST_P(Module, PlaysAudibleMusicThroughTheDiskDriver)
{
    MixerSession mix(std::string("play_") + GetParam());
    ASSERT_TRUE(mix.ok()) << Mix_GetError();
    Mix_Music* m = Mix_LoadMUS(path().c_str());
    ASSERT_NE(m, nullptr) << Mix_GetError();
    // Looping without end means the music cannot run out during the delay, whatever its length.
    ASSERT_EQ(Mix_PlayMusic(m, -1), 0) << Mix_GetError();
    SDL_Delay(1500);
    EXPECT_TRUE(Mix_PlayingMusic());
    Mix_HaltMusic();
    auto out = mix.drain();
    Mix_FreeMusic(m);
    // With two channels at 22050 Hz, a second is 44100 samples, so 22050 is half a second.
    ASSERT_GT(out.size(), 22050u) << "less than half a second was mixed";
    EXPECT_GT(rms(out), 0.02);
    int pk = 0;
    for (int16_t v : out)
        pk = std::max(pk, std::abs((int)v));
    EXPECT_LT(pk, 32000) << "the music clips";
}

INSTANTIATE_TEST_SUITE_P(Music, Module, ::testing::Values("music_level.xm", "music_bonus.xm"),
                         [](const auto& info) {
                             // Test names may not contain the file name's dot, so only the five
                             // letters after "music_" are used: "level" or "bonus".
                             return std::string(info.param).substr(6, 5);
                         });

TEST(Modules, BonusMusicIsFasterThanLevelMusic)
{
    XmInfo level = readXm(readAll(soundDir() + "/music_level.xm"));
    XmInfo bonus = readXm(readAll(soundDir() + "/music_bonus.xm"));
    ASSERT_EQ(level.error, "");
    ASSERT_EQ(bonus.error, "");
    // Compares the starting speed and tempo from the headers, not later changes by effects. At
    // equal tempo, speed 4 against 6 would pass: 0.08 s is under 0.8 * 0.12 = 0.096 s.
    double levelRow = level.speed * 2.5 / level.bpm, bonusRow = bonus.speed * 2.5 / bonus.bpm;
    EXPECT_LT(bonusRow, levelRow * 0.8);
}

TEST(XmReader, RejectsCutAndCorruptModules)
{
    auto good = readAll(soundDir() + "/music_level.xm");
    ASSERT_EQ(readXm(good).error, "");
    // The cuts reach different checks: one missing byte tests the accounting at the very end of
    // the file, while 60 bytes fails the minimum size at once.
    for (size_t keep : {good.size() - 1, good.size() / 2, (size_t)400, (size_t)60}) {
        auto cut = good;
        cut.resize(keep);
        EXPECT_NE(readXm(cut).error, "") << "cut to " << keep << " bytes";
    }
    auto bad = good;
    // All lengths stay intact, so only the check of orders against the pattern count can catch
    // this.
    bad[80] = 250; // first order names a pattern that does not exist
    EXPECT_NE(readXm(bad).error, "");
}

} // namespace
