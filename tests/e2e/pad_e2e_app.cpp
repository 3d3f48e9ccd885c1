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

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

GameCanvas* makeGame() { return new QuadrillCanvas(); }

SDL_Joystick* pad = nullptr;
SDL_JoystickID padId = -1;

void attach() {
    if (pad) return;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    d.name = "Quadrill e2e pad";
    int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) {
        std::fprintf(stderr, "pad: cannot attach: %s\n", SDL_GetError());
        return;
    }
    pad = SDL_JoystickOpen(index);
    padId = pad ? SDL_JoystickInstanceID(pad) : -1;
}

void detach() {
    if (!pad) return;
    SDL_JoystickClose(pad);
    pad = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickIsVirtual(i) && SDL_JoystickGetDeviceInstanceID(i) == padId) SDL_JoystickDetachVirtual(i);
}

void command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, name;
    in >> verb >> name;
    if (verb == "attach") return attach();
    if (verb == "detach") return detach();
    if (!pad) return;
    if (verb == "axis") {
        int value = 0;
        in >> value;
        SDL_JoystickSetVirtualAxis(pad, SDL_GameControllerGetAxisFromString(name.c_str()), Sint16(value));
        return;
    }
    SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (b == SDL_CONTROLLER_BUTTON_INVALID) return;
    if (verb == "down" || verb == "press") SDL_JoystickSetVirtualButton(pad, b, 1);
    if (verb == "press") {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        SDL_JoystickSetVirtualButton(pad, b, 0);
    }
    if (verb == "up") SDL_JoystickSetVirtualButton(pad, b, 0);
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
