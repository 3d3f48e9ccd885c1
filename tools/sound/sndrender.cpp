// sndrender: plays a WAV or a tracker module once through SDL2_mixer, as the
// game would, and writes what the mixer produced to a 22050 Hz stereo WAV.
//
//   sndrender IN OUT.wav [MAX_SECONDS]
//
// Meant for measuring and listening; run it with SDL_AUDIODRIVER=disk
// (SDL_DISKAUDIOFILE=/dev/null, SDL_DISKAUDIODELAY=0 renders faster than
// real time). Prints the music type and the mixer's duration for modules.
#include "Synth.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
std::mutex gLock;
std::vector<int16_t> gPcm;
size_t gLimit = 0;

void capture(void*, Uint8* stream, int len)
{
    std::lock_guard<std::mutex> g(gLock);
    size_t n = (size_t)len / 2;
    if (gPcm.size() + n > gLimit)
        n = gLimit > gPcm.size() ? gLimit - gPcm.size() : 0;
    const int16_t* s = reinterpret_cast<const int16_t*>(stream);
    gPcm.insert(gPcm.end(), s, s + n);
}

bool isModule(const std::string& name)
{
    for (const char* ext : {".xm", ".mod", ".s3m"}) {
        size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0)
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: sndrender IN OUT.wav [MAX_SECONDS]\n");
        return 2;
    }
    std::string in = argv[1];
    double maxSec = argc == 4 ? std::atof(argv[3]) : 600;
    if (!(maxSec > 0))
        maxSec = 600;
    gLimit = (size_t)(maxSec * 22050) * 2;
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "sndrender: %s\n", SDL_GetError());
        return 1;
    }
    Mix_Init(MIX_INIT_MOD);
    if (Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "sndrender: %s\n", Mix_GetError());
        return 1;
    }
    Mix_AllocateChannels(32);
    Mix_SetPostMix(capture, nullptr);
    int rc = 0;
    if (isModule(in)) {
        Mix_Music* m = Mix_LoadMUS(in.c_str());
        if (!m) {
            std::fprintf(stderr, "sndrender: %s\n", Mix_GetError());
            rc = 1;
        } else {
            std::printf("type=%s duration=%.2f\n", Mix_GetMusicType(m) == MUS_MOD ? "MOD" : "other",
                        Mix_MusicDuration(m));
            // A module that jumps back to its start never ends by itself:
            // render one pass.
            double dur = Mix_MusicDuration(m);
            if (dur > 0 && dur < maxSec) {
                std::lock_guard<std::mutex> g(gLock);
                gLimit = (size_t)(dur * 22050) * 2;
            }
            Mix_PlayMusic(m, 1);
            while (Mix_PlayingMusic()) {
                SDL_Delay(5);
                std::lock_guard<std::mutex> g(gLock);
                if (gPcm.size() >= gLimit)
                    break;
            }
            Mix_HaltMusic();
            Mix_FreeMusic(m);
        }
    } else {
        Mix_Chunk* c = Mix_LoadWAV(in.c_str());
        if (!c) {
            std::fprintf(stderr, "sndrender: %s\n", Mix_GetError());
            rc = 1;
        } else {
            Mix_PlayChannel(-1, c, 0);
            while (Mix_Playing(-1)) {
                SDL_Delay(5);
                std::lock_guard<std::mutex> g(gLock);
                if (gPcm.size() >= gLimit)
                    break;
            }
            Mix_HaltChannel(-1);
            Mix_FreeChunk(c);
        }
    }
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    if (rc == 0) {
        try {
            std::lock_guard<std::mutex> g(gLock);
            synth::writeWav(argv[2], gPcm, 22050, 2);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sndrender: %s\n", e.what());
            rc = 1;
        }
    }
    return rc;
}
