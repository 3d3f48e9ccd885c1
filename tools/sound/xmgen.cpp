// xmgen: turns a text score into a FastTracker 2 module (.xm) whose
// instruments it synthesizes itself.
//
//   xmgen SCORE_FILE OUT.xm
//
// Score lines (a '#' starts a comment):
//   title TEXT | speed N | bpm N | bars N (bars per pattern, 16 rows each)
//   instrument NAME loop|oneshot ... end
//       osc key=value      loop: wave, duty, bright, chorus, top, harm=a,b,...
//       layer key=value    oneshot: a synth voice (Synth.h); pitch root C4
//       env T:V T:V ...    volume envelope, ticks and 0..64
//       set vol= pan= sustain= fadeout= root=
//   groove NAME ... end    lines "INSTR xo.." : one drum channel each
//   pattern NAME [like OTHER] ... end
//       chords C Am F:2 G7:2 ...   (one bar each unless :beats)
//       melody|counter INSTR [vol=] [oct=] NOTE:rows -:rows _:rows ...
//       bass|arp|pad INSTR [vol=] [oct=] RHYTHM   (1 3 5 7 o l x - .)
//       drums GROOVE
//   order NAME NAME ...
// The module ends with a jump back to its first order, so it loops cleanly.
#include "Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

using namespace synth;

namespace {
// Channel layout is fixed: one each for melody, counter and bass, three for the pad and four for
// drums. The value also sizes every Grid row and the pan table in buildPattern, so a change must
// be made in all of them together.
const int kChannels = 10;
const int kRowsPerBar = 16;
const double kC4 = 261.6255653005986;
// A whole number of samples per C4 cycle lets synthLoop end its buffer exactly on a cycle
// boundary, so the loop has no seam. The sample rate is derived from it, and writeInstrument tunes
// the module to that rate.
const int kLoopPeriod = 128;                 // samples per cycle of C4
const double kSampleRate = kLoopPeriod * kC4; // about 33488 Hz
const double kPi = 3.14159265358979323846;

// First channel of each part. PAD spans channels 3 to 5 and DRUMS runs from 6 to the last channel,
// which leaves four drum lines. COUNTER is also used by arp, so a pattern holds one or the other.
enum Ch { MELODY = 0, COUNTER = 1, BASS = 2, PAD = 3, DRUMS = 6 };

// Filled in two stages: readScore sets the description, then synthLoop or synthOneShot fills pcm
// and the loop fields. writeInstrument needs both stages done.
struct Instrument {
    std::string name;
    bool loop = false;
    Params osc;
    std::vector<Layer> layers;
    // Envelope points as tick and level, with strictly rising ticks and at most 12 points, the
    // number the file format has room for.
    std::vector<std::pair<int, int>> env;
    // sustain is an index into env, not a tick. The default -1 means no sustain point, and
    // writeInstrument treats an index past the end of env the same way.
    int vol = 64, pan = 128, sustain = -1, fadeout = 512;
    int root = 60; // note played by drum grooves
    std::vector<int16_t> pcm;
    // Counted in samples, not bytes. A loopLen of 0 marks the sample as unlooped when it is
    // written.
    size_t loopStart = 0, loopLen = 0;
};

// One module cell, where zero in a field means nothing is stored there. That is why instrument
// numbers start at 1 and volumes are kept with an offset of 0x10, so that volume 0 still differs
// from no volume.
struct Cell {
    uint8_t note = 0, inst = 0, vol = 0, fx = 0, param = 0;
    bool empty() const { return !note && !inst && !vol && !fx && !param; }
};

// One part of a pattern. For drums, instr holds a groove name instead of an instrument. A vol of
// -1 leaves the volume column empty, and oct shifts by whole octaves. ctx keeps the source line,
// so errors found later, while patterns are built, still point at the score.
struct Track {
    std::string kind, instr, body;
    int vol = -1, oct = 0;
    std::vector<std::string> tokens;
    std::string ctx;
};

struct Chord {
    int root = 0;                // pitch class
    std::vector<int> intervals;  // above the root
};

// Plain values throughout, so copying a definition for "like" gives an independent pattern that
// can be changed without touching its source. tracks holds at most one Track per kind; a later
// line of the same kind replaces the earlier one.
struct PatternDef {
    std::vector<std::pair<Chord, int>> chords; // chord, rows
    std::map<std::string, Track> tracks;       // by kind
    std::string ctx;
};

struct Score {
    std::string title = "Quadrill";
    int speed = 6, bpm = 125, bars = 4;
    std::vector<Instrument> instruments;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> grooves;
    std::map<std::string, PatternDef> patterns;
    std::vector<std::string> order;

