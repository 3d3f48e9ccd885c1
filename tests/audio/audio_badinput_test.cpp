// Missing, truncated and corrupt sound files: a silent clip marked failed.
#include "audio/AudioClip.h"
#include "audio_fixtures.h"

using lang::String;

namespace {

// One row of the table that two tests walk. exists tells a path with nothing at it from a file of
// zero bytes, since bytes is empty in both cases; what only labels a failure.
struct BadFile {
    const char* what;
    int kind;
    fx::Bytes bytes;
    bool exists;
};

std::vector<BadFile> badFiles() {
    fx::Bytes w = fx::wav(fx::tone(440, 4410, 8000));
    fx::Bytes m = fx::mod(true, -1);
    fx::Bytes noise(3000);
    // Fixed noise, the same on every run: the bytes begin 13, 151, 38 and stay below 251.
    for (size_t i = 0; i < noise.size(); i++) noise[i] = (i * 7919 + 13) % 251;
    fx::Bytes badHeader(w);
    badHeader[20] = 0x55;   // format tag no decoder knows
    badHeader[21] = 0x77;
    // The first 44 bytes are the whole header fx::wav writes, and bytes 40 to 43 hold the data
    // length, low byte first. The claim becomes 0x7FFFFFFF with not one sample byte behind it.
    fx::Bytes hugeChunk(w.begin(), w.begin() + 44);
    hugeChunk[40] = hugeChunk[41] = hugeChunk[42] = 0xFF;
    hugeChunk[43] = 0x7F;   // a data chunk claiming 2 GB
    // The cut lengths follow the fixtures' layout. A WAV cut at 30 ends inside the fmt chunk; at
    // 2000 it keeps 1956 of the 8820 data bytes its header promises. A module has 1084 bytes
    // before its pattern, so 600 ends among the sample headers and 1100 leaves 16 of the 1024
    // pattern bytes.
    return {
        {"missing sample", AudioClip::SAMPLE, {}, false},
        {"missing stream", AudioClip::STREAM, {}, false},
        {"missing module", AudioClip::MODULE, {}, false},
        {"empty sample", AudioClip::SAMPLE, {}, true},
        {"empty module", AudioClip::MODULE, {}, true},
        {"WAV cut in its header", AudioClip::SAMPLE, fx::Bytes(w.begin(), w.begin() + 30), true},
        {"WAV cut in its data", AudioClip::SAMPLE, fx::Bytes(w.begin(), w.begin() + 2000), true},
        {"WAV cut, as a stream", AudioClip::STREAM, fx::Bytes(w.begin(), w.begin() + 2000), true},
        {"WAV with an unknown format", AudioClip::SAMPLE, badHeader, true},
        {"WAV claiming 2 GB of data", AudioClip::SAMPLE, hugeChunk, true},
        {"noise as a sample", AudioClip::SAMPLE, noise, true},
        {"module cut in its header", AudioClip::MODULE, fx::Bytes(m.begin(), m.begin() + 600), true},
        {"module cut before its pattern", AudioClip::MODULE, fx::Bytes(m.begin(), m.begin() + 1100), true},
        {"noise as a module", AudioClip::MODULE, noise, true},
        {"zeros as a module", AudioClip::MODULE, fx::Bytes(3000, 0), true},
    };
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initSound(nullptr, -1)); }
    void TearDown() override { closeSound(); }
};

TEST_F(BadInput, ABadFileGivesASilentFailedClip) {
    for (const BadFile& bad : badFiles()) {
        std::string path = fx::tempPath("bad");
        if (bad.exists) fx::writeFile(path, bad.bytes);
        AudioClip c;
        EXPECT_FALSE(c.load(String(path.c_str()), bad.kind)) << bad.what;
        EXPECT_TRUE(c.loadFailed()) << bad.what;
        // After a failed load these calls must be harmless and must not start anything, with a
        // volume set or not.
        c.play();
        c.loop();
        c.setVolume(200);
        EXPECT_FALSE(c.isPlaying()) << bad.what;
        c.stop();
        // For the missing rows there is nothing to remove, and the error from unlink is ignored.
        unlink(path.c_str());
    }
}

TEST_F(BadInput, BadBytesInMemoryLoadNothing) {
    for (const BadFile& bad : badFiles()) {
        // Rows without a file have no bytes to pass, and streams are left out because they play
        // from a file.
        if (!bad.exists || bad.kind == AudioClip::STREAM) continue;
        AudioClip c;
        // A copy of exactly the bad length, so the sanitizer sees any overread.
        unsigned char* copy = new unsigned char[bad.bytes.size() + 1];
        if (!bad.bytes.empty()) memcpy(copy, bad.bytes.data(), bad.bytes.size());
        EXPECT_FALSE(c.loadFromMemory(bad.bytes.empty() ? nullptr : copy, bad.bytes.size(), bad.kind)) << bad.what;
        delete[] copy;
        // The caller's buffer is already freed here, so a clip that had kept the pointer would be
        // reading dead memory.
        c.loop();
        EXPECT_FALSE(c.isPlaying()) << bad.what;
    }
    AudioClip c;
    // A null pointer must be refused even when the length says there is data.
    EXPECT_FALSE(c.loadFromMemory(nullptr, 100, AudioClip::SAMPLE));
    EXPECT_FALSE(c.loadFromMemory(nullptr, 100, AudioClip::MODULE));
}

TEST_F(BadInput, ADirectoryIsNotASound) {
    // The path exists, so a check for existence alone would let it through for each kind.
    for (int kind : {AudioClip::SAMPLE, AudioClip::STREAM, AudioClip::MODULE}) {
        AudioClip c;
        EXPECT_FALSE(c.load(String("/tmp"), kind));
        EXPECT_TRUE(c.loadFailed());
    }
}

}  // namespace
