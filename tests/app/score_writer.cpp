// Adds scores in a loop, for the score table's multi-process tests:
//   score_writer <count>
// Each score is one more than the best stored, named "N<score>" at level
// score % 50, so every table the game writes is a run of consecutive
// scores from the best down (the kill test).
//   score_writer <count> <first> <step>
// Adds first, first + step, ... (two copies at once, with first 1000 and
// 1001 and step 2, each add scores the other does not).
// Prints "done" at the end.
#include "app/User.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: score_writer <count> [<first> <step>]\n");
        return 2;
    }
    int count = std::atoi(argv[1]);
    User* u = new User;
    u->open("Quadrill");
    bool given = argc == 4;
    int step = given ? std::atoi(argv[3]) : 1;
    int next = given ? std::atoi(argv[2]) : u->scoreCount() > 0 ? u->getScore(0) + 1 : 1000;
    for (int i = 0; i < count; i++, next += step) {
        std::string name = "N" + std::to_string(next);
        u->addScore(name.c_str(), next % 50, next);
        u->flush();
    }
    u->release();
    std::printf("done\n");
    return 0;
}
