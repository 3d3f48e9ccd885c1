/*
 * Turns key=value text into layers, mixes them sample by sample into a float buffer, and writes
 * the result as a 16-bit WAV file. Text passes through stripComment, trim and Params::parse to
 * parseLayer, whose Layer goes to render; successive render calls add into the same buffer. The
 * whole-buffer steps follow once the last layer is in: cleanEdges, then the level measurements,
 * then toPcm16 and writeWav. Oscillator and filter state lives inside one render call, so a layer
 * sounds the same whatever was rendered before it. Bad input and failed writes are reported by
 * throwing.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace synth {

namespace {
const double kPi = 3.14159265358979323846;

// Band-limits the steps of square and saw waves (polyBLEP); without it the
// higher notes alias audibly at 22 kHz.
double polyBlep(double t, double dt)
{
    // Just after the step the correction runs from -1 up to 0. The saw at phase 0 thus becomes -1
    // - (-1) = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Zero-delay-feedback state-variable filter: stays stable while its cutoff
// sweeps, which plain biquads recomputed per sample do not always do.
struct Svf {
    // Integrator memories carried from sample to sample, so each filter in a signal path needs its
    // own Svf.
    double ic1 = 0, ic2 = 0;
    void step(double v0, double fc, double rate, double q, double& low, double& high)
    {
        // tan() below runs to infinity as fc nears half the rate; the cap is 9922.5 Hz at 22050
        // Hz.
        fc = std::clamp(fc, 10.0, rate * 0.45);
        double g = std::tan(kPi * fc / rate);
        double k = 1.0 / q;
        // Solves the feedback loop algebraically, so this sample's output already includes its own
        // feedback instead of a one-sample delay.
        double a1 = 1.0 / (1.0 + g * (g + k));
        double a2 = g * a1;
        double a3 = g * a2;
        double v3 = v0 - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        high = v0 - k * v1 - v2;
    }
};

// Phase counts cycles and stays in [0, 1). Each call returns the value at the current phase, then
// advances it by f / rate, so the pitch may change at every sample without a jump in the wave.
struct Osc {
    double phase = 0;
    // Must not be zero: the xorshift steps in next() would then yield zero for ever.
    uint32_t rng = 1;
    double next(Wave w, double f, double rate, double duty)
    {
        double dt = f / rate;
        double v = 0;
        switch (w) {
        case Wave::Sine:
            v = std::sin(2 * kPi * phase);
            break;
        case Wave::Saw:
            v = 2 * phase - 1 - polyBlep(phase, dt);
            break;
        // Rises at phase 0 and falls at phase duty, so one correction is added and a second,
        // measured from the falling edge, is subtracted. With duty 0.25 and phase 0.1, p2 is -0.15
        // and wraps to 0.85. Centring then moves the levels from 1 and -1 to 1.5 and -0.5.
        case Wave::Square: {
            v = phase < duty ? 1.0 : -1.0;
            v += polyBlep(phase, dt);
            double p2 = phase - duty;
            if (p2 < 0)
                p2 += 1;
            v -= polyBlep(p2, dt);
            // Keep a narrow pulse centred so that it adds no DC.
            v -= 2 * duty - 1;
            break;
        }
        case Wave::Triangle:
            // Has no jumps, only corners, so it goes without polyBlep.
            v = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
            break;
        case Wave::Noise:
            // Draws a new random value for every sample; f has no effect on noise.
            rng ^= rng << 13;
            rng ^= rng >> 17;
            rng ^= rng << 5;
            v = (rng / 4294967295.0) * 2 - 1;
            break;
        }
        phase += dt;
        // floor() also copes with steps longer than one cycle, which a high FM ratio can produce.
        phase -= std::floor(phase);
        return v;
    }
};

// Gain at t seconds after the layer's own start. The release takes up the end of dur rather than
// extending it: with the default layer it begins at 0.15 s from level 0.7 and is down to 0.35 at
// 0.175 s.
double envelope(const Layer& l, double t)
{
    if (t < 0 || t >= l.dur)
        return 0;
    double relStart = std::max(0.0, l.dur - l.release);
    double e;
    if (t < l.attack)
        e = t / l.attack;
    else if (t < l.attack + l.decay)
        e = 1 - (1 - l.sustain) * ((t - l.attack) / l.decay);
    else
        e = l.sustain;
    if (t >= relStart && l.release > 0) {
        // Release from wherever the envelope stands when it begins.
        double at = relStart;
        double eAt = at < l.attack ? at / l.attack
                   : at < l.attack + l.decay ? 1 - (1 - l.sustain) * ((at - l.attack) / l.decay)
                   : l.sustain;
        // min() stops a release that begins during the attack from following the still rising
        // curve.
        e = std::min(e, eAt) * (1 - (t - relStart) / l.release);
    }
    return std::max(0.0, e);
}

Wave parseWave(const std::string& s, const std::string& ctx)
{
    if (s == "sine") return Wave::Sine;
    if (s == "square") return Wave::Square;
    if (s == "saw") return Wave::Saw;
    if (s == "tri" || s == "triangle") return Wave::Triangle;
    if (s == "noise") return Wave::Noise;
    throw Error(ctx + ": unknown wave '" + s + "'");
}

// "800>200" gives a = 800 and b = 200; a single value sets both, which means no glide. With notes
// set, either side may be a note name.
void parseRange(const std::string& s, double& a, double& b, bool notes)
{
    auto pos = s.find('>');
    auto conv = [&](const std::string& x) { return notes ? noteFreq(x) : std::stod(x); };
    if (pos == std::string::npos) {
        a = b = conv(s);
    } else {
        a = conv(s.substr(0, pos));
        b = conv(s.substr(pos + 1));
    }
}
} // namespace

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string stripComment(const std::string& line)
{
    // "f=F#4 # lead" keeps its sharp and is cut at the second '#'; the blank left at the end is
    // for trim to remove.
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Runs of blanks count as one separator, so no word is ever empty.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

Params Params::parse(const std::string& text, const std::string& context)
{
    Params p;
    p.context = context;
    for (const auto& w : split(text)) {
        // Only the first '=' separates, so a value may contain more of them. Blanks around it are
        // not allowed: "a = 1" arrives as three words and the first is rejected.
        auto eq = w.find('=');
        if (eq == std::string::npos || eq == 0)
            throw Error(context + ": expected key=value, got '" + w + "'");
        // A repeated key keeps its last value.
        p.kv[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return p;
}

double Params::num(const std::string& k, double def) const
{
    auto it = kv.find(k);
    if (it == kv.end())
        return def;
    try {
        size_t used = 0;
        double v = std::stod(it->second, &used);
        // Rejects trailing text such as "12ms", as well as infinities and NaN. The empty Error
        // only jumps to the handler below, which words the message for all failures.
        if (used != it->second.size() || !std::isfinite(v))
            throw Error("");
        return v;
    } catch (...) {
        throw Error(context + ": '" + k + "' needs a number, got '" + it->second + "'");
    }
}

std::string Params::str(const std::string& k, const std::string& def) const
{
    auto it = kv.find(k);
    return it == kv.end() ? def : it->second;
}

int noteNumber(const std::string& name)
{
    // Semitones above C, indexed from A, because octave numbers change at C and not at A.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2)
        throw Error("bad note '" + name + "'");
    char c = (char)std::toupper((unsigned char)name[0]);
    if (c < 'A' || c > 'G')
        throw Error("bad note '" + name + "'");
    int n = base[c - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        n++;
        i++;
    } else if (name[i] == 'b') {
        // May go below zero on purpose: Cb4 becomes 60 - 1 = 59, the same as B3.
        n--;
        i++;
    }
    if (i >= name.size())
        throw Error("bad note '" + name + "'");
    int oct = 0;
    try {
        size_t used = 0;
        oct = std::stoi(name.substr(i), &used);
        if (used != name.size() - i)
            throw 0;
    } catch (...) {
        throw Error("bad note '" + name + "'");
    }
    if (oct < 0 || oct > 9)
        throw Error("bad note '" + name + "'");
    // A4 gives (4 + 1) * 12 + 9 = 69, the reference that noteFreq tunes to 440 Hz.
    return (oct + 1) * 12 + n;
}

double noteFreq(const std::string& name)
{
    // Note names begin with a letter, so a leading digit or point marks a frequency.
    if (!name.empty() && (std::isdigit((unsigned char)name[0]) || name[0] == '.'))
        return std::stod(name);
    return 440.0 * std::pow(2.0, (noteNumber(name) - 69) / 12.0);
}

Layer parseLayer(const Params& p)
{
    Layer l;
    try {
        l.wave = parseWave(p.str("wave", "sine"), p.context);
        l.start = p.num("start", 0);
        l.dur = p.num("dur", 0.2);
        if (p.has("f"))
            parseRange(p.str("f", ""), l.f0, l.f1, true);
        l.glide = p.num("glide", -1);
        if (p.has("notes")) {
            std::string s = p.str("notes", "");
            std::replace(s.begin(), s.end(), ',', ' ');
            for (auto& n : split(s))
                l.notes.push_back(noteFreq(n));
        }
        l.step = p.num("step", 0.1);
        // The floor of 0.5 ms, about 11 samples at 22050 Hz, keeps even "a=0" from starting with a
        // hard step.
        l.attack = std::max(0.0005, p.num("a", 0.005));
        l.decay = std::max(0.0005, p.num("d", 0.05));
        l.sustain = p.num("s", 0.7);
        l.release = p.num("r", 0.05);
        l.amp = p.num("amp", 1);
        l.duty = p.num("duty", 0.5);
        if (p.has("lp"))
            parseRange(p.str("lp", ""), l.lp0, l.lp1, false);
        l.hp = p.num("hp", 0);
        l.vibDepth = p.num("vib", 0);
        l.vibRate = p.num("vibrate", 5);
        l.fmRatio = p.num("fmratio", 0);
        l.fmIndex = p.num("fmindex", 0);
        l.detuneCents = p.num("detune", 0);
        // Zero is replaced because the noise generator cannot leave it.
        l.seed = (uint32_t)p.num("seed", 1);
        if (l.seed == 0)
            l.seed = 1;
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        // Gives the line context to what std::stod throws for an unreadable range.
        throw Error(p.context + ": " + e.what());
    }
    // Also bounds memory: no layer can end later than 60 s into the buffer.
    if (l.dur <= 0 || l.dur > 30 || l.start < 0 || l.start > 30)
        throw Error(p.context + ": start/dur out of range");
    // render divides by f0 and step and raises f1 / f0 to a power.
    if (l.f0 <= 0 || l.f1 <= 0 || l.step <= 0)
        throw Error(p.context + ": frequencies and step must be positive");
    return l;
}

void render(const Layer& l, double rate, std::vector<float>& out)
{
    size_t first = (size_t)std::lround(l.start * rate);
    size_t n = (size_t)std::lround(l.dur * rate);
    // Only ever grows, so a short layer leaves the tail of a longer one intact.
    if (out.size() < first + n)
        out.resize(first + n, 0.0f);
    Osc a, b, mod;
    a.rng = l.seed;
    // A different seed and a quarter-cycle offset keep the second oscillator from merely doubling
    // the first.
    b.rng = l.seed * 2654435761u + 1;
    b.phase = 0.25;
    Svf lp, hp;
    double glide = l.glide > 0 ? l.glide : l.dur;
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        double f;
        if (!l.notes.empty()) {
            // The last note holds once the list runs out: with three notes and a step of 0.1,
            // index 2 plays from 0.2 s to the end.
            size_t k = std::min(l.notes.size() - 1, (size_t)(t / l.step));
            f = l.notes[k];
        } else {
            double x = std::min(1.0, t / glide);
            // Equal times cover equal musical intervals: 400 to 100 Hz passes 200 Hz halfway.
            f = l.f0 * std::pow(l.f1 / l.f0, x);
        }
        if (l.vibDepth > 0) {
            // Vibrato fades in so that the attack stays on pitch.
            double depth = l.vibDepth * std::min(1.0, t / 0.15);
            f *= std::pow(2.0, depth / 12.0 * std::sin(2 * kPi * l.vibRate * t));
        }
        double env = envelope(l, t);
        double v;
        // FM replaces the layer's wave, duty and detune with a sine pair. The envelope scales the
        // modulation depth too, so the tone grows purer as it fades.
        if (l.fmRatio > 0) {
            double m = mod.next(Wave::Sine, f * l.fmRatio, rate, 0.5);
            double fi = f * (1 + l.fmIndex * env * m * l.fmRatio);
            v = a.next(Wave::Sine, std::max(1.0, fi), rate, 0.5);
        } else {
            v = a.next(l.wave, f, rate, l.duty);
            if (l.detuneCents != 0)
                v = 0.5 * (v + b.next(l.wave, f * std::pow(2.0, l.detuneCents / 1200.0), rate, l.duty));
        }
        double lo, hi;
        if (l.lp0 > 0) {
            // The cutoff sweeps over the whole duration, independent of the pitch glide.
            double x = std::min(1.0, t / l.dur);
            double fc = l.lp0 * std::pow(l.lp1 / l.lp0, x);
            lp.step(v, fc, rate, 0.8, lo, hi);
            v = lo;
        }
        if (l.hp > 0) {
            hp.step(v, l.hp, rate, 0.7, lo, hi);
            v = hi;
        }
        out[first + i] += (float)(v * env * l.amp);
    }
}

void cleanEdges(std::vector<float>& buf, double rate, double fadeInMs, double fadeOutMs)
{
    // One-pole DC blocker at about 15 Hz.
    double r = 1.0 - 2 * kPi * 15.0 / rate;
    double x1 = 0, y1 = 0;
    for (auto& s : buf) {
        double y = s - x1 + r * y1;
        x1 = s;
        y1 = y;
        s = (float)y;
    }
    // Fades come after the DC blocker, whose output need not end at zero. Their raised-cosine gain
    // is exactly 0 at the outermost samples. The lengths are capped to the buffer, and in a short
    // one the two fades overlap and multiply.
    size_t in = std::min(buf.size(), (size_t)(fadeInMs * rate / 1000.0));
    size_t out = std::min(buf.size(), (size_t)(fadeOutMs * rate / 1000.0));
    for (size_t i = 0; i < in; ++i)
        buf[i] *= (float)(0.5 - 0.5 * std::cos(kPi * i / in));
    for (size_t i = 0; i < out; ++i)
        buf[buf.size() - 1 - i] *= (float)(0.5 - 0.5 * std::cos(kPi * i / out));
}

double peak(const std::vector<float>& buf)
{
    double p = 0;
    for (float s : buf)
        p = std::max(p, (double)std::fabs(s));
    return p;
}

double shortTermRms(const std::vector<float>& buf, double rate, double windowSec)
{
    size_t w = std::max<size_t>(1, (size_t)(windowSec * rate));
    // Divides by the full window, as if silence filled the rest: 551 samples at 0.5 in a window of
    // 1102 measure about 0.354, not 0.5.
    if (buf.size() <= w) {
        double sum = 0;
        for (float s : buf)
            sum += (double)s * s;
        return buf.empty() ? 0 : std::sqrt(sum / w);
    }
    // A running sum adds the newest square and drops the one leaving the window, which avoids
    // summing each window afresh. Partial windows at the start are not compared.
    double sum = 0, best = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        sum += (double)buf[i] * buf[i];
        if (i >= w)
            sum -= (double)buf[i - w] * buf[i - w];
        if (i + 1 >= w)
            best = std::max(best, sum);
    }
    return std::sqrt(std::max(0.0, best) / w);
}

std::vector<int16_t> toPcm16(const std::vector<float>& buf)
{
    std::vector<int16_t> pcm(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        // Clamping first keeps the cast within int16_t; the scale is symmetric, so -1.0 becomes
        // -32767.
        double v = std::clamp((double)buf[i], -1.0, 1.0) * 32767.0;
        pcm[i] = (int16_t)std::lround(v);
    }
    return pcm;
}

namespace {
// Low byte first, as WAV requires, whatever the byte order of the host.
void put16(std::string& s, uint16_t v)
{
    s += (char)(v & 0xff);
    s += (char)(v >> 8);
}
void put32(std::string& s, uint32_t v)
{
    put16(s, (uint16_t)(v & 0xffff));
    put16(s, (uint16_t)(v >> 16));
}
} // namespace

void writeWav(const std::string& path, const std::vector<int16_t>& pcm, int rate, int channels)
{
    std::string h;
    uint32_t dataBytes = (uint32_t)(pcm.size() * 2);
    h += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36.
    put32(h, 36 + dataBytes);
    h += "WAVEfmt ";
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, (uint16_t)channels);
    put32(h, (uint32_t)rate);
    // Bytes per second: 22050 Hz stereo gives 22050 * 2 * 2 = 88200.
    put32(h, (uint32_t)(rate * 2 * channels));
    put16(h, (uint16_t)(2 * channels));
    put16(h, 16);
    h += "data";
    put32(h, dataBytes);
    for (int16_t v : pcm)
        put16(h, (uint16_t)v);
    // Write beside the target and rename, so a failed run leaves no half file.
    std::string tmp = path + ".tmp";
    {
        // The enclosing braces close the stream, flushing its buffer, before the rename.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f)
            throw Error("cannot write " + tmp);
        f.write(h.data(), (std::streamsize)h.size());
        if (!f)
            throw Error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw Error("cannot rename " + tmp + " to " + path);
}

} // namespace synth
