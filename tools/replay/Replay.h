// Runs the game's own QuadrillCanvas without a window or threads: a clock
// that starts at the seed tick and advances 33 ms per tick, settings kept in
// memory, sound clips that record what the game plays. The replay tool and
// the rule tests both drive the game through this.
#pragma once
#include "app/User.h"
#include "audio/AudioClip.h"
#include "game/QuadrillCanvas.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace replay {

class Replay;

// Settings that never touch the user's real store.
class MemoryUser : public User {
public:
    int getInt(const lang::String& name, int def) override;
    void setInt(const lang::String& name, int value) override;
    lang::String getString(const lang::String& name, const lang::String& def) override;
    void setString(const lang::String& name, const lang::String& value) override;
    void deleteValue(const lang::String& name) override;

protected:
    void writeGroup(std::vector<plat::RegChange> changes) override;

private:
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
};

// A clip that plays nothing and tells the replay it was started.
class RecordingClip : public AudioClip {
public:
    RecordingClip(Replay* owner, int index) : owner(owner), index(index) {}
    void play() override;
    void loop() override;
    void stop() override {}
    void setVolume(int v) override { lastVolume = v; }
    int recordedVolume() const { return lastVolume; }

private:
    Replay* owner;   // not counted: the replay outlives its clips' use
    int index;
    int lastVolume = -1;
};

// The game canvas with the system clock and the browser replaced.
class ReplayCanvas : public QuadrillCanvas {
public:
    ReplayCanvas(Replay* owner, uint32_t seedTick);
    uint32_t currentTime() override { return now; }
    // Noon UTC of the daily day (1970-01-01 without one): a replay never
    // reads the real date.
    int64_t currentUtcSeconds() override { return int64_t(utcDay) * 86400 + 43200; }
    int utcDay = 0;
    void openWebPage(const lang::String& address) override;
    // Lets keys and mouse hooks through as after start(), without threads.
    void markRunning() { running = true; }
    // The keys the replay holds down while it delivers a named key.
    bool keyIsDown(int vk) override;
    // A recorded key's held keys during playback, the named key otherwise.
    uint32_t now;
    int heldKey = 0;
    bool heldShift = false;

private:
    Replay* owner;
};

struct Config {
    uint32_t seed = 0;
    // The resource library; empty: Quadrill.dll in the build's program folder.
    std::string library;
    // "+datfile" (a resource of the library) or a path to a list file.
    std::string list = "+datfile";
    // Where loose files and archives are; empty: the library's folder.
    std::string directory;
    int startLevel = 1;
    // --daily: the day (since 1970-01-01) whose daily game `start` plays,
    // with the millisecond clock starting at 0; -1 for none.
    int dailyDay = -1;
    // Decode the pictures (buttons then have their real sizes); otherwise
    // every picture is empty.
    bool loadImages = true;
};

// One scripted action.
struct Command {
    enum Kind { CLICK, KEY, START, MOVE, DOWN, UP, PAD } kind;
    int tick;
    int x = 0, y = 0, key = 0;
    // A named key: the virtual key held down while it is delivered, and
    // whether Shift is held too (0 and false for a bare code).
    int heldKey = 0;
    bool shift = false;
};

// A key that scripts name (`key T left`): what the key hook receives, the
// virtual key held down meanwhile, and Shift.
struct NamedKey {
    const char* name;
    int code;
    int heldKey;
    bool shift;
};
// The named keys; null when name is none of them.
const NamedKey* findNamedKey(const std::string& name);

class Replay {
public:
    explicit Replay(const Config& config);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // The canvas accepted the asset list.
    bool configured() { return canvas->isConfigured(); }
    ReplayCanvas* game() { return canvas; }
    MemoryUser* settings() { return user; }
    // Ticks run so far; the next tick has this number.
    int ticks() const { return tickNumber; }
    // The data folder's digest (manifest::digest), as replay files name it.
    const std::string& dataDigest() const { return digest; }
    // Plays a recorded game to its end, one line per tick to out (if any).
    // False when the canvas has no board to play it on.
    bool playRecord(const GameRecord& record, std::FILE* out);

    // Input, delivered at once on the current tick's clock.
    void mouseDown(int x, int y);
    void mouseUp(int x, int y);
    void mouseMove(int x, int y);
    void click(int x, int y);   // down and up
    // A key press as the window layer delivers it to the canvas's key hook,
    // with heldKey (and Shift) held down meanwhile as the key state would
    // show; then the events it queued, as the input thread takes them.
    bool key(int code, int heldKey = 0, bool shift = false);
    // Hands every queued event to the canvas, in order.
    void runQueue();
    // Clicks the middle of the start button; without a picture (no size)
    // it starts the game as that click would.
    void pressStart();
    // A pad button (plat::PAD_*), delivered as the window layer delivers it.
    bool pad(int button);

    // One tick of the game; the clock then advances by the frame period.
    void step();
    void run(int n) {
        for (int i = 0; i < n; i++) step();
    }
    // Sounds started since the last step began (or since the previous
    // step): "9", "16L" for a loop.
    const std::vector<std::string>& lastSounds() const { return soundsOfTick; }
    // All sounds of the replay so far, in order.
    const std::vector<std::string>& allSounds() const { return everySound; }
    const std::vector<std::string>& webPages() const { return pages; }
    // The line for the tick just run (docs/replay.md).
    std::string line();
    // Runs a script: commands at tick T go before tick T; runs `ticks`
    // ticks and writes one line per tick to out.
    void runScript(const std::vector<Command>& script, int ticks, std::FILE* out);

    // Parses a script; false and a message on a bad line.
    static bool parseScript(const std::string& text, std::vector<Command>* out, std::string* error);
    // One cell as the line format writes it.
    static char cellChar(int v);

    // Called by the clips and the canvas.
    void recordSound(int index, bool looped);
    void recordPage(const std::string& address);

private:
    ReplayCanvas* canvas;
    MemoryUser* user;
    bool daily = false;
    int tickNumber;
    std::vector<std::string> pending;
    std::vector<std::string> soundsOfTick;
    std::vector<std::string> everySound;
    std::vector<std::string> pages;
    std::vector<std::string> pagesOfTick;
    std::vector<std::string> pendingPages;
    std::string digest;

    void dispatch(int id, int x, int y);
    lang::ImageArray* loadImages(const std::string& directory, bool decode);
};

}  // namespace replay
