// Clip rules over the dummy audio driver: loading, resources, the one music
// slot, channels that pass to other clips, threads.
#include "audio/AudioClip.h"
#include "audio/Sound.h"
#include "audio_fixtures.h"
#include "lang/Streams.h"
#include "platform/ResourceLibrary.h"

#include <zip.h>

#include <atomic>
#include <map>

using lang::String;

namespace {

// Starts the library with a 20 ms buffer for each test and removes the temporary files afterwards.
// Clips local to a test body are destroyed before TearDown closes the library.
class Clips : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(initSound(nullptr, 20)); }
    void TearDown() override {
        closeSound();
        for (auto& p : files) unlink(p.c_str());
    }
    String file(const fx::Bytes& b, const char* tag) {
        std::string p = fx::tempPath(tag);
        fx::writeFile(p, b);
        // Remembered here so that TearDown removes the file even when an assertion ends the test
        // early.
        files.push_back(p);
        return String(p.c_str());
    }
    std::vector<std::string> files;
};

TEST(ClipBasics, ANewClipHasNoSoundAndAnswersItsClassNames) {
    AudioClip c;
    EXPECT_FALSE(c.isLoaded());
    // The volume starts at -1, which setVolume's 0 to 255 range in these tests never uses, so an
    // untouched clip differs from one set to silence.
    EXPECT_EQ(c.getVolume(), -1);
    EXPECT_EQ(c.getName().length(), 0);
    EXPECT_FALSE(c.loadFailed());
    EXPECT_TRUE(c.isInstanceOf("audioclip"));
    EXPECT_TRUE(c.isInstanceOf("Object"));
    EXPECT_FALSE(c.isInstanceOf("Sprite"));
    // Without a sound nothing happens, whatever is asked.
    c.play();
    c.loop();
    c.setVolume(10);
    c.stop();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_FALSE(c.ensureLoaded());
}

TEST(ClipBasics, MixBufferLengthsBecomePowersOfTwoSamples) {
    // At 22050 Hz, 20 ms is 441 frames and gives 512, while 50 ms is 1102 and gives 1024: the
    // nearest power of two, not the next one up. Results stay within 256 and 16384, and the
    // largest int checks that the conversion from milliseconds does not overflow.
    struct { int ms; int frames; } table[] = {
        {-1, 1024}, {0, 1024}, {-500, 1024},         // the default
        {20, 512}, {46, 1024}, {50, 1024}, {100, 2048}, {200, 4096},
        {1, 256}, {100000, 16384}, {2147483647, 16384},  // kept within bounds
    };
    for (auto& row : table) EXPECT_EQ(sound::chunkFrames(row.ms), row.frames) << row.ms << " ms";
}

TEST(ClipBasics, ALoadBeforeTheLibraryStartsIsNotAFailure) {
    std::string path = fx::tempPath("early.wav");
    fx::writeFile(path, fx::wav(fx::tone(440, 22050, 8000)));
    AudioClip c;
    // The test depends on the library being down, so a test that ran before it in the same process
    // must have closed it.
    ASSERT_FALSE(soundAvailable());
    // The load returns false, yet the clip keeps the name and is not marked failed. That
    // difference is what lets a later play try again.
    EXPECT_FALSE(c.load(String(path.c_str()), AudioClip::SAMPLE));
    EXPECT_FALSE(c.loadFailed());
    EXPECT_STREQ(c.getName().text(), path.c_str());

    // A module asked for early keeps its kind for the later load.
    std::string modPath = fx::tempPath("early.mod");
    fx::writeFile(modPath, fx::mod(true, 63));
    AudioClip m;
    EXPECT_FALSE(m.load(String(modPath.c_str()), AudioClip::MODULE));
    EXPECT_EQ(m.getKind(), AudioClip::MODULE);

    ASSERT_TRUE(initSound(nullptr, -1));
    c.play();   // loads now
    EXPECT_TRUE(c.isLoaded());
    EXPECT_TRUE(c.isPlaying());
    m.loop();
    EXPECT_TRUE(m.isLoaded());
    EXPECT_TRUE(m.isPlaying());
    EXPECT_FALSE(m.loadFailed());
    m.stop();
    unlink(modPath.c_str());
    closeSound();
    EXPECT_FALSE(soundAvailable());
    // The clip was playing when the library closed and still exists, so it has to answer without a
    // live channel behind it.
    EXPECT_FALSE(c.isPlaying());
    unlink(path.c_str());
}

