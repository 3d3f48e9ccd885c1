// The values the game keeps in the per-user settings store (User, key
// "Software\Marbelton\Quadrill"), in one table. Every reader and writer
// takes the value's name and default from here.
//
// | value         | type   | default when missing        | written by                       | read by                          |
// |---------------|--------|-----------------------------|----------------------------------|----------------------------------|
// | FULLSCREEN    | number | fullScreenDefault(depth)    | options panel's mark (0 or 1)    | LoaderFrame::launch              |
// | MIXBUFFER     | number | -1: the sound library's own | nobody (a hand edit)             | LoaderFrame::startLoading        |
// | VOLUMEFX      | number | 255                         | options panel, on every close    | canvas's setAssets, options panel|
// | VOLUMEMUSIC   | number | 120 canvas, 255 panel (*)   | options panel, on every close    | canvas's setAssets, options panel|
// | STARTLEVEL    | number | 1                           | options panel's level buttons    | startGame, options panel         |
// | SCORE<i>      | number | none: table entry i missing | User::addScore                   | User::open                       |
// | SCORENAME<i>  | text   | ""                          | User::addScore                   | User::open                       |
// | LEVEL<i>      | number | 0                           | User::addScore                   | User::open                       |
// | REPLAY<i>     | text   | "": the entry has no replay | User::addScore                   | User::open (the score panel)     |
// | WINDOWWIDTH   | number | 0: the first size (**)      | LoaderFrame::onDestroy           | LoaderFrame::launch              |
// | WINDOWHEIGHT  | number | 0: the first size (**)      | LoaderFrame::onDestroy           | LoaderFrame::launch              |
//
// i runs from 0 to 9 (User::kTableSize), in decimal without leading zeros;
// User::clearScores deletes all forty. REPLAY<i> names the entry's replay
// file in $XDG_DATA_HOME/Marbelton/Quadrill/replays (ReplayStore); entries
// from before replays have none.
//
// (*) The two music defaults differ on purpose, as the game always had
// them: music that was never set plays at 120, under the effects, while the
// options panel's knob starts at 255 when nothing is stored, so the first
// close of the panel stores and applies 255. Making them equal would change
// what a player's existing (missing) setting does.
//
// (**) The window's size on the desktop (its view; the picture stays 640
// by 480), stored only when the player changed it during the run, and used
// while it fits the screen; otherwise the largest whole multiple of the
// picture that fits in most of the screen (plat::defaultViewSize).
#pragma once
#include <initializer_list>
#include <utility>

class User;

namespace settings {

// A stored number and its default.
struct Number {
    const char* name;
    int def;
};

const Number FULL_SCREEN{"FULLSCREEN", 0};   // the default really is fullScreenDefault
const Number MIX_BUFFER{"MIXBUFFER", -1};
const Number VOLUME_FX{"VOLUMEFX", 255};
const Number VOLUME_MUSIC{"VOLUMEMUSIC", 120};
const int VOLUME_MUSIC_KNOB_DEFAULT = 255;   // the options panel's, see (*) above
const Number START_LEVEL{"STARTLEVEL", 1};
const Number WINDOW_WIDTH{"WINDOWWIDTH", 0};
const Number WINDOW_HEIGHT{"WINDOWHEIGHT", 0};

// Prefixes of the score table's values.
const char* const SCORE = "SCORE";
const char* const SCORE_NAME = "SCORENAME";
const char* const LEVEL = "LEVEL";
const char* const REPLAY = "REPLAY";

// Full screen at start unless the desktop has 16 or 32 bits per pixel.
inline int fullScreenDefault(int depth) { return depth != 16 && depth != 32 ? 1 : 0; }

// The stored value, or def (the table's default unless given) when it is
// missing or there is no store.
int read(User* user, const Number& n);
int read(User* user, const Number& n, int def);
// Stores value; nothing without a store.
void write(User* user, const Number& n, int value);
// Values that belong together, in one update of the store.
void write(User* user, std::initializer_list<std::pair<Number, int>> values);

}  // namespace settings
