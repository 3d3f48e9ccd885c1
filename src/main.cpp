// Marbelton Quadrill: the entry point. The game takes one argument at most:
// a replay file to play at once (FILE.qrp or --replay FILE); --help and
// --version answer without opening a window.
#include "app/Manifest.h"
#include "app/MyFrame.h"
#include "game/QuadrillCanvas.h"
#include "game/ReplayStore.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/Files.h"
#include "platform/Language.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Startup.h"

#include "game/GameRecord.h"

#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>

#ifndef QUADRILL_VERSION
#define QUADRILL_VERSION "unknown"
#endif

namespace {

// The replay the command line asked for; empty for none.
std::string startReplay;

std::string dataDigest() { return manifest::digest(plat::dataDirectory()); }

// Every game is recorded; replays live beside the player's other data.
GameCanvas* makeQuadrillCanvas() {
    QuadrillCanvas* c = new QuadrillCanvas();
    c->setRecording(true);
    c->setReplayStore(new ReplayStore(plat::playerDataFolder("replays"), QUADRILL_VERSION, dataDigest()));
    if (!startReplay.empty()) c->setStartReplay(startReplay);
    return c;
}

// The resource stream's failure deserves a real box, not a line on stderr.
void messageBoxReporter(const char* text, const char* caption) {
    plat::messageBox(nullptr, text, caption, plat::MB_OK | plat::MB_ICONERROR);
}

// TRANSLATORS: the first line of --help and of a wrong command line; keep
// "quadrill", the options and FILE.qrp as they are.
const char kUsage[] = N_("Usage: quadrill [--help | --version | FILE.qrp | --replay FILE]\n");

void printHelp() {
    std::printf("%s", plat::tr(kUsage));
    std::printf(plat::tr(
        // TRANSLATORS: quadrill --help, on a terminal of 80 columns: lines of
        // at most 80 characters, the options, FILE and the key names as the
        // game shows them, and the %s (the data folder).
        "Marbelton Quadrill: a block-clearing puzzle game. Click a group of three or\n"
        "more touching blocks of one colour to clear it before the stack reaches the top.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  FILE.qrp, --replay FILE\n"
        "                 play the replay FILE at once (Space pauses, Right changes\n"
        "                 the speed, Escape ends it)\n"
        "\n"
        "Keys: P pauses (any key resumes), S switches the sound on or off, Escape leaves\n"
        "full-screen mode, F11 or Alt+Enter switches full screen for this run; arrow keys\n"
        "move a cursor on the board and Space or Return clicks its cell; Tab and\n"
        "Shift+Tab move among the buttons, Space or Return presses one; Left, Right,\n"
        "Home and End move a focused slider of the options.\n"
        "\n"
        "Game pads: the D-pad or left stick moves the cursor or the focus, A presses,\n"
        "B goes back, Start pauses and resumes, Back opens the menu, Y switches the\n"
        "sound, LB and RB move a focused slider to its ends; in the name entry Up and\n"
        "Down change the letter under the caret, Left and Right move it.\n"
        "\n"
        "Settings and scores: $XDG_CONFIG_HOME/Marbelton/Quadrill (default\n"
        "~/.config/Marbelton/Quadrill). Replays of the ten best games and of the last\n"
        "one: $XDG_DATA_HOME/Marbelton/Quadrill/replays (default ~/.local/share/...).\n"
        "Data: %s\n"
        "See quadrill(6).\n"),
        plat::dataDirectory().c_str());
}

bool isOption(const char* a) {
    return std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0 || std::strcmp(a, "--version") == 0;
}

// A replay named on the command line: read and checked before any window
// opens, so a bad file says why at once. -1 when it is good, else 2.
int checkReplay(const std::string& path) {
    std::string why;
    if (!replayfile::readFile(path, dataDigest(), nullptr, &why)) {
        std::fprintf(stderr, "quadrill: %s: %s\n", path.c_str(), why.c_str());
        return 2;
    }
    startReplay = path;
    return -1;
}

// Handles the command line: -1 to start the game, else the exit status.
int handleArguments(int argc, char** argv) {
    if (argc <= 1) return -1;
    const char* a = argv[1];
    if (argc == 3 && std::strcmp(a, "--replay") == 0) return checkReplay(argv[2]);
    // A file manager hands over the file; other names stay unexpected.
    std::string tail(a);
    tail = tail.size() > 4 ? tail.substr(tail.size() - 4) : std::string();
    for (char& c : tail) c = char(std::tolower((unsigned char)c));
    if (argc == 2 && a[0] != '-' && tail == ".qrp") return checkReplay(a);
    if (argc == 2 && std::strcmp(a, "--version") == 0) {
        std::printf("quadrill %s\n"
                    "Copyright (c) 2026 Marbelton and the Quadrill developers.\n"
                    "MIT-licensed: free to use, copy, change and share; no warranty.\n",
                    QUADRILL_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && isOption(a)) {
        printHelp();
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // One option at most: name the first argument that does not fit.
    const char* bad = isOption(a) ? argv[2] : a;
    // TRANSLATORS: a wrong command line; %s is the argument, then the usage line.
    std::fprintf(stderr, plat::tr("quadrill: unexpected argument '%s'\n%sTry 'quadrill --help' for more.\n"), bad,
                 plat::tr(kUsage));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is said: --help speaks the player's language too.
    plat::initLanguage(plat::dataDirectory());
    int status = handleArguments(argc, argv);
    if (status >= 0) return status;
    std::string why;
    if (!plat::openDisplay(&why)) {
        // TRANSLATORS: on standard error when there is no display; %s is the
        // reason, in English, from the video system.
        std::fprintf(stderr, plat::tr("cannot open a window: %s\n"), why.c_str());
        return 1;
    }

    lang::setErrorReporter(messageBoxReporter);
    lang::resourceLibraryName = "Quadrill.dll";
    // Without its library the game could show only an empty loading screen
    // (after a box per picture): one message instead, and a failed start.
    std::string noData;
    if (!LoaderFrame::canLoadData(&noData)) {
        plat::messageBox(nullptr, noData.c_str(), "Quadrill", plat::MB_OK | plat::MB_ICONERROR);
        return 1;
    }
    MyFrame* frame = new MyFrame(makeQuadrillCanvas);
    lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
    frame->create(nullptr, &area);
    int code = MyFrame::runMessageLoop();
    frame->finish();
    frame->release();
    return code;
}