    int rows() const { return bars * kRowsPerBar; }
    // Returns a 1-based number because 0 in a cell means no instrument; code that indexes the
    // vector must subtract one.
    int instIndex(const std::string& name, const std::string& ctx) const
    {
        for (size_t i = 0; i < instruments.size(); ++i)
            if (instruments[i].name == name)
                return (int)i + 1;
        throw Error(ctx + ": unknown instrument '" + name + "'");
    }
};

int toInt(const std::string& s, const std::string& ctx)
{
    try {
        size_t used = 0;
        int v = std::stoi(s, &used);
        // stoi stops quietly at the first character it can't use, so "12x" would read as 12.
        // Throwing here lands in the catch below, which gives bad, partial and overflowing input
        // the same message.
        if (used != s.size())
            throw 0;
        return v;
    } catch (...) {
        throw Error(ctx + ": expected a whole number, got '" + s + "'");
    }
}

Chord parseChord(const std::string& s, const std::string& ctx)
{
    // Pitch classes for A to G with C as 0, in letter order because the index is the letter minus
    // 'A'.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};
    if (s.empty() || s[0] < 'A' || s[0] > 'G')
        throw Error(ctx + ": bad chord '" + s + "'");
    Chord c;
    c.root = base[s[0] - 'A'];
    size_t i = 1;
    // A 'b' straight after the letter is always read as a flat, so "Bbm7" gives root 10 and
    // quality "m7".
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
        c.root += s[i] == '#' ? 1 : -1;
        ++i;
    }
    // Wraps both ways: Cb gives -1 and becomes 11, while a raised B gives 12 and becomes 0.
    c.root = (c.root + 12) % 12;
    std::string q = s.substr(i);
    // Semitones above the root. Every entry has at least three, which voice and the fifth in
    // chordTone rely on; a fourth entry is what makes voice drop the fifth. Keep that order when
    // adding qualities.
    static const std::map<std::string, std::vector<int>> kinds = {
        {"", {0, 4, 7}},       {"m", {0, 3, 7}},       {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"m7", {0, 3, 7, 10}}, {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},   {"dim", {0, 3, 6}},     {"add9", {0, 4, 7, 14}},
        {"6", {0, 4, 7, 9}},   {"m6", {0, 3, 7, 9}},
    };
    auto it = kinds.find(q);
    if (it == kinds.end())
        throw Error(ctx + ": unknown chord quality in '" + s + "'");
    c.intervals = it->second;
    return c;
}

// ---------------------------------------------------------------- reading

