#include "audio/AudioClip.h"

#include "audio/Sound.h"
#include "lang/Streams.h"
#include "platform/ResourceLibrary.h"

using lang::String;
using lang::SyncLock;

bool initSound(plat::Hwnd window, int mixBufferMs) {
    // The mixer needs no window; -1 (or any other non-positive length) means
    // the default buffer.
    (void)window;
    return sound::start(mixBufferMs);
}

void closeSound() { sound::shutdown(); }

void setEffectsVolume(int v) {
    if (sound::available()) sound::setMasterVolume(v);
}

bool soundAvailable() { return sound::available(); }

// Clips are played from the render, input and main threads; each operation
// runs under the clip's own monitor so its fields never tear.

AudioClip::AudioClip()
    : soundHandle(nullptr), channel(-1), volume(-1), kind(SAMPLE), failed(false) {}

AudioClip::~AudioClip() { freeSound(); }

bool AudioClip::isInstanceOf(const char* name) {
    return lang::classNameIs(name, "AudioClip") || Object::isInstanceOf(name);
}

bool AudioClip::load(const String& name, int k) {
    SyncLock lock(this);
    if (!clipName.equals(name)) clipName = name;
    // Remembered even now: a later ensureLoaded loads it as this kind.
    kind = k;
    // Without the library nothing is tried, so a later start can still load.
    if (!soundAvailable()) return false;
    // A second load replaces the first sound rather than leaking it.
    if (soundHandle) freeLocked();
    if (lang::isResourceName(name)) {
        // Quiet: without the library the sound is mute, and the pictures'
        // streams have already said the library is missing.
        lang::Ref<lang::ByteArrayInputStream> res = lang::newRef<lang::ByteArrayInputStream>(name, true);
        if (res->bytes()) loadFromMemory(res->bytes(), size_t(res->getSize()), k);
    } else if (k == SAMPLE) {
        soundHandle = sound::loadSampleFile(name.text());
    } else if (k == STREAM) {
        // Played from its file on a channel, like a sample (see Sound.h).
        soundHandle = sound::loadSampleFile(name.text());
    } else if (k == MODULE) {
        soundHandle = sound::loadModuleFile(name.text());
    }
    failed = soundHandle == nullptr;
    return soundHandle != nullptr;
}

bool AudioClip::loadFromMemory(const unsigned char* bytes, size_t size, int k) {
    SyncLock lock(this);
    if (!soundAvailable()) return false;
    kind = k;
    if (soundHandle) freeLocked();
    if (k == SAMPLE) soundHandle = sound::loadSampleMemory(bytes, size);
    else if (k == MODULE) soundHandle = sound::loadModuleMemory(bytes, size);
    // A stream never comes from memory.
    return soundHandle != nullptr;
}

bool AudioClip::ensureLoaded() {
    SyncLock lock(this);
    return ensureLoadedLocked();
}

bool AudioClip::ensureLoadedLocked() {
    if (!soundHandle && clipName.length() > 0 && !failed) load(clipName, kind);
    return soundHandle != nullptr;
}

void AudioClip::play() {
    SyncLock lock(this);
    if (!ensureLoadedLocked()) return;
    stopLocked();
    if (kind == MODULE) {
        sound::playModule(soundHandle, volume);
    } else {
        channel = sound::playSample(soundHandle, false, volume);
    }
}

void AudioClip::loop() {
    SyncLock lock(this);
    if (!ensureLoadedLocked()) return;
    if (kind == MODULE) {
        if (sound::modulePlaying(soundHandle)) {
            if (volume != -1) sound::setModuleVolume(soundHandle, volume);
        } else {
            sound::playModule(soundHandle, volume);
        }
        return;
    }
    if (playingLocked()) return;
    if (channel != -1) sound::stopChannel(channel);
    // A free channel is never taken from a playing one, so the looping
    // sound keeps its channel as the game's priority asks.
    channel = sound::playSample(soundHandle, true, volume);
}

void AudioClip::stop() {
    SyncLock lock(this);
    stopLocked();
}

void AudioClip::stopLocked() {
    if (kind == MODULE) {
        if (soundHandle && sound::modulePlaying(soundHandle)) sound::stopModule(soundHandle);
    } else if (channel != -1) {
        sound::stopChannel(channel);
        channel = -1;
    }
}

void AudioClip::setVolume(int v) {
    SyncLock lock(this);
    volume = v;
    if (kind == MODULE) {
        if (soundHandle && sound::modulePlaying(soundHandle)) sound::setModuleVolume(soundHandle, v);
    } else if (channel != -1) {
        sound::setChannelVolume(channel, v);
    }
}

bool AudioClip::isPlaying() {
    SyncLock lock(this);
    return playingLocked();
}

bool AudioClip::playingLocked() {
    if (kind == MODULE) return soundHandle && sound::modulePlaying(soundHandle);
    return channel != -1 && sound::channelPlaying(channel);
}

void AudioClip::freeSound() {
    // The monitor alone, no reference: this also runs from the destructor.
    sync();
    freeLocked();
    unsync();
}

void AudioClip::freeLocked() {
    // Our record of the sound is freed even after the library has shut
    // down; the mixer's part went with the shutdown.
    if (soundHandle) {
        sound::release(soundHandle);
        soundHandle = nullptr;
    }
    channel = -1;
}
