#include "app/Settings.h"
#include "app/User.h"

namespace settings {

int read(User* user, const Number& n) { return read(user, n, n.def); }

int read(User* user, const Number& n, int def) { return user ? user->getInt(n.name, def) : def; }

void write(User* user, const Number& n, int value) {
    if (user) user->setInt(n.name, value);
}

}  // namespace settings
