// Small offline synthesizer shared by the effect and music generators.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace synth {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One voice of a sound: an oscillator (or noise) with a pitch glide, an
// ADSR envelope, optional filters, vibrato, FM and an arpeggio of notes.
struct Layer {
    Wave wave = Wave::Sine;
    double start = 0;          // seconds
    double dur = 0.2;          // seconds, release included
    double f0 = 440, f1 = 440; // pitch glides exponentially from f0 to f1
    double glide = -1;         // glide time in seconds; <0: whole duration
    std::vector<double> notes; // arpeggio: frequencies played in turn
    double step = 0.1;         // seconds per arpeggio note
    double attack = 0.005, decay = 0.05, sustain = 0.7, release = 0.05;
    double amp = 1;
    double duty = 0.5;         // square only
    double lp0 = 0, lp1 = 0;   // low-pass cutoff glide, Hz; 0 = off
    double hp = 0;             // high-pass cutoff, Hz; 0 = off
    double vibDepth = 0, vibRate = 5; // semitones, Hz
    double fmRatio = 0, fmIndex = 0;  // sine carrier modulated by ratio*f
    double detuneCents = 0;    // adds a second oscillator this far off
    double pan = 0;            // unused for mono output; kept for symmetry
    uint32_t seed = 1;
};

// key=value list parsed from one line; helpers throw Error with context.
struct Params {
    std::map<std::string, std::string> kv;
    std::string context;
    static Params parse(const std::string& text, const std::string& context);
    bool has(const std::string& k) const { return kv.count(k) != 0; }
    double num(const std::string& k, double def) const;
    std::string str(const std::string& k, const std::string& def) const;
};

// "A4" -> 440, "C#5", "Bb3"; a plain number is taken as Hz.
double noteFreq(const std::string& name);
// MIDI-like semitone number of a note name (C4 = 60); throws on junk.
int noteNumber(const std::string& name);

Layer parseLayer(const Params& p);

// Adds the layer into out (grows it as needed), at the given rate.
void render(const Layer& l, double rate, std::vector<float>& out);

// Removes DC with a gentle high-pass and applies short fades at both ends
// so that the sound starts and stops without a click.
void cleanEdges(std::vector<float>& buf, double rate, double fadeInMs, double fadeOutMs);

double peak(const std::vector<float>& buf);
// Highest RMS over any window of the given length: a rough loudness that
// treats short and long sounds alike.
double shortTermRms(const std::vector<float>& buf, double rate, double windowSec);

std::vector<int16_t> toPcm16(const std::vector<float>& buf);
// pcm holds interleaved frames of the given channel count.
void writeWav(const std::string& path, const std::vector<int16_t>& pcm, int rate, int channels = 1);

std::string trim(const std::string& s);
// A comment starts with '#' at the line's start or after a blank, so that
// sharps (F#4) survive.
std::string stripComment(const std::string& line);
std::vector<std::string> split(const std::string& s);

} // namespace synth