Score readScore(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw Error("cannot open " + path);
    Score sc;
    enum { NONE, INSTR, GROOVE, PATTERN } mode = NONE;
    // Points into sc.instruments, which may move its elements when it grows. That is fine because
    // instruments are added only outside a block, and the pointer is set again each time one is
    // added.
    Instrument* inst = nullptr;
    std::string grooveName;
    PatternDef* pat = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = trim(stripComment(line));
        if (line.empty())
            continue;
        std::string ctx = path + ":" + std::to_string(lineNo);
        auto w = split(line);
        std::string kw = w[0];
        std::string rest = trim(line.substr(kw.size()));
        // Handled before the mode switch, so "end" closes any kind of block and can't serve as an
        // instrument name at the start of a groove line.
        if (kw == "end") {
            if (mode == NONE)
                throw Error(ctx + ": 'end' outside a block");
            if (mode == INSTR && !inst->loop && inst->layers.empty())
                throw Error(ctx + ": oneshot instrument without layers");
            mode = NONE;
            continue;
        }
        switch (mode) {
        case NONE:
            if (kw == "title")
                sc.title = rest;
            else if (kw == "speed" && w.size() == 2)
                sc.speed = toInt(w[1], ctx);
            else if (kw == "bpm" && w.size() == 2)
                sc.bpm = toInt(w[1], ctx);
            else if (kw == "bars" && w.size() == 2)
                sc.bars = toInt(w[1], ctx);
            else if (kw == "instrument" && w.size() == 3) {
                if (w[2] != "loop" && w[2] != "oneshot")
                    throw Error(ctx + ": instrument kind must be loop or oneshot");
                for (auto& i : sc.instruments)
                    if (i.name == w[1])
                        throw Error(ctx + ": instrument '" + w[1] + "' defined twice");
                sc.instruments.emplace_back();
                inst = &sc.instruments.back();
                inst->name = w[1];
                inst->loop = w[2] == "loop";
                // Errors raised during synthesis, long after parsing, report this line of the
                // score.
                inst->osc.context = ctx;
                mode = INSTR;
            } else if (kw == "groove" && w.size() == 2) {
                grooveName = w[1];
                // Unlike instruments and patterns, a groove may be defined again; the later block
                // replaces the earlier one.
                sc.grooves[grooveName].clear();
                mode = GROOVE;
            } else if (kw == "pattern" && (w.size() == 2 || (w.size() == 4 && w[2] == "like"))) {
                if (sc.patterns.count(w[1]))
                    throw Error(ctx + ": pattern '" + w[1] + "' defined twice");
                PatternDef p;
                if (w.size() == 4) {
                    auto it = sc.patterns.find(w[3]);
                    if (it == sc.patterns.end())
                        throw Error(ctx + ": unknown pattern '" + w[3] + "'");
                    // Copies the source as it stands now, so the source must be defined earlier in
                    // the score. Lines in the new block then replace inherited chords or tracks
                    // one kind at a time.
                    p = it->second;
                }
                p.ctx = ctx;
                // Map elements stay in place when others are inserted, so this pointer remains
                // valid for the whole block.
                pat = &(sc.patterns[w[1]] = p);
                mode = PATTERN;
            } else if (kw == "order") {
                // Several order lines add up to one list. Pattern names are not checked here but
                // in buildPattern, so order may come before the patterns it names.
                for (size_t i = 1; i < w.size(); ++i)
                    sc.order.push_back(w[i]);
            } else
                throw Error(ctx + ": unexpected '" + line + "'");
            break;
        case INSTR:
            if (kw == "osc") {
                auto p = Params::parse(rest, ctx);
                // Merged key by key, so an instrument can spread its oscillator over several osc
                // lines and the last value of a repeated key wins.
                for (auto& kv : p.kv)
                    inst->osc.kv[kv.first] = kv.second;
            } else if (kw == "layer") {
                inst->layers.push_back(parseLayer(Params::parse(rest, ctx)));
            } else if (kw == "env") {
                inst->env.clear();
                for (size_t i = 1; i < w.size(); ++i) {
                    auto c = w[i].find(':');
                    if (c == std::string::npos)
                        throw Error(ctx + ": envelope point must be T:V");
                    int t = toInt(w[i].substr(0, c), ctx), v = toInt(w[i].substr(c + 1), ctx);
                    // Ticks must rise strictly; a point at the same tick as the one before is
                    // rejected too.
                    if (v < 0 || v > 64 || t < 0 || t > 65535 ||
                        (!inst->env.empty() && t <= inst->env.back().first))
                        throw Error(ctx + ": envelope point out of range or order");
                    inst->env.emplace_back(t, v);
                }
                if (inst->env.size() > 12)
                    throw Error(ctx + ": at most 12 envelope points");
            } else if (kw == "set") {
                auto p = Params::parse(rest, ctx);
                // The current value is the default for each key, so a set line changes only what
                // it names and a second one keeps the earlier settings.
                inst->vol = (int)p.num("vol", inst->vol);
                inst->pan = (int)p.num("pan", inst->pan);
                inst->sustain = (int)p.num("sustain", inst->sustain);
                inst->fadeout = (int)p.num("fadeout", inst->fadeout);
                if (p.has("root"))
                    inst->root = noteNumber(p.str("root", "C4"));
                if (inst->vol < 0 || inst->vol > 64 || inst->pan < 0 || inst->pan > 255 ||
                    inst->fadeout < 0 || inst->fadeout > 4095)
                    throw Error(ctx + ": vol 0..64, pan 0..255, fadeout 0..4095");
            } else
                throw Error(ctx + ": unexpected '" + kw + "' in instrument");
            break;
        case GROOVE:
            if (w.size() < 2)
                throw Error(ctx + ": groove line is INSTR PATTERN");
            // Drum lines take one channel each from DRUMS upward, so a fifth line would write past
            // the last channel of the grid.
            if (sc.grooves[grooveName].size() >= kChannels - DRUMS)
                throw Error(ctx + ": too many drum lines");
            {
                std::string r;
                for (size_t i = 1; i < w.size(); ++i)
                    for (char ch : w[i])
                        if (ch != '|')
                            r += ch;
                sc.grooves[grooveName].emplace_back(w[0], r);
            }
            break;
        case PATTERN:
            if (kw == "chords") {
                pat->chords.clear();
                for (size_t i = 1; i < w.size(); ++i) {
                    auto c = w[i].find(':');
                    // Lengths are given in beats but stored in rows, four to a beat: "C" becomes
                    // 16 rows, a full bar, and "F:2" becomes 8.
                    int beats = c == std::string::npos ? 4 : toInt(w[i].substr(c + 1), ctx);
                    if (beats <= 0)
                        throw Error(ctx + ": chord length must be positive");
                    pat->chords.emplace_back(parseChord(w[i].substr(0, c), ctx), beats * 4);
                }
            } else if (kw == "melody" || kw == "counter" || kw == "bass" || kw == "arp" ||
                       kw == "pad" || kw == "drums") {
                Track t;
                t.kind = kw;
                t.ctx = ctx;
                size_t i = 1;
                if (i >= w.size())
                    throw Error(ctx + ": '" + kw + "' needs an argument");
                t.instr = w[i++];
                for (; i < w.size(); ++i) {
                    if (w[i].rfind("vol=", 0) == 0)
                        t.vol = toInt(w[i].substr(4), ctx);
                    else if (w[i].rfind("oct=", 0) == 0)
                        t.oct = toInt(w[i].substr(4), ctx);
                    else
                        t.tokens.push_back(w[i]);
                }
                if (t.vol > 64)
                    throw Error(ctx + ": vol must be 0..64");
                // arp and counter write to the same channel. Dropping the other one matters most
                // after "like", where an inherited counter would otherwise mix its notes with the
                // new arp.
                if (kw == "arp")
                    pat->tracks.erase("counter");
                if (kw == "counter")
                    pat->tracks.erase("arp");
                pat->tracks[kw] = t;
            } else if (kw == "silence") {
                // Drops a track inherited with "like".
                for (size_t i = 1; i < w.size(); ++i)
                    pat->tracks.erase(w[i]);
            } else
                throw Error(ctx + ": unexpected '" + kw + "' in pattern");
            break;
        }
    }
    if (mode != NONE)
        throw Error(path + ": missing 'end'");
    if (sc.speed < 1 || sc.speed > 31 || sc.bpm < 32 || sc.bpm > 255)
        throw Error(path + ": speed 1..31 and bpm 32..255");
    // A pattern holds at most 256 rows, so 16 bars is the limit. The lower bound guarantees at
    // least 16 rows, which the pan effects on the first row and the jump on the last row need to
    // stay apart.
    if (sc.bars < 1 || sc.rows() > 256)
        throw Error(path + ": bars per pattern out of range");
    if (sc.order.empty() || sc.order.size() > 255)
        throw Error(path + ": order needs 1..255 entries");
    if (sc.instruments.empty() || sc.instruments.size() > 128)
        throw Error(path + ": 1..128 instruments");
    return sc;
}

