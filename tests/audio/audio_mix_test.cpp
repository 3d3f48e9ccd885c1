// What the mixer really wrote: the disk driver's output file read back.
#include "audio/AudioClip.h"
#include "audio_fixtures.h"

#include <SDL_mixer.h>

using lang::String;

namespace {

class Mixed : public ::testing::Test {
protected:
    void SetUp() override {
        out.reset(new fx::DiskOutput(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A short buffer keeps the way from a call to the file short.
        ASSERT_TRUE(initSound(nullptr, 20)) << Mix_GetError();
        int freq = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_TRUE(Mix_QuerySpec(&freq, &format, &channels));
        ASSERT_EQ(freq, 22050);
        ASSERT_EQ(format, AUDIO_S16LSB);
        ASSERT_EQ(channels, 2);
    }
    void TearDown() override {
        closeSound();
        for (auto& p : files) unlink(p.c_str());
        out.reset();
    }
    std::string file(const fx::Bytes& b, const char* tag) {
        std::string p = fx::tempPath(tag);
        fx::writeFile(p, b);
        files.push_back(p);
        return p;
    }
    std::unique_ptr<fx::DiskOutput> out;
    std::vector<std::string> files;
};

TEST_F(Mixed, APlayedSampleSoundsAndAStoppedOneIsSilent) {
    AudioClip clip;
    // Three seconds, so it is still playing when it is stopped.
    ASSERT_TRUE(clip.load(String(file(fx::wav(fx::tone(440, 66150, 10000)), "tone.wav").c_str()), AudioClip::SAMPLE));
    std::vector<int16_t> before = out->record(200, 100);
    EXPECT_EQ(fx::peak(before), 0) << "output before any sound";

    clip.play();
    EXPECT_TRUE(clip.isPlaying());
    std::vector<int16_t> during = out->record(400);
    // A full-volume cosine of amplitude 10000 has an RMS of about 7071.
    EXPECT_NEAR(fx::rms(during), 7071, 700);

    clip.stop();
    EXPECT_FALSE(clip.isPlaying());
    std::vector<int16_t> after = out->record(400);
    EXPECT_EQ(fx::peak(after), 0) << "a stopped sample still sounds";
}

TEST_F(Mixed, EffectsVolumeScalesSamplesButNotModules) {
    AudioClip sample, music;
    ASSERT_TRUE(sample.load(String(file(fx::wav(fx::tone(440, 22050, 10000)), "tone.wav").c_str()), AudioClip::SAMPLE));
    fx::Bytes m = fx::mod(true, -1);
    ASSERT_TRUE(music.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));

    sample.loop();
    double full = fx::rms(out->record(300));
    ASSERT_GT(full, 5000);
    struct { int volume; double ratio; } table[] = {{128, 64.0 / 128}, {64, 32.0 / 128}, {0, 0}};
    for (auto& row : table) {
        setEffectsVolume(row.volume);
        EXPECT_NEAR(fx::rms(out->record(300)) / full, row.ratio, 0.03) << "effects volume " << row.volume;
    }
    sample.stop();

    setEffectsVolume(255);
    music.loop();
    double musicFull = fx::rms(out->record(400));
    ASSERT_GT(musicFull, 3000);
    for (int v : {64, 0}) {
        setEffectsVolume(v);
        EXPECT_NEAR(fx::rms(out->record(400)) / musicFull, 1.0, 0.1) << "effects volume " << v << " changed the music";
    }
}

// A sample that loops seamlessly makes output that repeats exactly with the
// sample's length; a restart anywhere breaks that.
bool periodic(const std::vector<int16_t>& s, long period, long* firstSound) {
    long frames = long(s.size() / 2);
    long start = 0;
    while (start < frames && s[2 * start] == 0 && s[2 * start + 1] == 0) start++;
    *firstSound = start;
    if (frames - start < 2 * period) return false;
    for (long i = start; i + period < frames; i++)
        if (s[2 * i] != s[2 * (i + period)] || s[2 * i + 1] != s[2 * (i + period) + 1]) return false;
    return true;
}

TEST_F(Mixed, ALoopingSampleKeepsSoundingAndLoopDoesNotRestartIt) {
    // 0.2 s of tone and 0.1 s of silence: the silence shows where each pass starts.
    std::vector<int16_t> pcm = fx::tone(523, 4410, 9000);
    pcm.resize(6615, 0);
    const long period = 6615;
    AudioClip clip;
    ASSERT_TRUE(clip.load(String(file(fx::wav(pcm), "beat.wav").c_str()), AudioClip::SAMPLE));

    long from = out->frames();
    clip.loop();
    for (int i = 0; i < 6; i++) {
        fx::sleepMs(130);
        clip.loop();   // must change nothing
        EXPECT_TRUE(clip.isPlaying());
    }
    long to = out->waitFor(out->frames(), 22050);
    std::vector<int16_t> s = out->read(from, to);
    long first = 0;
    EXPECT_TRUE(periodic(s, period, &first)) << "loop restarted a playing sample";
    EXPECT_GT(long(s.size() / 2) - first, 5 * period) << "the loop did not keep sounding";

    // play always starts over, which the same check sees.
    from = out->frames();
    clip.loop();
    fx::sleepMs(200);
    clip.play();
    fx::sleepMs(100);
    clip.stop();
    clip.loop();
    to = out->waitFor(out->frames(), 22050);
    EXPECT_FALSE(periodic(out->read(from, to), period, &first)) << "play did not restart the sample";
}

TEST_F(Mixed, AModuleFromMemoryPlaysAndLoops) {
    AudioClip music;
    {
        // The clip keeps what it needs; the caller's bytes go away at once.
        fx::Bytes m = fx::mod(false, 3, 16);
        ASSERT_TRUE(music.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
        std::fill(m.begin(), m.end(), 0);
    }
    music.loop();
    EXPECT_TRUE(music.isPlaying());
    // The song is 4 rows (0.48 s): a short blip, then silence, again and again.
    std::vector<int16_t> s = out->record(2500);
    const long window = 441;   // 20 ms
    int bursts = 0;
    bool loud = false;
    for (size_t i = 0; i + 2 * window <= s.size(); i += 2 * window) {
        double r = fx::rms(std::vector<int16_t>(s.begin() + i, s.begin() + i + 2 * window));
        if (!loud && r > 2000) bursts++;
        if (r > 2000) loud = true;
        if (r < 50) loud = false;
    }
    EXPECT_GE(bursts, 4) << "the module did not loop";
    EXPECT_LE(bursts, 6);

    music.stop();
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(fx::peak(out->record(300)), 0);
}

TEST_F(Mixed, AModuleVolumeSetWhileStoppedAppliesWhenItStarts) {
    AudioClip music;
    fx::Bytes m = fx::mod(true, -1);
    ASSERT_TRUE(music.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
    music.play();
    double full = fx::rms(out->record(400));
    ASSERT_GT(full, 3000);
    music.stop();

    // The player's volume curve is its own, so levels compare with the
    // same volume set while playing.
    music.play();
    music.setVolume(64);
    double quarter = fx::rms(out->record(400));
    EXPECT_LT(quarter / full, 0.5);
    music.stop();
    music.setVolume(255);
    music.play();
    EXPECT_NEAR(fx::rms(out->record(400)) / full, 1.0, 0.1);
    music.stop();

    music.setVolume(64);
    EXPECT_EQ(fx::peak(out->record(200)), 0) << "setVolume started a stopped module";
    music.play();
    EXPECT_NEAR(fx::rms(out->record(400)) / quarter, 1.0, 0.1);

    // Volume 0 is true silence (the mixer would leave a faint residual),
    // and the module goes on when the volume comes back.
    music.setVolume(0);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(fx::peak(out->record(300)), 0);
    music.setVolume(255);
    EXPECT_NEAR(fx::rms(out->record(400)) / full, 1.0, 0.1);

    // Starting at volume 0 is silent too.
    music.stop();
    music.setVolume(0);
    music.loop();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_EQ(fx::peak(out->record(300)), 0);
}

TEST_F(Mixed, AClipsVolumeIsItsOwnAndAFreeChannelStartsAtFull) {
    std::string tone = file(fx::wav(fx::tone(440, 22050, 10000)), "tone.wav");
    AudioClip quiet, loud;
    ASSERT_TRUE(quiet.load(String(tone.c_str()), AudioClip::SAMPLE));
    ASSERT_TRUE(loud.load(String(tone.c_str()), AudioClip::SAMPLE));
    quiet.setVolume(64);
    quiet.loop();
    double q = fx::rms(out->record(300));
    quiet.setVolume(255);
    double qFull = fx::rms(out->record(300));
    EXPECT_NEAR(q / qFull, 0.25, 0.03);
    quiet.setVolume(64);
    quiet.stop();

    // The channel the quiet clip used is free again; the next clip must not
    // inherit its volume.
    loud.loop();
    EXPECT_NEAR(fx::rms(out->record(300)) / qFull, 1.0, 0.05);
}

TEST_F(Mixed, AStreamPlaysFromItsFileAndFollowsTheEffectsVolume) {
    AudioClip stream;
    ASSERT_TRUE(stream.load(String(file(fx::wav(fx::tone(330, 22050, 10000)), "stream.wav").c_str()), AudioClip::STREAM));
    stream.loop();
    double full = fx::rms(out->record(300));
    EXPECT_NEAR(full, 7071, 700);
    setEffectsVolume(64);
    EXPECT_NEAR(fx::rms(out->record(300)) / full, 0.25, 0.03);
    stream.stop();
    EXPECT_EQ(fx::peak(out->record(300)), 0);
}

}  // namespace