TEST_F(Clips, PlayRestartsAndLoopLeavesAPlayingClipAlone) {
    AudioClip c;
    // 44100 frames last two seconds, long enough that the clip does not run out between the
    // checks.
    ASSERT_TRUE(c.load(file(fx::wav(fx::tone(440, 44100, 8000)), "t.wav"), AudioClip::SAMPLE));
    EXPECT_FALSE(c.loadFailed());
    c.loop();
    ASSERT_TRUE(c.isPlaying());
    // Other clips started in between take other channels.
    AudioClip other;
    ASSERT_TRUE(other.load(file(fx::wav(fx::tone(220, 44100, 8000)), "u.wav"), AudioClip::SAMPLE));
    other.play();
    // Here only the playing state can be seen. Whether the sound went on or started over is
    // measured from the real output in audio_mix_test.cpp.
    c.loop();
    EXPECT_TRUE(c.isPlaying());
    EXPECT_TRUE(other.isPlaying());
    c.play();
    EXPECT_TRUE(c.isPlaying());
    c.stop();
    EXPECT_FALSE(c.isPlaying());
    EXPECT_TRUE(other.isPlaying());
}

TEST_F(Clips, AClipWhoseSoundEndedCannotTouchTheClipThatTookItsChannel) {
    AudioClip blip, next;
    ASSERT_TRUE(blip.load(file(fx::wav(fx::tone(440, 441, 8000)), "blip.wav"), AudioClip::SAMPLE));
    ASSERT_TRUE(next.load(file(fx::wav(fx::tone(440, 44100, 8000)), "long.wav"), AudioClip::SAMPLE));
    blip.play();
    // The blip is 441 frames, 20 ms of sound. Polling ends as soon as it is over and gives up
    // after about five seconds.
    for (int i = 0; i < 500 && blip.isPlaying(); i++) fx::sleepMs(10);
    ASSERT_FALSE(blip.isPlaying());
    next.play();   // takes the first free channel, the blip's old one
    ASSERT_TRUE(next.isPlaying());
    EXPECT_FALSE(blip.isPlaying());
    // The blip's last channel now belongs to next, so both calls must find out that the channel is
    // no longer the blip's before they act on it.
    blip.setVolume(0);
    blip.stop();
    EXPECT_TRUE(next.isPlaying()) << "a stale clip stopped another clip's sound";
}