// ------------------------------------------------------------- synthesis

// One loopable cycle-set of an additive waveform; band-limited for the
// highest note the instrument plays, so it does not alias up there.
void synthLoop(Instrument& in)
{
    const Params& p = in.osc;
    std::string wave = p.str("wave", "saw");
    double duty = p.num("duty", 0.5);
    double bright = p.num("bright", 12); // harmonic where the roll-off starts
    int chorus = (int)p.num("chorus", 0);
    double top = noteFreq(p.str("top", "C6"));
    // Harmonics stop near 10 kHz at the highest note. A top of about 1046.5 Hz gives 9 of them; a
    // very high top still keeps the fundamental.
    int maxH = std::max(1, (int)(10000.0 / top));
    std::vector<double> amps(maxH + 1, 0.0);
    if (p.has("harm")) {
        std::string s = p.str("harm", "");
        std::replace(s.begin(), s.end(), ',', ' ');
        auto parts = split(s);
        // The first listed value is the fundamental, stored at amps[1]. Values beyond maxH are
        // dropped, and the bright roll-off is not applied to this list.
        for (size_t i = 0; i < parts.size() && (int)i < maxH; ++i)
            amps[i + 1] = std::stod(parts[i]);
    } else {
        // Amplitudes follow the Fourier series of each shape. For square, duty sets which
        // harmonics vanish: at 0.5 the even ones do, and at 0.25 every fourth does.
        for (int h = 1; h <= maxH; ++h) {
            double a = 0;
            if (wave == "saw")
                a = 1.0 / h;
            else if (wave == "square")
                a = std::fabs(std::sin(kPi * h * duty)) / h;
            else if (wave == "tri")
                a = h % 2 ? 1.0 / (h * h) : 0;
            else if (wave == "sine")
                a = h == 1 ? 1 : 0;
            else
                throw Error(p.context + ": loop wave must be sine, square, saw or tri");
            // A smooth low-pass curve: a harmonic at bright is scaled by about 0.71, and those
            // well above it fall with the square of their number.
            a /= std::sqrt(1 + std::pow(h / bright, 4));
            amps[h] = a;
        }
    }
    // With chorus, the buffer must last as many cycles as the detuned copy needs to come back into
    // step. For chorus=8 the main wave makes 8 cycles and the copy 9 in the same 1024 samples, so
    // both meet the loop point cleanly. A larger value means less detuning and a longer sample.
    int cycles = chorus > 0 ? chorus : 4;
    size_t len = (size_t)cycles * kLoopPeriod;
    std::vector<float> buf(len, 0.0f);
    for (size_t i = 0; i < len; ++i) {
        double x = 2 * kPi * (double)i / kLoopPeriod;
        double v = 0;
        for (int h = 1; h <= maxH; ++h) {
            if (amps[h] == 0)
                continue;
            // Odd harmonics of a triangle alternate in sign.
            double sgn = (wave == "tri" && !p.has("harm") && (h / 2) % 2) ? -1 : 1;
            v += sgn * amps[h] * std::sin(h * x);
            // The phase offset, different for each harmonic, keeps the two copies from starting
            // lined up and adding to one large peak.
            if (chorus > 0)
                v += sgn * amps[h] * std::sin(h * x * (chorus + 1.0) / chorus + 1.3 * h);
        }
        buf[i] = (float)v;
    }
    double pk = peak(buf);
    if (pk <= 0)
        throw Error(p.context + ": silent waveform");
    // Scales the peak to 0.9 of full range. Without this, the level would depend on how many
    // harmonics were summed.
    for (auto& s : buf)
        s = (float)(s / pk * 0.9);
    in.pcm = toPcm16(buf);
    in.loopStart = 0;
    in.loopLen = len;
}

