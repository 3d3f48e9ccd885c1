// Marbelton Quadrill: the entry point. The program takes no arguments.
#include "app/MyFrame.h"
#include "game/QuadrillCanvas.h"
#include "lang/Geometry.h"
#include "lang/Streams.h"
#include "platform/MessageBox.h"

namespace {

// MyFrame is handed this function rather than a canvas built beforehand.
GameCanvas* makeQuadrillCanvas() { return new QuadrillCanvas(); }

// The resource stream's failure deserves a real box, not a line on stderr.
void messageBoxReporter(const char* text, const char* caption) {
    plat::messageBox(nullptr, text, caption, plat::MB_OK | plat::MB_ICONERROR);
}

}  // namespace

int main() {
    lang::setErrorReporter(messageBoxReporter);
    lang::resourceLibraryName = "Quadrill.dll";
    MyFrame* frame = new MyFrame(makeQuadrillCanvas);
    lang::Rectangle area(0, 0, MyFrame::WIDTH, MyFrame::HEIGHT);
    frame->create(nullptr, &area);
    MyFrame::runMessageLoop();
    frame->finish();
    frame->release();
    return 0;
}
