// The adapter to the sound library (SDL2_mixer). Nothing else includes the
// mixer. Every call may come from any thread.
//
// Samples and streams are mixer chunks on numbered channels; modules are
// the mixer's one music slot. A channel handle carries a generation count
// besides the channel number, so a clip whose sound has ended cannot stop
// or change another clip's sound that took the channel since.
#pragma once
#include <cstddef>

namespace sound {

struct Sound;   // a sample or a module; owned by whoever loaded it

enum { CHANNELS = 32, FREQUENCY = 22050 };

// mixBufferMs: the mixer's chunk in milliseconds (a power of two of samples),
// <= 0 for the default.
bool start(int mixBufferMs);
void shutdown();
bool available();
// The chunk size in sample frames chosen for a buffer length.
int chunkFrames(int mixBufferMs);

// Volumes here are the game's 0..255.
void setMasterVolume(int v);

// Null on failure or when the library is not started.
Sound* loadSampleFile(const char* path);
Sound* loadSampleMemory(const unsigned char* bytes, size_t size);
Sound* loadModuleFile(const char* path);
Sound* loadModuleMemory(const unsigned char* bytes, size_t size);
// Stops it wherever it plays and frees it. After shutdown only our own
// record is left to free.
void release(Sound* s);

// Plays a sample on a free channel; volume -1 for full. Returns the channel
// handle, -1 when no channel is free or s is not a sample.
int playSample(Sound* s, bool looping, int volume);
bool channelPlaying(int channel);
void stopChannel(int channel);
void setChannelVolume(int channel, int v);

// The mixer holds one music at a time: starting a module ends the one that
// played. A module remembers its own volume (-1 leaves it as it was, full
// at first) and gets it whenever it starts. Volume 0 pauses it instead of
// leaving the mixer's faint residual.
void playModule(Sound* s, int volume);
void stopModule(Sound* s);
bool modulePlaying(Sound* s);
void setModuleVolume(Sound* s, int v);

}  // namespace sound
