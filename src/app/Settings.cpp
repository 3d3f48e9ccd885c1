/*
 * Reads and writes settings by their table entry; without a user, reads give the default and
 * writes do nothing.
 */
#include "app/Settings.h"
#include "app/User.h"

#include <vector>

namespace settings {

int read(User* user, const Number& n) { return read(user, n, n.def); }

int read(User* user, const Number& n, int def) { return user ? user->getInt(n.name, def) : def; }

void write(User* user, const Number& n, int value) {
    if (user) user->setInt(n.name, value);
}

void write(User* user, std::initializer_list<std::pair<Number, int>> values) {
    // Only the names and values go to setInts, in the order given.
    std::vector<std::pair<const char*, int>> group;
    for (auto& nv : values) group.emplace_back(nv.first.name, nv.second);
    if (user) user->setInts(group);
}

}  // namespace settings
