#include "app/entry.h"

#include <cstring>

#include "base/log.h"

namespace tumbleby {

bool wants_flavor(std::span<const char* const> args) {
    for (const char* arg : args) {
        if (arg != nullptr && std::strcmp(arg, "--flavor") == 0) return true;
    }
    return false;
}

int run(std::span<const char* const> /*args*/) {
    // The desktop shell is not assembled yet: there is nothing to run.
    log("Tumbleby {}: the desktop shell is not part of this build yet", TUMBLEBY_VERSION);
    return 0;
}

}  // namespace tumbleby
