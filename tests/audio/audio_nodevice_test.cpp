// No audio device at all: start-up fails quietly and every clip is mute.
#include "audio/AudioClip.h"
#include "audio_fixtures.h"

#include <SDL_thread.h>

#include <future>

using lang::String;

namespace {

TEST(NoDevice, StartUpFailsQuietlyAndClipsStaySilent) {
    std::string wavPath = fx::tempPath("t.wav");
    fx::writeFile(wavPath, fx::wav(fx::tone(440, 22050, 8000)));
    fx::Bytes m = fx::mod(true, -1);

    // Run everything on a helper so a hang shows as a failure, not a stall.
    auto done = std::async(std::launch::async, [&] {
        EXPECT_FALSE(initSound(nullptr, 100));
        EXPECT_FALSE(initSound(nullptr, -1));   // the loader's one retry
        EXPECT_FALSE(soundAvailable());
        setEffectsVolume(100);

        AudioClip effect, music, fromMemory;
        EXPECT_FALSE(effect.load(String(wavPath.c_str()), AudioClip::SAMPLE));
        EXPECT_FALSE(music.load(String("+tune.mod"), AudioClip::MODULE));
        EXPECT_FALSE(fromMemory.loadFromMemory(m.data(), m.size(), AudioClip::MODULE));
        // Nothing was tried, so nothing failed.
        EXPECT_FALSE(effect.loadFailed());
        EXPECT_FALSE(music.loadFailed());
        for (AudioClip* c : {&effect, &music, &fromMemory}) {
            c->play();
            c->loop();
            c->setVolume(128);
            EXPECT_FALSE(c->isPlaying());
            c->stop();
            EXPECT_FALSE(c->ensureLoaded());
        }
        closeSound();
        closeSound();
        // SDL keeps its error text per thread; a thread SDL did not make
        // must hand it back before it ends.
        SDL_TLSCleanup();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "sound start-up blocked";
    done.get();
    unlink(wavPath.c_str());
}

}  // namespace
