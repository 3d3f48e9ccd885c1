// Shared helpers of the generated-sound tests: file access and a mixer
// session on SDL's disk driver whose output file can be read back.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace soundtest {

inline std::string soundDir()
{
    const char* d = std::getenv("QUADRILL_SOUND_DIR");
    return d && *d ? d : QUADRILL_SOUND_DIR_DEFAULT;
}

inline std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline uint32_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return at + 2 <= b.size() ? b[at] | (b[at + 1] << 8) : 0;
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return at + 4 <= b.size() ? le16(b, at) | (le16(b, at + 2) << 16) : 0;
}

// Opens the mixer as the game does (22050 Hz), writing the device output to
// a file of the test's own (the process id keeps suites that run side by
// side, from other checkouts, off each other's output).
class MixerSession {
public:
    explicit MixerSession(const std::string& tag)
        : out_(std::string(::testing::TempDir()) + "quadrill_snd_" + std::to_string(getpid()) + "_" + tag + ".raw")
    {
        std::remove(out_.c_str());
        // Always the disk driver, whatever the caller's environment says,
        // so that the output can be read back.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
        ok_ = SDL_Init(SDL_INIT_AUDIO) == 0 &&
              Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024) == 0;
        if (ok_) {
            int freq = 0, ch = 0;
            Uint16 fmt = 0;
            Mix_QuerySpec(&freq, &fmt, &ch);
            freq_ = freq;
            channels_ = ch;
        }
    }
    ~MixerSession()
    {
        if (ok_)
            Mix_CloseAudio();
        SDL_Quit();
        std::remove(out_.c_str());
    }
    bool ok() const { return ok_; }
    int freq() const { return freq_; }
    int channels() const { return channels_; }
    // Closes the device so that everything mixed is in the file, and
    // returns the samples written.
    std::vector<int16_t> drain()
    {
        if (ok_)
            Mix_CloseAudio();
        ok_ = false;
        auto bytes = readAll(out_);
        std::vector<int16_t> s(bytes.size() / 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = (int16_t)le16(bytes, 2 * i);
        return s;
    }

private:
    std::string out_;
    bool ok_ = false;
    int freq_ = 0, channels_ = 0;
};

inline double rms(const std::vector<int16_t>& s)
{
    if (s.empty())
        return 0;
    double sum = 0;
    for (int16_t v : s)
        sum += (double)v * v;
    return std::sqrt(sum / s.size()) / 32768.0;
}

} // namespace soundtest
