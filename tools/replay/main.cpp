// quadrill_replay: plays a script of clicks and keys against the game's own
// rules, without a window, and prints the game's state after every tick.
// The line format is described in docs/replay.md.
#include "Replay.h"

#include "game/DailyRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#ifndef QUADRILL_VERSION
// Stored in the replay files that --record writes; the build can define it beforehand.
#define QUADRILL_VERSION "unknown"
#endif

using replay::ReplayCanvas;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: quadrill_replay --seed TICK|--daily YYYY-MM-DD [--library Quadrill.dll] [--list +datfile|FILE]\n"
                 "                       [--directory DIR] [--start-level N] [--ticks N] [--no-images]\n"
                 "                       [--record FILE] [SCRIPT|-]\n"
                 "       quadrill_replay --file REPLAY.qrp [--library ...] [--list ...] [--directory DIR] [--no-images]\n"
                 "Script lines: click T X Y | down T X Y | up T X Y | move T X Y | key T CODE |\n"
                 "              key T NAME | char T C | start T   (T: the tick before which it happens)\n"
                 "Key names: left right up down tab shift+tab return space escape home end\n");
}

// The file's bytes, at most limit + 1 of them; false when it cannot be read.
bool readBytes(const std::string& path, size_t limit, std::string* out) {
    // Binary mode keeps the bytes as they are on disk, without line end conversion.
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->clear();
    char buf[65536];
    while (out->size() <= limit && f.read(buf, sizeof buf).gcount() > 0) out->append(buf, size_t(f.gcount()));
    // Reaching the end sets the stream's eof and fail flags but not bad, so a normal end counts as
    // success. The last, shorter block is kept because gcount() gives its real size.
    return !f.bad();
}

// Plays a replay file: 0 when it reaches its recorded end, 3 when it does
// not, 2 for a file that is no good replay, 1 for unusable data.
int playFile(replay::Config config, const std::string& path) {
    std::string bytes;
    // The file is read before the game is built, so a wrong path fails without loading any assets.
    if (!readBytes(path, replayfile::MAX_BYTES, &bytes)) {
        std::fprintf(stderr, "quadrill_replay: cannot read %s\n", path.c_str());
        return 2;
    }
    replay::Replay game(config);
    if (!game.configured()) {
        std::fprintf(stderr, "quadrill_replay: the asset list gave no layout numbers\n");
        return 1;
    }
    GameRecord record;
    std::string error;
    // This needs the finished game, because the digest of its data folder is passed in along with
    // the bytes.
    if (!replayfile::read(bytes, game.dataDigest(), &record, nullptr, &error)) {
        std::fprintf(stderr, "quadrill_replay: %s: %s\n", path.c_str(), error.c_str());
        return 2;
    }
    if (!game.playRecord(record, stdout)) {
        std::fprintf(stderr, "quadrill_replay: the asset list gave no board to play on\n");
        return 1;
    }
    ReplayCanvas* g = game.game();
    // The result goes to stdout after the tick lines, even when it then differs from the record;
    // messages go to stderr and stay out of that output.
    std::printf("score=%d level=%d ticks=%d\n", g->getScore(), g->getLevel(), g->playbackTicks());
    if (g->getScore() != record.score || g->getLevel() != record.level || g->playbackTicks() != record.ticks) {
        std::fprintf(stderr, "quadrill_replay: the replay does not match this version of the game (recorded: score=%d level=%d ticks=%d)\n",
                     record.score, record.level, record.ticks);
        return 3;
    }
    return 0;
}

