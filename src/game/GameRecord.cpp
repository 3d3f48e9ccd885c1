/*
 * Turns a GameRecord into text lines closed by a checksum, and parses such text back. write puts
 * out the header, the start state, the random generator's state, the inputs, the clock readings
 * and the result, then the CRC of all that. read checks size, magic line, format and checksum
 * before it looks at a body line, and fills a local record that reaches the caller only when
 * everything has passed. readFile loads the bytes and hands them to read. Both directions must
 * agree on word order and number format, so a change to a line in one needs the same change in the
 * other.
 */
#include "game/GameRecord.h"

#include "platform/Files.h"
#include "platform/Messages.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The order is part of the file format: a key's index is its bit in the held mask, so VK_SHIFT is
// bit 0 and VK_ESCAPE bit 12. Moving an entry would change the meaning of masks already written to
// replay files.
const int GameRecord::HELD_KEYS[] = {plat::VK_SHIFT, plat::VK_CONTROL, plat::VK_MENU, plat::VK_LEFT,
                                     plat::VK_UP,    plat::VK_RIGHT,   plat::VK_DOWN, plat::VK_HOME,
                                     plat::VK_END,   plat::VK_TAB,     plat::VK_RETURN, plat::VK_SPACE,
                                     plat::VK_ESCAPE};
// Must follow the array's definition, since the header declares the array without a size. read
// derives its largest valid mask from this count: 13 keys give 8191.
const int GameRecord::HELD_KEY_COUNT = int(sizeof(HELD_KEYS) / sizeof(HELD_KEYS[0]));

// The position in HELD_KEYS becomes the bit: VK_LEFT is at index 3 and gives 8. The mask is an
// int, so the table has to stay below 32 keys.
int GameRecord::heldBit(int vk) {
    for (int i = 0; i < HELD_KEY_COUNT; i++)
        if (HELD_KEYS[i] == vk) return 1 << i;
    return 0;
}

namespace replayfile {

uint32_t crc32(const unsigned char* data, size_t size) {
    static uint32_t table[256];
    // The initializer of a function-local static runs once, even when threads race for the first
    // call, so the table is complete before anyone reads it.
    static bool made = [] {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            // Bits leave at the low end, so this is the reflected form of the polynomial; eight
            // steps cover one byte.
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)made;
    // Starting from all ones makes leading zero bytes count. The final inversion undoes it for
    // empty input, whose CRC is 0.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; i++) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

// The space goes before each word, so the caller writes the verb first and the line ends without a
// trailing space, which words would refuse. Eight zero-padded lower-case digits are exactly what
// toHex32 accepts.
void hexWords(std::string* out, const uint32_t* w, int n) {
    char buf[16];
    for (int i = 0; i < n; i++) {
        std::snprintf(buf, sizeof buf, " %08x", unsigned(w[i]));
        *out += buf;
    }
}

// Splits one line into its words (single spaces, nothing else allowed).
bool words(const std::string& line, std::vector<std::string>* out) {
    out->clear();
    size_t i = 0;
    for (;;) {
        size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        // Also catches a leading space. For "a " the second round starts at i = 2, the end of the
        // line, finds j = 2 and fails.
        if (j == i) return false;   // empty, a double or trailing space
        out->push_back(line.substr(i, j - i));
        if (j == line.size()) return true;
        i = j + 1;
    }
}

// Accepts an optional minus and decimal digits within lo..hi; *v is written only on success. The
// characters are checked first because strtoll alone would also take leading blanks and a plus
// sign.
bool toInt(const std::string& s, long long lo, long long hi, long long* v) {
    if (s.empty() || s.size() > 20) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); k++)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(s.c_str(), &end, 10);
    // errno reports a number too large for long long, which the limit of 20 characters does not
    // exclude.
    if (errno || *end || n < lo || n > hi) return false;
    *v = n;
    return true;
}

// Exactly eight lower-case digits, so each value has one spelling. "0000001f" reaches n = 1 and
// then 1 << 4 | 15 = 31.
bool toHex32(const std::string& s, uint32_t* v) {
    if (s.size() != 8) return false;
    uint32_t n = 0;
    for (char ch : s) {
        int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
        if (d < 0) return false;
        n = n << 4 | uint32_t(d);
    }
    *v = n;
    return true;
}

// Limits of a 32-bit int, kept as long long so that a value is compared before it is narrowed.
const long long kIntMax = 2147483647LL, kIntMin = -2147483647LL - 1;

}  // namespace

