// sfxgen: renders the game's sound effects from a parameter file.
//
//   sfxgen EFFECTS_FILE OUT_DIR
//
// The file holds blocks "sound N name" ... "end", numbered 0, 1, 2, ...
// without gaps; each becomes OUT_DIR/sfxNN.wav (22050 Hz, 16-bit mono).
// Inside a block:
//   set  loud=DB fadein=MS fadeout=MS len=SEC   (all optional)
//   layer key=value ...                        (see Synth.h for the voice)
// Every sound is levelled to its "loud" target (the highest 50 ms RMS, in
// dBFS) and then kept at least 1 dB below full scale.
#include "Synth.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

using namespace synth;

namespace {
const int kRate = 22050;
const double kMaxPeak = 0.85; // about -1.4 dBFS, leaving room for rounding

struct Sound {
    int index = -1;
    std::string name;
    Params settings;
    std::vector<Layer> layers;
};

std::vector<Sound> readFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw Error("cannot open " + path);
    std::vector<Sound> sounds;
    Sound* cur = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = trim(stripComment(line));
        if (line.empty())
            continue;
        std::string ctx = path + ":" + std::to_string(lineNo);
        auto words = split(line);
        const std::string& kw = words[0];
        std::string rest = trim(line.substr(kw.size()));
        if (kw == "sound") {
            if (cur)
                throw Error(ctx + ": 'sound' inside another sound");
            if (words.size() < 2)
                throw Error(ctx + ": 'sound' needs a number");
            Sound s;
            try {
                s.index = std::stoi(words[1]);
            } catch (...) {
                throw Error(ctx + ": bad sound number");
            }
            if (s.index != (int)sounds.size())
                throw Error(ctx + ": sounds must be numbered 0, 1, 2, ... in order");
            s.name = words.size() > 2 ? words[2] : "";
            s.settings.context = ctx;
            sounds.push_back(s);
            cur = &sounds.back();
        } else if (kw == "end") {
            if (!cur)
                throw Error(ctx + ": 'end' without 'sound'");
            if (cur->layers.empty())
                throw Error(ctx + ": sound has no layer");
            cur = nullptr;
        } else if (!cur) {
            throw Error(ctx + ": '" + kw + "' outside a sound block");
        } else if (kw == "set") {
            auto p = Params::parse(rest, ctx);
            for (auto& kv : p.kv)
                cur->settings.kv[kv.first] = kv.second;
        } else if (kw == "layer") {
            cur->layers.push_back(parseLayer(Params::parse(rest, ctx)));
        } else {
            throw Error(ctx + ": unknown keyword '" + kw + "'");
        }
    }
    if (cur)
        throw Error(path + ": missing 'end'");
    if (sounds.empty())
        throw Error(path + ": no sounds");
    return sounds;
}

std::vector<float> renderSound(const Sound& s)
{
    std::vector<float> buf;
    for (const auto& l : s.layers)
        render(l, kRate, buf);
    double len = s.settings.num("len", 0);
    if (len > 0)
        buf.resize((size_t)(len * kRate), 0.0f);
    cleanEdges(buf, kRate, s.settings.num("fadein", 1.5), s.settings.num("fadeout", 12));
    double loud = s.settings.num("loud", -16);
    double rms = shortTermRms(buf, kRate, 0.05);
    if (rms <= 1e-9)
        throw Error(s.settings.context + ": sound is silent");
    double gain = std::pow(10.0, loud / 20.0) / rms;
    double p = peak(buf) * gain;
    if (p > kMaxPeak)
        gain *= kMaxPeak / p;
    for (auto& v : buf)
        v = (float)(v * gain);
    return buf;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sfxgen EFFECTS_FILE OUT_DIR\n";
        return 2;
    }
    try {
        auto sounds = readFile(argv[1]);
        for (const auto& s : sounds) {
            auto buf = renderSound(s);
            char name[32];
            std::snprintf(name, sizeof name, "/sfx%02d.wav", s.index);
            writeWav(std::string(argv[2]) + name, toPcm16(buf), kRate);
        }
    } catch (const std::exception& e) {
        std::cerr << "sfxgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