// Accepts a whole decimal number from lo to hi and leaves out alone otherwise. "12x" fails because
// end stops at the x. An empty text needs its own test, as end then points at the terminator. A
// number too large for long long comes back as the largest one, which lies above each hi used
// here.
bool number(const char* s, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    replay::Config config;
    std::string scriptPath, filePath, recordPath;
    // Below zero means that --ticks was not given, since the option itself accepts only 0 and up.
    long long ticks = -1;
    bool seedGiven = false, dailyGiven = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quadrill_replay: %s needs a value\n", what);
                std::exit(2);
            }
            // Advances the loop's own i, so the value is not read as an option next. It may start
            // with a dash, as in "--start-level -5".
            return argv[++i];
        };
        long long v = 0;
        if (a == "--seed") {
            if (!number(value("--seed"), 0, 0xFFFFFFFFLL, &v)) return usage(), 2;
            config.seed = uint32_t(v);
            seedGiven = true;
        } else if (a == "--daily") {
            int day = 0;
            if (!DailyRecord::parseDate(value("--daily"), &day)) return usage(), 2;
            config.dailyDay = day;
            dailyGiven = true;
        } else if (a == "--library") {
            config.library = value("--library");
        } else if (a == "--list") {
            config.list = value("--list");
        } else if (a == "--directory") {
            config.directory = value("--directory");
        } else if (a == "--start-level") {
            if (!number(value("--start-level"), -1000000, 1000000, &v)) return usage(), 2;
            config.startLevel = int(v);
        } else if (a == "--ticks") {
            if (!number(value("--ticks"), 0, 100000000, &v)) return usage(), 2;
            ticks = v;
        } else if (a == "--file") {
            filePath = value("--file");
        } else if (a == "--record") {
            recordPath = value("--record");
        } else if (a == "--no-images") {
            config.loadImages = false;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else if (scriptPath.empty() && (a == "-" || a[0] != '-')) {
            // Only one script is taken: a second plain argument falls through to the usage text. A
            // lone "-" stands for standard input.
            scriptPath = a;
        } else {
            usage();
            return 2;
        }
    }
    if (!filePath.empty()) {
        // Handled before the seed check below, because a replay file needs neither a seed nor a
        // date.
        if (seedGiven || dailyGiven || !scriptPath.empty() || !recordPath.empty() || ticks >= 0) {
            std::fprintf(stderr, "quadrill_replay: --file plays a replay on its own (no seed, script, ticks or record)\n");
            return 2;
        }
        return playFile(config, filePath);
    }
    // One way to seed: a tick count or a date.
    if (seedGiven == dailyGiven) {
        // Equal flags mean that both or neither were given, and each case is refused.
        usage();
        return 2;
    }

    // Stays empty without a script argument; that parses to an empty script, and the game then
    // runs for one tick by default.
    std::string text;
    if (scriptPath == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        text = s.str();
    } else if (!scriptPath.empty()) {
        // Files with CR LF line ends parse as well, since the carriage return counts as white
        // space when the words are read.
        std::ifstream f(scriptPath, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "quadrill_replay: cannot read %s\n", scriptPath.c_str());
            return 2;
        }
        std::ostringstream s;
        s << f.rdbuf();
        text = s.str();
    }
    std::vector<replay::Command> script;
    std::string error;
    // Parsing comes before the game is built, so a bad line is reported without loading assets. It
    // also sorts the commands, which is why the last one gives the default length: a last action
    // at tick 40 makes 41 ticks, numbered 0 to 40.
    if (!replay::Replay::parseScript(text, &script, &error)) {
        std::fprintf(stderr, "quadrill_replay: %s\n", error.c_str());
        return 2;
    }
    // By default one tick past the last scripted action.
    if (ticks < 0) ticks = script.empty() ? 1 : script.back().tick + 1;

    replay::Replay game(config);
    if (!game.configured()) {
        std::fprintf(stderr, "quadrill_replay: the asset list gave no layout numbers\n");
        return 1;
    }
    // Switched on before the script runs, so that a game started by its first command is covered
    // too.
    if (!recordPath.empty()) game.game()->setRecording(true);
    game.runScript(script, int(ticks), stdout);
    if (!recordPath.empty()) {
        // The last game that ended during the script.
        const GameRecord* r = game.game()->lastRecord();
        // A game still in progress when the ticks run out leaves no record, so the script has to
        // play on until one ends.
        if (!r) {
            std::fprintf(stderr, "quadrill_replay: no game ended, so there is nothing to record\n");
            return 3;
        }
        std::string bytes = replayfile::write(*r, QUADRILL_VERSION, game.dataDigest());
        std::FILE* f = std::fopen(recordPath.c_str(), "wb");
        bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed
        // write even if fwrite() took them all.
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            std::fprintf(stderr, "quadrill_replay: cannot write %s\n", recordPath.c_str());
            return 2;
        }
    }
    return 0;
}

// Leaks that are not ours: fontconfig keeps its configuration and caches for
// the life of the process. Read by LeakSanitizer in sanitizer builds only.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
