// The game as the program runs it, plus one of SDL's virtual pads that a
// test drives through a command pipe (QUADRILL_PAD_COMMANDS): the shipped
// program has no such door. Commands, one a line:
//   attach | detach | down BUTTON | up BUTTON | press BUTTON | axis AXIS VALUE
// with SDL's game-controller names ("a", "dpdown", "start", "leftx").
#include "app/MyFrame.h"
#include "game/QuadrillCanvas.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/Startup.h"
#include "platform/sdl_input_util.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

GameCanvas* makeGame() { return new QuadrillCanvas(); }

wtest::VirtualPad* pad = nullptr;

void command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, name;
    in >> verb >> name;
    if (verb == "attach" && !pad) pad = new wtest::VirtualPad("Quadrill e2e pad");
    if (verb == "detach") {
        delete pad;
        pad = nullptr;
    }
    if (!pad) return;
    if (verb == "axis") {
        int value = 0;
        in >> value;
        pad->axis(SDL_GameControllerGetAxisFromString(name.c_str()), value);
        return;
    }
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return;
    if (verb == "down" || verb == "press") pad->button(b, true);
    if (verb == "press") std::this_thread::sleep_for(std::chrono::milliseconds(60));
    if (verb == "press" || verb == "up") pad->button(b, false);
}

}  // namespace

int main() {
    std::string why;
    if (!plat::openDisplay(&why)) {
        std::fprintf(stderr, "cannot open a window: %s\n", why.c_str());
        return 1;
    }
    lang::resourceLibraryName = "Quadrill.dll";
    MyFrame* frame = new MyFrame(makeGame);
    lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
    frame->create(nullptr, &area);

    // SDL's joystick calls lock the joystick list, so the pipe's reader may
    // make them; the game's own loop then sees the pad's events.
    const char* pipe = std::getenv("QUADRILL_PAD_COMMANDS");
    if (pipe && *pipe) {
        std::thread([path = std::string(pipe)] {
            std::ifstream in(path);
            std::string line;
            while (std::getline(in, line)) {
                command(line);
                SDL_Event wake;
                SDL_zero(wake);
                wake.type = SDL_USEREVENT;
                SDL_PushEvent(&wake);
            }
        }).detach();
    }
    MyFrame::runMessageLoop();
    frame->finish();
    frame->release();
    std::_Exit(0);
}
