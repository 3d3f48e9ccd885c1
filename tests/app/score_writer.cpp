// Adds scores in a loop, for the kill test of the score table:
//   score_writer <count>
// Each score is one more than the best stored, named "N<score>" at level
// score % 50, so every table the game writes is a run of consecutive
// scores from the best down. Prints "done" at the end.
#include "app/User.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: score_writer <count>\n");
        return 2;
    }
    int count = std::atoi(argv[1]);
    User* u = new User;
    u->open("Quadrill");
    int next = u->scoreCount() > 0 ? u->getScore(0) + 1 : 1000;
    for (int i = 0; i < count; i++, next++) {
        std::string name = "N" + std::to_string(next);
        u->addScore(name.c_str(), next % 50, next);
        u->flush();
    }
    u->release();
    std::printf("done\n");
    return 0;
}