void synthOneShot(Instrument& in)
{
    std::vector<float> buf;
    // Every layer is rendered into the same buffer at the rate the module will play C4, so pitches
    // in the score hold when the instrument plays C4. The loop fields stay 0, which makes this a
    // sample that plays once.
    for (auto& l : in.layers)
        render(l, kSampleRate, buf);
    cleanEdges(buf, kSampleRate, 0.3, 5);
    double pk = peak(buf);
    if (pk <= 0)
        throw Error(in.osc.context + ": silent instrument '" + in.name + "'");
    for (auto& s : buf)
        s = (float)(s / pk * 0.9);
    in.pcm = toPcm16(buf);
}

// ------------------------------------------------------------- patterns

uint8_t xmNote(int midi, const std::string& ctx)
{
    // Middle C, MIDI 60, becomes 49, which is C-4 in the module. The accepted results 1 to 96
    // match MIDI 12 to 107; 97 is taken by key-off.
    int n = midi - 11; // XM note 1 is C-0, which is MIDI 12
    if (n < 1 || n > 96)
        throw Error(ctx + ": note out of the module's range");
    return (uint8_t)n;
}

using Grid = std::vector<std::array<Cell, kChannels>>;

// Finds the chord sounding at a row by adding up lengths. With C for 16 rows and then F for 8, row
// 16 gives F. The list must not be empty; buildPattern makes sure of that by requiring the chords
// to fill the pattern whenever bass, arp or pad is present.
const Chord& chordAt(const PatternDef& p, int row)
{
    int r = 0;
    for (auto& c : p.chords) {
        if (row < r + c.second)
            return c.first;
        r += c.second;
    }
    return p.chords.back().first;
}

bool chordStarts(const PatternDef& p, int row)
{
    int r = 0;
    for (auto& c : p.chords) {
        if (row == r)
            return true;
        r += c.second;
    }
    return false;
}

void noteOn(Cell& c, int midi, int inst, int vol, const std::string& ctx)
{
    c.note = xmNote(midi, ctx);
    c.inst = (uint8_t)inst;
    // The volume column uses 0x10 to 0x50 for "set volume 0 to 64". With a negative vol the column
    // stays empty and the note plays at the volume stored with the sample.
    if (vol >= 0)
        c.vol = (uint8_t)(0x10 + vol);
}

void keyOff(Cell& c)
{
    // 97 is the module's key-off note: it releases the envelope from its sustain point and starts
    // the fadeout.
    c.note = 97;
    c.inst = 0;
}

// A rhythm is one string, possibly split into words and bars by '|'.
std::string rhythmOf(const Track& t)
{
    std::string r;
    for (auto& tok : t.tokens)
        for (char ch : tok)
            if (ch != '|')
                r += ch;
    if (r.empty())
        throw Error(t.ctx + ": empty rhythm");
    return r;
}

void fillMelody(const Score& sc, const Track& t, int ch, Grid& g)
{
    int inst = sc.instIndex(t.instr, t.ctx);
    // A length carries over to the tokens after it, so in "C4:2 D4 E4:8" the D4 also lasts 2 rows.
    // Before any length is given, a note lasts 4 rows, one beat.
    int row = 0, len = 4;
    for (const auto& tok : t.tokens) {
        if (tok == "|")
            continue;
        auto c = tok.find(':');
        std::string what = tok.substr(0, c);
        if (c != std::string::npos)
            len = toInt(tok.substr(c + 1), t.ctx);
        if (len <= 0)
            throw Error(t.ctx + ": note length must be positive");
        if (row + len > sc.rows())
            throw Error(t.ctx + ": line is longer than the pattern at '" + tok + "'");
        // "-" releases the note, while "_" writes nothing and only moves on, so the previous note
        // keeps ringing through those rows.
        if (what == "-")
            keyOff(g[row][ch]);
        else if (what != "_")
            noteOn(g[row][ch], noteNumber(what) + 12 * t.oct, inst, t.vol, t.ctx);
        row += len;
    }
    // Lines that are too short are refused as well as those that are too long, so a miscounted
    // rhythm is reported and not padded with silence.
    if (row != sc.rows())
        throw Error(t.ctx + ": line covers " + std::to_string(row) + " rows, the pattern has " +
                    std::to_string(sc.rows()));
}

// Places a chord tone near a register: bass around C2..B2, arp C4..B4.
int chordTone(const Chord& c, char d, int low, const std::string& ctx)
{
    // Lifts the pitch class to the first match at or above low. For A (9) over low 36, the
    // remainder of -27 is -3, adding 12 gives 9, and the root is 45. The second modulo is needed
    // because C++ remainders of negative numbers are negative.
    int root = low + ((c.root - low) % 12 + 12) % 12;
    auto iv = [&](size_t i) { return i < c.intervals.size() ? c.intervals[i] : 12; };
    switch (d) {
    case '1': return root;
    case '3': return root + iv(1);
    case '5': return root + iv(2);
    // A plain triad has no fourth tone, so '7' falls back to the octave and one rhythm works over
    // any chord. 'l' is the fifth moved down an octave, below the root.
    case '7': return root + (c.intervals.size() > 3 ? iv(3) : 12);
    case 'o': return root + 12;
    case 'l': return root + iv(2) - 12;
    }
    throw Error(ctx + std::string(": bad rhythm symbol '") + d + "'");
}

