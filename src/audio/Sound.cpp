#include "audio/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <set>
#include <vector>

namespace sound {

struct Sound {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
    // The mixer reads a module from memory as it plays, so the bytes stay here.
    std::vector<unsigned char> bytes;
    int volume = MIX_MAX_VOLUME;   // a module's own volume, mixer scale
    bool isModule = false;
};

namespace {

// Guards everything below. Mixer calls made under it lock the audio device
// in turn; the mixer never calls back into us, so the order is fixed.
std::mutex mutex;
std::atomic<bool> opened{false};
std::set<Sound*> live;           // what shutdown must give back to the mixer
Sound* currentMusic = nullptr;   // the module in the mixer's music slot
unsigned generation[CHANNELS];

const int CHANNEL_BITS = 5;      // 32 channels
const unsigned GENERATION_LIMIT = 1u << (31 - CHANNEL_BITS);

int mixerVolume(int v) {
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return (v * MIX_MAX_VOLUME + 127) / 255;
}

// The channel number behind a handle that is still current, else -1.
int liveChannel(int handle) {
    if (handle < 0) return -1;
    int ch = handle & (CHANNELS - 1);
    if (generation[ch] != unsigned(handle) >> CHANNEL_BITS) return -1;
    return ch;
}

void freeMixerParts(Sound* s) {
    if (s->chunk) {
        Mix_FreeChunk(s->chunk);   // halts the channels playing it
        s->chunk = nullptr;
    }
    if (s->music) {
        if (currentMusic == s) {
            Mix_HaltMusic();
            currentMusic = nullptr;
        }
        Mix_FreeMusic(s->music);
        s->music = nullptr;
    }
    s->bytes.clear();
    s->bytes.shrink_to_fit();
}

Sound* adopt(Mix_Chunk* c) {
    if (!c) return nullptr;
    Sound* s = new Sound;
    s->chunk = c;
    live.insert(s);
    return s;
}

}  // namespace

int chunkFrames(int mixBufferMs) {
    if (mixBufferMs <= 0) return 1024;
    long long frames = (long long)mixBufferMs * FREQUENCY / 1000;
    if (frames < 256) frames = 256;
    if (frames > 16384) frames = 16384;
    int p = 256;
    while (p * 2 <= frames) p *= 2;
    // Nearer of the two powers around it.
    return (frames - p > 2 * p - frames) ? 2 * p : p;
}

bool start(int mixBufferMs) {
    std::lock_guard<std::mutex> g(mutex);
    if (opened) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // A WAV cut short is a broken file, not a shorter sound.
    SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_DEFAULT);
    Mix_Init(MIX_INIT_MOD);   // modules simply fail to load without it
    if (Mix_OpenAudio(FREQUENCY, AUDIO_S16SYS, 2, chunkFrames(mixBufferMs)) != 0) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(CHANNELS);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    for (unsigned& gen : generation) gen = 0;
    currentMusic = nullptr;
    opened = true;
    return true;
}

void shutdown() {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    // The records stay with their owners, empty, until they release them.
    for (Sound* s : live) freeMixerParts(s);
    live.clear();
    currentMusic = nullptr;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
}

bool available() { return opened; }

void setMasterVolume(int v) {
    std::lock_guard<std::mutex> g(mutex);
    if (opened) Mix_MasterVolume(mixerVolume(v));
}

Sound* loadSampleFile(const char* path) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !path) return nullptr;
    return adopt(Mix_LoadWAV(path));
}

Sound* loadSampleMemory(const unsigned char* bytes, size_t size) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !bytes || size == 0 || size > INT_MAX) return nullptr;
    // The chunk gets its own converted copy of the samples.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(size));
    if (!rw) return nullptr;
    return adopt(Mix_LoadWAV_RW(rw, 1));
}

Sound* loadModuleFile(const char* path) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !path) return nullptr;
    Mix_Music* m = Mix_LoadMUS(path);
    if (!m) return nullptr;
    Sound* s = new Sound;
    s->music = m;
    s->isModule = true;
    live.insert(s);
    return s;
}

Sound* loadModuleMemory(const unsigned char* bytes, size_t size) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !bytes || size == 0 || size > INT_MAX) return nullptr;
    Sound* s = new Sound;
    s->isModule = true;
    s->bytes.assign(bytes, bytes + size);
    SDL_RWops* rw = SDL_RWFromConstMem(s->bytes.data(), int(size));
    s->music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!s->music) {
        delete s;
        return nullptr;
    }
    live.insert(s);
    return s;
}

void release(Sound* s) {
    if (!s) return;
    std::lock_guard<std::mutex> g(mutex);
    if (live.erase(s)) freeMixerParts(s);
    delete s;
}

int playSample(Sound* s, bool looping, int volume) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !s || !s->chunk) return -1;
    // Only we start channels, and only under the mutex, so a channel found
    // free here stays free until we use it; its volume is set first so the
    // last clip's volume is never heard.
    for (int ch = 0; ch < CHANNELS; ch++) {
        if (Mix_Playing(ch)) continue;
        Mix_Volume(ch, volume < 0 ? MIX_MAX_VOLUME : mixerVolume(volume));
        if (Mix_PlayChannel(ch, s->chunk, looping ? -1 : 0) != ch) return -1;
        unsigned gen = (generation[ch] + 1) % GENERATION_LIMIT;
        generation[ch] = gen;
        return int(gen << CHANNEL_BITS) | ch;
    }
    return -1;
}

bool channelPlaying(int handle) {
    std::lock_guard<std::mutex> g(mutex);
    int ch = opened ? liveChannel(handle) : -1;
    return ch >= 0 && Mix_Playing(ch);
}

void stopChannel(int handle) {
    std::lock_guard<std::mutex> g(mutex);
    int ch = opened ? liveChannel(handle) : -1;
    if (ch >= 0) Mix_HaltChannel(ch);
}

void setChannelVolume(int handle, int v) {
    std::lock_guard<std::mutex> g(mutex);
    int ch = opened ? liveChannel(handle) : -1;
    if (ch >= 0 && Mix_Playing(ch)) Mix_Volume(ch, mixerVolume(v));
}

void playModule(Sound* s, int volume) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !s || !s->music) return;
    if (volume >= 0) s->volume = mixerVolume(volume);
    // The music volume is the mixer's, not the module's: set it before the
    // start so the new module never sounds at the old one's volume.
    Mix_VolumeMusic(s->volume);
    if (Mix_PlayMusic(s->music, -1) != 0) {
        if (currentMusic == s) currentMusic = nullptr;
        return;
    }
    currentMusic = s;
    if (s->volume == 0) Mix_PauseMusic();
}

void stopModule(Sound* s) {
    std::lock_guard<std::mutex> g(mutex);
    if (!opened || !s || currentMusic != s) return;
    Mix_HaltMusic();
    currentMusic = nullptr;
}

bool modulePlaying(Sound* s) {
    std::lock_guard<std::mutex> g(mutex);
    // A paused (silenced) module still counts as playing.
    return opened && s && s->music && currentMusic == s && Mix_PlayingMusic();
}

void setModuleVolume(Sound* s, int v) {
    std::lock_guard<std::mutex> g(mutex);
    if (!s) return;
    s->volume = mixerVolume(v);
    if (!opened || currentMusic != s || !Mix_PlayingMusic()) return;
    if (s->volume == 0) {
        Mix_PauseMusic();
    } else {
        Mix_VolumeMusic(s->volume);
        if (Mix_PausedMusic()) Mix_ResumeMusic();
    }
}

}  // namespace sound