// Nothing is sorted or validated here: inputs and clock readings must already be in tick order,
// because read refuses a tick that goes back. A record that has not ended is written without its
// "end" line, and read rejects such a file.
std::string write(const GameRecord& r, const std::string& program, const std::string& data) {
    std::string o;
    char buf[256];
    o += MAGIC;
    o += "\n";
    o += "format " + std::to_string(FORMAT) + "\n";
    // Versions and digests are single words; anything else becomes "-".
    auto word = [](const std::string& s) {
        // A blank would add a word to the line and a line feed would split it; "1.2 beta"
        // therefore becomes "-". For the data digest, read takes "-" as unknown and skips the
        // comparison.
        if (s.empty() || s.size() > 128) return std::string("-");
        for (char ch : s)
            if (ch <= ' ' || ch > '~') return std::string("-");
        return s;
    };
    o += "program " + word(program) + "\n";
    o += "data " + word(data) + "\n";
    const GameRecord::Start& s = r.start;
    // Twelve values in the order in which read takes them from v[0] to v[11]; flags go out as 0 or
    // 1.
    std::snprintf(buf, sizeof buf, "start %d %d %d %d %d %d %d %d %d %d %d %d\n", s.startLevel, s.frame,
                  s.sinceSpecial, s.colourCount, s.cyclerCountdown, s.burstDivider, s.scoreStep,
                  s.clearPictureTimer, s.nextPopup, s.fallPending ? 1 : 0, s.closePending ? 1 : 0, s.closeSteps);
    o += buf;
    std::snprintf(buf, sizeof buf, "keys %d %d %d %d %d %d %d %d %d %d\n", s.cursorCol, s.cursorRow,
                  s.cursorShown ? 1 : 0, s.focusShown ? 1 : 0, s.focusId, s.focusContext, s.contextFocus[0],
                  s.contextFocus[1], s.contextFocus[2], s.contextFocus[3]);
    o += buf;
    uint32_t abc[3] = {r.random.a, r.random.b, r.random.c};
    o += "random";
    hexWords(&o, abc, 3);
    o += " " + std::to_string(r.random.remaining) + "\n";
    o += "results";
    hexWords(&o, r.random.results, 256);
    o += "\nmemory";
    hexWords(&o, r.random.memory, 256);
    o += "\n";
    // Inputs and clock readings in tick order; at one tick the clock is read
    // by the tick itself, after that tick's inputs.
    for (const GameRecord::Input& in : r.inputs) {
        // Each kind writes only the fields it uses, and read fills the others with 0. Any kind
        // other than KEY and AWAY goes out as an "e" line.
        if (in.kind == GameRecord::KEY)
            std::snprintf(buf, sizeof buf, "k %d %d %d\n", in.tick, in.id, in.key);
        else if (in.kind == GameRecord::AWAY)
            std::snprintf(buf, sizeof buf, "p %d\n", in.tick);
        else
            std::snprintf(buf, sizeof buf, "e %d %d %d %d %d\n", in.tick, in.id, in.x, in.y, in.key);
        o += buf;
    }
    // Clock lines follow as a block of their own, so their ticks start low again; read keeps a
    // separate last tick for each of the two lists.
    for (const GameRecord::Clock& c : r.clock) {
        std::snprintf(buf, sizeof buf, "t %d %u\n", c.tick, unsigned(c.ms));
        o += buf;
    }
    if (r.ended) {
        std::snprintf(buf, sizeof buf, "end %d %d %d\n", r.score, r.level, r.ticks);
        o += buf;
    }
    // The CRC is taken before this line is appended, so it covers everything up to and including
    // the line feed before "checksum".
    std::snprintf(buf, sizeof buf, "checksum %08x\n", unsigned(crc32(reinterpret_cast<const unsigned char*>(o.data()), o.size())));
    o += buf;
    return o;
}