void fillRhythm(const Score& sc, const PatternDef& p, const Track& t, int ch, int low, Grid& g)
{
    int inst = sc.instIndex(t.instr, t.ctx);
    std::string r = rhythmOf(t);
    for (int row = 0; row < sc.rows(); ++row) {
        // The rhythm repeats from row 0 until the pattern is full, so its length need not divide
        // the row count; the last repeat is simply cut off. A '.' leaves the cell empty, and the
        // note rings on even across a chord change.
        char d = r[row % r.size()];
        if (d == '.')
            continue;
        if (d == '-')
            keyOff(g[row][ch]);
        else
            noteOn(g[row][ch], chordTone(chordAt(p, row), d, low + 12 * t.oct, t.ctx), inst, t.vol, t.ctx);
    }
}

// Three-note voicings that move as little as possible from chord to chord.
std::vector<int> voice(const Chord& c, const std::vector<int>& prev, int oct)
{
    std::vector<int> pcs;
    if (c.intervals.size() > 3)
        pcs = {c.intervals[1], c.intervals[3], c.intervals[0]}; // third, seventh, root
    else
        pcs = {c.intervals[0], c.intervals[1], c.intervals[2]};
    std::vector<int> best;
    int bestCost = 1 << 30;
    int centre = 62 + 12 * oct;
    for (int inv = 0; inv < 3; ++inv) {
        // Thirteen semitones hold every pitch class at least once, so each inversion yields a
        // candidate and best is never empty. Limiting the lowest note this way also stops the
        // voicing from drifting up or down over a long progression.
        for (int base = centre - 10; base <= centre + 2; ++base) {
            if ((base - (c.root + pcs[inv])) % 12 != 0)
                continue;
            std::vector<int> v;
            int last = base - 1;
            for (int k = 0; k < 3; ++k) {
                int pc = (c.root + pcs[(inv + k) % 3]) % 12;
                int n = last + 1;
                // Climbs to the nearest higher note of the wanted pitch class, so the three voices
                // always rise and never share a pitch.
                while (((n % 12) + 12) % 12 != pc)
                    ++n;
                v.push_back(n);
                last = n;
            }
            int cost = 0;
            for (int k = 0; k < 3; ++k)
                cost += prev.empty() ? std::abs(v[k] - centre) : std::abs(v[k] - prev[k]);
            if (cost < bestCost) {
                bestCost = cost;
                best = v;
            }
        }
    }
    return best;
}

void fillPad(const Score& sc, const PatternDef& p, const Track& t, Grid& g)
{
    int inst = sc.instIndex(t.instr, t.ctx);
    std::string r = rhythmOf(t);
    std::vector<int> prev;
    bool sounding = false;
    for (int row = 0; row < sc.rows(); ++row) {
        char d = r[row % r.size()];
        // A held pad is struck again when the chord changes on a '.', so one 'x' can carry a whole
        // progression. After a '-' nothing sounds, and chord changes stay silent until the next
        // 'x'.
        bool strike = d == 'x' || (sounding && d == '.' && chordStarts(p, row));
        if (d == '-') {
            for (int k = 0; k < 3; ++k)
                keyOff(g[row][PAD + k]);
            sounding = false;
        } else if (strike) {
            // The new voicing becomes prev for the next strike. prev survives a '-', so voice
            // leading continues across rests.
            prev = voice(chordAt(p, row), prev, t.oct);
            for (int k = 0; k < 3; ++k)
                noteOn(g[row][PAD + k], prev[k], inst, t.vol, t.ctx);
            sounding = true;
        } else if (d != '.') {
            throw Error(t.ctx + std::string(": pad rhythm uses x - . only, not '") + d + "'");
        }
    }
}

void fillDrums(const Score& sc, const Track& t, Grid& g)
{
    auto it = sc.grooves.find(t.instr);
    if (it == sc.grooves.end())
        throw Error(t.ctx + ": unknown groove '" + t.instr + "'");
    int ch = DRUMS;
    for (auto& line : it->second) {
        int inst = sc.instIndex(line.first, t.ctx);
        const Instrument& in = sc.instruments[inst - 1];
        const std::string& r = line.second;
        for (int row = 0; row < sc.rows(); ++row) {
            char d = r[row % r.size()];
            if (d == 'x')
                noteOn(g[row][ch], in.root, inst, -1, t.ctx);
            else if (d == 'o')
                noteOn(g[row][ch], in.root, inst, in.vol * 5 / 8, t.ctx);
            else if (d != '.')
                throw Error(t.ctx + ": groove uses x o . only");
        }
        ++ch;
    }
}