TEST_F(Clips, OnlyOneMusicPlaysAtATime) {
    fx::Bytes m = fx::mod(true, -1);
    AudioClip a, b;
    // One module comes from memory and one from a file, to show that both compete for the same
    // slot.
    ASSERT_TRUE(a.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
    ASSERT_TRUE(b.load(file(m, "b.mod"), AudioClip::MODULE));
    a.loop();
    EXPECT_TRUE(a.isPlaying());
    b.loop();
    EXPECT_TRUE(b.isPlaying());
    EXPECT_FALSE(a.isPlaying()) << "the module that lost the music slot";
    // Stopping the one that lost it leaves the other playing.
    a.stop();
    a.setVolume(0);
    EXPECT_TRUE(b.isPlaying());
    // A stream is not music: it plays beside the module.
    AudioClip s;
    ASSERT_TRUE(s.load(file(fx::wav(fx::tone(440, 22050, 8000)), "s.wav"), AudioClip::STREAM));
    s.loop();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    b.stop();
    EXPECT_FALSE(b.isPlaying());
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(Clips, AFailedLoadIsNotRetriedAndALaterLoadReplacesTheSound) {
    String name = String(fx::tempPath("late.wav").c_str());
    // The path is registered before the file exists, because the test writes it later without
    // going through file().
    files.push_back(name.text());
    AudioClip c;
    EXPECT_FALSE(c.load(name, AudioClip::SAMPLE));
    EXPECT_TRUE(c.loadFailed());
    // The file turns up afterwards; the clip stays silent.
    fx::writeFile(name.text(), fx::wav(fx::tone(440, 22050, 8000)));
    // On a clip that was only loaded too early these calls would load it. Here the failed mark
    // must hold them back, although the file is now valid.
    c.play();
    c.loop();
    EXPECT_FALSE(c.ensureLoaded());
    EXPECT_FALSE(c.isPlaying());
    // An explicit load is a new attempt.
    EXPECT_TRUE(c.load(name, AudioClip::SAMPLE));
    EXPECT_FALSE(c.loadFailed());
    // Loading over a sound that is already loaded must succeed as well.
    EXPECT_TRUE(c.load(name, AudioClip::SAMPLE));
    c.play();
    EXPECT_TRUE(c.isPlaying());
}

TEST_F(Clips, ClosingTheLibraryLeavesClipsSilentAndSafe) {
    fx::Bytes m = fx::mod(true, -1);
    // These clips are made on the heap and given up with release, after the library has been
    // closed and started again.
    AudioClip* music = new AudioClip;
    AudioClip* effect = new AudioClip;
    ASSERT_TRUE(music->loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
    ASSERT_TRUE(effect->load(file(fx::wav(fx::tone(440, 22050, 8000)), "e.wav"), AudioClip::SAMPLE));
    music->loop();
    effect->loop();
    closeSound();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(effect->isPlaying());
    music->play();
    effect->play();
    music->setVolume(100);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(effect->isPlaying());
    // A new start does not bring back the old sounds.
    ASSERT_TRUE(initSound(nullptr, -1));
    // Unlike a clip loaded before the first start, this one had its sound taken away by
    // closeSound, and play does not load it again.
    effect->play();
    EXPECT_FALSE(effect->isPlaying());
    music->release();
    effect->release();
}

// The resource library is a zip archive with entries FILE/<name>.
class Resources : public Clips {
protected:
    void SetUp() override {
        Clips::SetUp();
        library = fx::tempPath("Sounds.dll");
        // The map has to live until zip_close: the last argument of zip_source_buffer is 0, so
        // libzip neither owns nor frees the bytes, and it reads them only when the archive is
        // written.
        std::map<std::string, fx::Bytes> entries = {
            {"FILE/beep", fx::wav(fx::tone(880, 11025, 8000))},
            {"FILE/tune.mod", fx::mod(true, -1)},
            {"FILE/broken", fx::Bytes(100, 7)},
        };
        int err = 0;
        zip_t* z = zip_open(library.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        for (auto& e : entries) {
            zip_source_t* src = zip_source_buffer(z, e.second.data(), e.second.size(), 0);
            ASSERT_GE(zip_file_add(z, e.first.c_str(), src, ZIP_FL_OVERWRITE), 0);
        }
        // Nothing is complete on disk before this call, so it must come before any test loads from
        // the library.
        ASSERT_EQ(zip_close(z), 0);
        files.push_back(library);
        lang::resourceLibraryName = library.c_str();
    }
    std::string library;
};

TEST_F(Resources, SamplesAndModulesLoadFromTheLibraryAndStreamsNever) {
    // The leading + sends the lookup to the library, where "+beep" means the entry FILE/beep. The
    // same entry loads as a sample and is refused as a stream, so the kind decides and not the
    // data.
    struct { const char* name; int kind; bool loads; } table[] = {
        {"+beep", AudioClip::SAMPLE, true},
        {"+tune.mod", AudioClip::MODULE, true},
        {"+beep", AudioClip::STREAM, false},    // a stream needs a file
        {"+nosuch", AudioClip::SAMPLE, false},
        {"+broken", AudioClip::SAMPLE, false},
        {"+broken", AudioClip::MODULE, false},
    };
    for (auto& row : table) {
        AudioClip c;
        EXPECT_EQ(c.load(String(row.name), row.kind), row.loads) << row.name << " kind " << row.kind;
        EXPECT_EQ(c.loadFailed(), !row.loads) << row.name;
        c.loop();
        EXPECT_EQ(c.isPlaying(), row.loads) << row.name;
        c.stop();
        // The library is given back after each load.
        EXPECT_EQ(plat::libraryLoadCount(library.c_str()), 0) << row.name;
    }
}

TEST_F(Resources, AMissingLibraryIsASilentFailure) {
    lang::resourceLibraryName = fx::tempPath("absent.dll").c_str();
    AudioClip c;
    EXPECT_FALSE(c.load(String("+beep"), AudioClip::SAMPLE));
    EXPECT_TRUE(c.loadFailed());
}

TEST_F(Clips, ClipsCanBeUsedFromSeveralThreadsAtOnce) {
    String tone = file(fx::wav(fx::tone(440, 2205, 8000)), "tone.wav");
    fx::Bytes m = fx::mod(true, -1);
    AudioClip effects[4], music[2];
    for (auto& e : effects) ASSERT_TRUE(e.load(tone, AudioClip::SAMPLE));
    for (auto& mu : music) ASSERT_TRUE(mu.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
    // Lazily loaded from a thread too.
    AudioClip lazy;
    EXPECT_FALSE(lazy.load(String("+nothing"), AudioClip::SAMPLE));

    // Atomic because the workers read it while the main thread writes it; with a plain bool that
    // would be a data race.
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        // t is captured by value since the loop changes it; the rest is captured by reference, so
        // the threads must be joined before these locals go away.
        threads.emplace_back([&, t] {
            unsigned r = 12345 + t;
            while (go) {
                // Each thread has its own generator, and unsigned arithmetic wraps harmlessly.
                // Separate higher bits pick the effect, the module and the action, as the low bits
                // repeat quickly. Thread 0 first gets 3554416254, which selects effects[2],
                // music[1] and action 4, so it calls music[1].loop().
                r = r * 1103515245 + 12345;
                AudioClip& e = effects[(r >> 8) % 4];
                AudioClip& mu = music[(r >> 12) % 2];
                switch ((r >> 16) % 8) {
                case 0: e.play(); break;
                case 1: e.loop(); break;
                case 2: e.stop(); break;
                case 3: e.setVolume((r >> 4) & 255); break;
                case 4: mu.loop(); break;
                case 5: mu.setVolume((r >> 4) & 255); break;
                case 6: mu.stop(); break;
                // The answers are dropped because another thread may change them at any moment;
                // the point is that asking during the changes does no harm.
                case 7: setEffectsVolume((r >> 4) & 255); (void)e.isPlaying(); (void)mu.isPlaying(); break;
                }
                lazy.play();
            }
        });
    }
    fx::sleepMs(500);
    go = false;
    for (auto& t : threads) t.join();
    // Only after the join are these stops final, since no worker is left to start a clip again.
    for (auto& e : effects) e.stop();
    for (auto& mu : music) mu.stop();
    for (auto& e : effects) EXPECT_FALSE(e.isPlaying());
    for (auto& mu : music) EXPECT_FALSE(mu.isPlaying());
    int playingMusic = 0;
    // The second loop takes the slot from the first, so exactly one module plays whatever state
    // the threads left behind.
    for (auto& mu : music) mu.loop();
    for (auto& mu : music) playingMusic += mu.isPlaying();
    EXPECT_EQ(playingMusic, 1);
}

}  // namespace
