// The program's own location.
#pragma once
#include <string>

namespace plat {

// Full path of the running program file ("" when it cannot be read).
std::string programPath();

}  // namespace plat