Grid buildPattern(const Score& sc, const std::string& name)
{
    auto it = sc.patterns.find(name);
    if (it == sc.patterns.end())
        throw Error("order names unknown pattern '" + name + "'");
    const PatternDef& p = it->second;
    int total = 0;
    for (auto& c : p.chords)
        total += c.second;
    // Only these parts read the chords. A pattern of melody and drums may leave them out or let
    // them cover any length.
    bool needChords = p.tracks.count("bass") || p.tracks.count("arp") || p.tracks.count("pad");
    if (needChords && total != sc.rows())
        throw Error(p.ctx + ": chords of pattern '" + name + "' cover " + std::to_string(total) +
                    " rows, not " + std::to_string(sc.rows()));
    Grid g(sc.rows());
    // The map yields tracks in alphabetical order, which doesn't matter because each kind writes
    // to its own channels, and arp and counter never occur together.
    for (auto& kv : p.tracks) {
        const Track& t = kv.second;
        if (t.kind == "melody")
            fillMelody(sc, t, MELODY, g);
        else if (t.kind == "counter")
            fillMelody(sc, t, COUNTER, g);
        else if (t.kind == "arp")
            fillRhythm(sc, p, t, COUNTER, 60, g);
        else if (t.kind == "bass")
            fillRhythm(sc, p, t, BASS, 36, g);
        else if (t.kind == "pad")
            fillPad(sc, p, t, g);
        else if (t.kind == "drums")
            fillDrums(sc, t, g);
    }
    // Stereo placement per channel, set on the first row.
    static const int pans[kChannels] = {128, 176, 128, 88, 128, 168, 128, 112, 160, 96};
    for (int ch = 0; ch < kChannels; ++ch) {
        // Effect 8 sets the panning. The fill functions use only the note, instrument and volume
        // fields, so nothing is overwritten here.
        g[0][ch].fx = 0x08;
        g[0][ch].param = (uint8_t)pans[ch];
    }
    return g;
}

// ---------------------------------------------------------------- writing

struct Out {
    std::string b;
    // Builds the file in memory as little-endian values, whatever the byte order of the host. Each
    // wider write is made of narrower ones, low part first.
    void u8(unsigned v) { b += (char)(v & 0xff); }
    void u16(unsigned v) { u8(v); u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xffff); u16(v >> 16); }
    void text(const std::string& s, size_t n)
    {
        // Always writes exactly n bytes, cutting long text and filling short text with zeros, so
        // fixed-width header fields keep their size.
        for (size_t i = 0; i < n; ++i)
            u8(i < s.size() ? (unsigned char)s[i] : 0);
    }
};

void writePattern(Out& o, const Grid& g)
{
    Out d;
    for (auto& row : g)
        for (auto& c : row) {
            // Cells are packed: a byte with the top bit set says which of the five fields follow.
            // An empty cell takes one byte, 0x80. A field that is zero is left out, since readers
            // take a missing field as zero.
            unsigned mask = (c.note ? 1 : 0) | (c.inst ? 2 : 0) | (c.vol ? 4 : 0) |
                            (c.fx ? 8 : 0) | (c.param ? 16 : 0);
            // With all five fields present the mask byte is dropped. A reader can tell the forms
            // apart because a note is at most 97 and never has the top bit set.
            if (mask == 31) {
                d.u8(c.note); d.u8(c.inst); d.u8(c.vol); d.u8(c.fx); d.u8(c.param);
                continue;
            }
            d.u8(0x80 | mask);
            if (c.note) d.u8(c.note);
            if (c.inst) d.u8(c.inst);
            if (c.vol) d.u8(c.vol);
            if (c.fx) d.u8(c.fx);
            if (c.param) d.u8(c.param);
        }
    o.u32(9);
    o.u8(0);
    o.u16((unsigned)g.size());
    // The packed size must be known before the data, hence the separate buffer. Five bytes a cell
    // at most, times 10 channels and 256 rows, gives 12800, which fits in 16 bits.
    o.u16((unsigned)d.b.size());
    o.b += d.b;
}

