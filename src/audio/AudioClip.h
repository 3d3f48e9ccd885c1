// Sound effects and music: one AudioClip per sound, over the sound library.
#pragma once
#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Types.h"

#include <cstddef>

namespace sound { struct Sound; }

// Starts the sound library (22050 Hz, 32 channels). mixBufferMs is the mix
// buffer length in milliseconds, -1 for the library's default. Silent on
// failure: the result says whether sound is available.
bool initSound(plat::Hwnd window, int mixBufferMs);
// Stops all sound and shuts the library down.
void closeSound();
// Effects volume 0..255: scales samples and streams, never music modules.
void setEffectsVolume(int v);
// True between a successful initSound and closeSound.
bool soundAvailable();

class AudioClip : public lang::Object {
public:
    enum { SAMPLE = 0, STREAM = 1, MODULE = 2 };

    AudioClip();
    ~AudioClip() override;

    bool isInstanceOf(const char* name) override;

    // Plays once from the start (restarts a clip that is playing).
    virtual void play();
    // Plays endlessly; a clip already playing goes on undisturbed.
    virtual void loop();
    virtual void stop();
    // 0..255; kept for the next start when the clip is not playing.
    virtual void setVolume(int v);

    // name: a file path, or "+" and a resource of the resource library.
    // kind: SAMPLE, STREAM (a file only) or MODULE.
    bool load(const lang::String& name, int kind);
    // SAMPLE or MODULE from bytes the caller may free afterwards.
    bool loadFromMemory(const unsigned char* bytes, size_t size, int kind);
    // Loads by the stored name unless loaded, nameless or failed before.
    bool ensureLoaded();
    bool isPlaying();
    // Gives the sound back to the library.
    void freeSound();

    bool loadFailed() const { return failed; }
    bool isLoaded() const { return soundHandle != nullptr; }
    int getKind() const { return kind; }
    int getVolume() const { return volume; }
    const lang::String& getName() const { return clipName; }

private:
    sound::Sound* soundHandle;
    int channel;   // the library's channel handle, -1 for none
    int volume;    // -1: the library's default
    int kind;
    lang::String clipName;
    bool failed;

    void stopLocked();
    void freeLocked();
    bool playingLocked();
    bool ensureLoadedLocked();
};
