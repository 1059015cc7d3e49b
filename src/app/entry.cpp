/*
 * Scans the arguments for one exact, case-sensitive match, passing over null entries.
 */
#include "app/entry.h"

#include <cstring>

namespace tumbleby {

bool wants_flavor(std::span<const char* const> args) {
    for (const char* arg : args) {
        if (arg != nullptr && std::strcmp(arg, "--flavor") == 0) return true;
    }
    return false;
}

}  // namespace tumbleby