void writeInstrument(Out& o, const Instrument& in)
{
    // Remembered so that the reserved area can be sized from what was really written. The fields
    // must total no more than 263 bytes before that point, or the unsigned subtraction wraps.
    size_t start = o.b.size();
    o.u32(263);
    o.text(in.name, 22);
    o.u8(0);
    o.u16(1);  // one sample
    o.u32(40); // sample header size
    o.text("", 96); // every note uses sample 0
    // All 12 slots are written even when unused; the point count that follows tells the player how
    // many are real.
    for (int i = 0; i < 12; ++i) {
        bool have = i < (int)in.env.size();
        o.u16(have ? in.env[i].first : 0);
        o.u16(have ? in.env[i].second : 0);
    }
    o.text("", 48); // no panning envelope
    o.u8((unsigned)in.env.size());
    o.u8(0);
    bool sus = in.sustain >= 0 && in.sustain < (int)in.env.size();
    o.u8(sus ? in.sustain : 0);
    o.u8(0); o.u8(0); // volume loop
    o.u8(0); o.u8(0); o.u8(0);
    // Bit 0 turns the envelope on and bit 1 its sustain point. Without env points the envelope
    // stays off and the sample plays at its own volume.
    o.u8((in.env.empty() ? 0 : 1) | (sus ? 2 : 0));
    o.u8(0);
    o.u8(0); o.u8(0); o.u8(0); o.u8(0); // auto-vibrato off
    o.u16(in.fadeout);
    o.text("", 263 - (o.b.size() - start)); // reserved up to the header size

    // Sample header: lengths in bytes of 16-bit data.
    o.u32((uint32_t)in.pcm.size() * 2);
    o.u32((uint32_t)in.loopStart * 2);
    o.u32((uint32_t)in.loopLen * 2);
    o.u8(in.vol);
    // C-4 must play the sample at its own rate: 8363 Hz shifted by
    // relative note and finetune.
    double semis = 12.0 * std::log2(kSampleRate / 8363.0);
    int rel = (int)std::floor(semis);
    int fine = (int)std::lround((semis - rel) * 128);
    // Rounding can push the fraction up to a full 128, which a signed byte can't hold, so it is
    // carried into the relative note.
    if (fine >= 128) {
        rel++;
        fine -= 128;
    }
    o.u8((uint8_t)(int8_t)fine);
    // Bit 0 selects a forward loop and 0x10 marks 16-bit data; the byte counts above depend on the
    // latter.
    o.u8((in.loopLen ? 1 : 0) | 0x10);
    o.u8(in.pan);
    o.u8((uint8_t)(int8_t)rel);
    o.u8(0);
    o.text(in.name, 22);
    int16_t prev = 0; // sample data is delta coded
    for (int16_t s : in.pcm) {
        // Differences wrap at 16 bits, and the player's running sum wraps back. From 20000 to
        // -20000 the step is -40000, stored as 25536, and adding it to 20000 gives -20000 again.
        o.u16((uint16_t)(int16_t)(s - prev));
        prev = s;
    }
}

void writeXm(const Score& sc, const std::string& path)
{
    // One module pattern per distinct name; the last order gets its own copy
    // carrying the jump back to the start.
    std::vector<std::string> names;
    std::vector<uint8_t> orders;
    for (size_t i = 0; i < sc.order.size(); ++i) {
        bool last = i + 1 == sc.order.size();
        // The line break can't occur in a name read from a score line, so the marked key never
        // clashes with a real pattern. The order A B A gives the keys A, B and marked A, and the
        // order table 0 1 2; without the copy, the jump would fire at the first A.
        std::string key = last ? sc.order[i] + "\n(end)" : sc.order[i];
        auto it = std::find(names.begin(), names.end(), key);
        if (it == names.end()) {
            names.push_back(key);
            it = names.end() - 1;
        }
        orders.push_back((uint8_t)(it - names.begin()));
    }
    if (names.size() > 255)
        throw Error("too many patterns");
    Out o;
    o.text("Extended Module: ", 17);
    o.text(sc.title, 20);
    o.u8(0x1a);
    o.text("quadrill xmgen", 20);
    o.u16(0x0104);
    // Header size counted from this field: 4 bytes for itself, eight 16-bit values and the
    // 256-byte order table.
    o.u32(276);
    o.u16((unsigned)orders.size());
    o.u16(0); // restart position
    o.u16(kChannels);
    o.u16((unsigned)names.size());
    o.u16((unsigned)sc.instruments.size());
    o.u16(1); // linear frequency table
    o.u16(sc.speed);
    o.u16(sc.bpm);
    for (int i = 0; i < 256; ++i)
        o.u8(i < (int)orders.size() ? orders[i] : 0);
    for (auto& key : names) {
        bool end = key.find('\n') != std::string::npos;
        Grid g = buildPattern(sc, key.substr(0, key.find('\n')));
        if (end) {
            // The jump goes in the last row of the last drum channel. Only the effect fields
            // change, so a drum hit there still sounds.
            Cell& c = g.back()[kChannels - 1];
            c.fx = 0x0B;
            c.param = 0;
        }
        writePattern(o, g);
    }
    for (auto& in : sc.instruments)
        writeInstrument(o, in);
    // Written beside the target and renamed afterwards, so an error while writing is reported
    // before the output path is touched.
    std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename. A failed open also shows up in the
        // check after the write.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(o.b.data(), (std::streamsize)o.b.size());
        if (!f)
            throw Error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw Error("cannot rename " + tmp);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: xmgen SCORE_FILE OUT.xm\n";
        return 2;
    }
    try {
        Score sc = readScore(argv[1]);
        // Every sample must exist before writeXm runs, because the instrument headers store its
        // length and loop. Nothing is written to disk until parsing and synthesis have both
        // succeeded.
        for (auto& in : sc.instruments) {
            if (in.loop)
                synthLoop(in);
            else
                synthOneShot(in);
        }
        writeXm(sc, argv[2]);
    } catch (const std::exception& e) {
        // Errors from the score and from library calls such as stod all end here with exit status
        // 1; wrong usage returns 2.
        std::cerr << "xmgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
