// What decides one game, recorded as it is played: the state the game
// started from, every input with the tick before which it applied, every
// clock reading of the rules, and how it ended. Written to and read from a
// replay file (docs/replay-file.md).
#pragma once
#include "lang/Random.h"

#include <cstdint>
#include <string>
#include <vector>

struct GameRecord {
    // The canvas's counters that outlive a game and that the next game's
    // rules read (set before startGame, in this order).
    struct Start {
        int startLevel = 1;
        int frame = 0;   // the frame counter (the level sweep runs on even frames)
        int sinceSpecial = 0;
        int colourCount = 3;
        int cyclerCountdown = 0;
        int burstDivider = 3;
        int scoreStep = 1;
        int clearPictureTimer = 0;
        int nextPopup = 0;
        bool fallPending = false;
        bool closePending = false;
        int closeSteps = 0;
        // Keyboard play: the cell cursor and the focus (a key press during
        // the game acts on them).
        int cursorCol = 0, cursorRow = 0;
        bool cursorShown = false, focusShown = false;
        int focusId = -1;
        int focusContext = 0;   // 0..3
        int contextFocus[4] = {-1, -1, -1, -1};
    };
    enum Kind : int {
        EVENT = 0,   // an event the canvas dispatched (mouse, or a queued keyboard-play key)
        KEY = 1,     // a key press as the key hook received it
        AWAY = 2,    // the game paused itself: its player went away
    };
    struct Input {
        int tick;
        int kind;
        int id;     // EVENT: the event's id; KEY: the key
        int x, y;   // EVENT: the point (a keyboard-play key: x is what it does)
        int key;    // EVENT: the event's key; KEY: the held keys (heldMask)
    };
    struct Clock {
        int tick;
        uint32_t ms;
    };

    Start start;
    lang::Random::State random;
    std::vector<Input> inputs;
    std::vector<Clock> clock;
    bool ended = false;
    int score = 0, level = 0, ticks = 0;

    // The keys whose held state a key press records, one bit each.
    static const int HELD_KEYS[];
    static const int HELD_KEY_COUNT;
    // The bit of vk in a held mask; 0 for a key that is not recorded.
    static int heldBit(int vk);
};

namespace replayfile {

const char MAGIC[] = "QUADRILL-REPLAY";
const int FORMAT = 1;
// A file is never this large; a bigger one is refused before it is read.
const size_t MAX_BYTES = 32u << 20;
// Inputs and clock readings past these counts are refused.
const size_t MAX_ENTRIES = 4u << 20;

struct Header {
    int format = 0;
    std::string program;   // the version of the program that wrote it
    std::string data;      // the data manifest's digest, "-" for none
};

// The whole file.
std::string write(const GameRecord& record, const std::string& program, const std::string& data);

// Reads a file. False and one line in *error when it is not a replay, is
// truncated, damaged, of a newer format or (when expectedData is not empty
// or "-") made with other game data.
bool read(const std::string& bytes, const std::string& expectedData, GameRecord* out, Header* header,
          std::string* error);
// The same from a file (at most MAX_BYTES, only a regular file).
bool readFile(const std::string& path, const std::string& expectedData, GameRecord* out, std::string* error);

// CRC-32 (the zlib one) of the bytes.
uint32_t crc32(const unsigned char* data, size_t size);

}  // namespace replayfile