// error, out and header may each be null. On failure *out and *header keep their old contents.
bool read(const std::string& bytes, const std::string& expectedData, GameRecord* out, Header* header,
          std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (bytes.size() > MAX_BYTES) return fail("the replay file is too large");
    std::string magicLine = std::string(MAGIC) + "\n";
    // Past this test bytes is known to be non-empty, which the later back() and size() - 2 rely
    // on.
    if (bytes.compare(0, magicLine.size(), magicLine) != 0) {
        // A prefix of the magic line is a replay cut short.
        if (!bytes.empty() && bytes.size() < magicLine.size() && magicLine.compare(0, bytes.size(), bytes) == 0)
            return fail("the replay file is truncated");
        return fail("not a Quadrill replay file");
    }
    // The format line comes second in every version, so a newer file is
    // named as such whatever else changed.
    size_t pos = magicLine.size();
    size_t eol = bytes.find('\n', pos);
    if (eol == std::string::npos) return fail("the replay file is truncated");
    std::vector<std::string> w;
    long long n = 0;
    if (!words(bytes.substr(pos, eol - pos), &w) || w.size() != 2 || w[0] != "format" || !toInt(w[1], 1, kIntMax, &n))
        return fail("the replay file is damaged (no format version)");
    // Tested before the checksum, so a file of a later format is reported as newer even if it ends
    // differently.
    if (n > FORMAT)
        return fail("the replay was made by a newer version of Quadrill (replay format " + std::to_string(n) +
                    ", this version reads " + std::to_string(FORMAT) + ")");
    Header h;
    h.format = int(n);

    // The checksum line ends the file.
    if (bytes.back() != '\n') return fail("the replay file is truncated");
    // Starting at size() - 2 skips the final line feed and finds the one before the last line.
    // With only "QUADRILL-REPLAY" and "format 1" present, this finds 15 while eol is 24, so the
    // file counts as truncated.
    size_t last = bytes.rfind('\n', bytes.size() - 2);
    if (last == std::string::npos || last < eol) return fail("the replay file is truncated");
    // Leaves out the line feeds on both sides: with last = 100 and size 119 the tail is 119 - 100
    // - 2 = 17 characters, the length of a checksum line.
    std::string tail = bytes.substr(last + 1, bytes.size() - last - 2);
    uint32_t sum = 0;
    if (!words(tail, &w) || w.size() != 2 || w[0] != "checksum" || !toHex32(w[1], &sum))
        return fail("the replay file is truncated");
    if (crc32(reinterpret_cast<const unsigned char*>(bytes.data()), last + 1) != sum)
        return fail("the replay file is damaged (bad checksum)");

    GameRecord r;
    bool haveStart = false, haveKeys = false, haveRandom = false, haveResults = false, haveMemory = false;
    bool haveProgram = false, haveData = false;
    int lineNo = 2;
    pos = eol + 1;
    int lastInputTick = 0, lastClockTick = 0;
    // last is itself a line feed, so the find below succeeds for every line that starts at or
    // before it.
    while (pos <= last) {
        eol = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, eol - pos);
        pos = eol + 1;
        lineNo++;
        auto damaged = [&]() { return fail("the replay file is damaged (line " + std::to_string(lineNo) + ")"); };
        if (!words(line, &w) || w.empty()) return damaged();
        const std::string& verb = w[0];
        long long v[12];
        // The have flags make a repeated line fall through to the final else, which reports
        // damage. The body lines are otherwise not tied to a fixed order.
        if (verb == "program" && w.size() == 2 && !haveProgram) {
            h.program = w[1];
            haveProgram = true;
        } else if (verb == "data" && w.size() == 2 && !haveData) {
            h.data = w[1];
            haveData = true;
        } else if (verb == "start" && w.size() == 13 && !haveStart) {
            for (int i = 0; i < 12; i++)
                if (!toInt(w[size_t(i) + 1], kIntMin, kIntMax, &v[i])) return damaged();
            GameRecord::Start& s = r.start;
            s.startLevel = int(v[0]);
            s.frame = int(v[1]);
            s.sinceSpecial = int(v[2]);
            s.colourCount = int(v[3]);
            s.cyclerCountdown = int(v[4]);
            s.burstDivider = int(v[5]);
            s.scoreStep = int(v[6]);
            s.clearPictureTimer = int(v[7]);
            s.nextPopup = int(v[8]);
            if (v[9] < 0 || v[9] > 1 || v[10] < 0 || v[10] > 1) return damaged();
            s.fallPending = v[9] == 1;
            s.closePending = v[10] == 1;
            s.closeSteps = int(v[11]);
            // Values the canvas indexes or divides by.
            if (s.colourCount < 1 || s.colourCount > 4 || s.nextPopup < 0 || s.nextPopup > 4) return damaged();
            haveStart = true;
        } else if (verb == "keys" && w.size() == 11 && !haveKeys) {
            for (int i = 0; i < 10; i++)
                if (!toInt(w[size_t(i) + 1], kIntMin, kIntMax, &v[i])) return damaged();
            GameRecord::Start& s = r.start;
            // focusContext must be 0..3 because contextFocus has four entries.
            if (v[0] < 0 || v[0] > 10000 || v[1] < 0 || v[1] > 10000 || v[2] < 0 || v[2] > 1 || v[3] < 0 || v[3] > 1 ||
                v[5] < 0 || v[5] > 3)
                return damaged();
            s.cursorCol = int(v[0]);
            s.cursorRow = int(v[1]);
            s.cursorShown = v[2] == 1;
            s.focusShown = v[3] == 1;
            s.focusId = int(v[4]);
            s.focusContext = int(v[5]);
            for (int i = 0; i < 4; i++) s.contextFocus[i] = int(v[6 + i]);
            haveKeys = true;
        } else if (verb == "random" && w.size() == 5 && !haveRandom) {
            // remaining is limited to 256, the number of result words.
            if (!toHex32(w[1], &r.random.a) || !toHex32(w[2], &r.random.b) || !toHex32(w[3], &r.random.c) ||
                !toInt(w[4], 0, 256, &v[0]))
                return damaged();
            r.random.remaining = int(v[0]);
            haveRandom = true;
        } else if ((verb == "results" && !haveResults) || (verb == "memory" && !haveMemory)) {
            if (w.size() != 257) return damaged();
            uint32_t* to = verb == "results" ? r.random.results : r.random.memory;
            for (int i = 0; i < 256; i++)
                if (!toHex32(w[size_t(i) + 1], &to[i])) return damaged();
            (verb == "results" ? haveResults : haveMemory) = true;
        } else if (verb == "e" && w.size() == 6 && !r.ended) {
            for (int i = 0; i < 5; i++)
                if (!toInt(w[size_t(i) + 1], i == 0 ? 0 : kIntMin, kIntMax, &v[i])) return damaged();
            // Equal ticks are allowed and keep their file order; only a step back is refused. The
            // entry limit is tested before the push.
            if (v[0] < lastInputTick || v[1] < 1 || v[1] > 5 || r.inputs.size() >= MAX_ENTRIES) return damaged();
            lastInputTick = int(v[0]);
            r.inputs.push_back({int(v[0]), GameRecord::EVENT, int(v[1]), int(v[2]), int(v[3]), int(v[4])});
        } else if (verb == "k" && w.size() == 4 && !r.ended) {
            // The mask may use only bits that HELD_KEYS defines, so with 13 keys 8191 passes and
            // 8192 is damage.
            if (!toInt(w[1], 0, kIntMax, &v[0]) || !toInt(w[2], kIntMin, kIntMax, &v[1]) ||
                !toInt(w[3], 0, (1LL << GameRecord::HELD_KEY_COUNT) - 1, &v[2]))
                return damaged();
            if (v[0] < lastInputTick || r.inputs.size() >= MAX_ENTRIES) return damaged();
            lastInputTick = int(v[0]);
            r.inputs.push_back({int(v[0]), GameRecord::KEY, int(v[1]), 0, 0, int(v[2])});
        } else if (verb == "p" && w.size() == 2 && !r.ended) {
            if (!toInt(w[1], 0, kIntMax, &v[0])) return damaged();
            if (v[0] < lastInputTick || r.inputs.size() >= MAX_ENTRIES) return damaged();
            lastInputTick = int(v[0]);
            r.inputs.push_back({int(v[0]), GameRecord::AWAY, 0, 0, 0, 0});
        } else if (verb == "t" && w.size() == 3 && !r.ended) {
            // Milliseconds use the full unsigned 32-bit range, which is why the upper bound is not
            // kIntMax.
            if (!toInt(w[1], 0, kIntMax, &v[0]) || !toInt(w[2], 0, 0xFFFFFFFFLL, &v[1])) return damaged();
            if (v[0] < lastClockTick || r.clock.size() >= MAX_ENTRIES) return damaged();
            lastClockTick = int(v[0]);
            r.clock.push_back({int(v[0]), uint32_t(v[1])});
        } else if (verb == "end" && w.size() == 4 && !r.ended) {
            if (!toInt(w[1], kIntMin, kIntMax, &v[0]) || !toInt(w[2], kIntMin, kIntMax, &v[1]) ||
                !toInt(w[3], 0, kIntMax, &v[2]))
                return damaged();
            r.score = int(v[0]);
            r.level = int(v[1]);
            r.ticks = int(v[2]);
            // From here on, a further input, clock or end line matches no branch and is reported
            // as damage.
            r.ended = true;
        } else {
            return damaged();
        }
    }
    if (!haveProgram || !haveData || !haveStart || !haveKeys || !haveRandom || !haveResults || !haveMemory)
        return fail("the replay file is damaged (parts are missing)");
    if (!r.ended) return fail("the replay file holds no finished game");
    // Nothing may come after the game's last tick.
    if (lastInputTick > r.ticks || lastClockTick > r.ticks) return fail("the replay file is damaged (inputs after the end)");
    // The digests are compared only if both are known; an empty expectedData or a "-" on either
    // side lets the replay through.
    if (!expectedData.empty() && expectedData != "-" && h.data != "-" && h.data != expectedData)
        return fail("the replay was made with other game data (pictures or rules) than this installation's");
    if (out) *out = r;
    if (header) *header = h;
    return true;
}

// read runs only if the loading succeeded. The header is not asked for, hence the null.
bool readFile(const std::string& path, const std::string& expectedData, GameRecord* out, std::string* error) {
    std::string bytes;
    return plat::readFileLimited(path, MAX_BYTES, &bytes, error) && read(bytes, expectedData, out, nullptr, error);
}

}  // namespace replayfile
