#include <cstdio>
#include <span>

#include "app/entry.h"

int main(int argc, char** argv) {
    const std::span<const char* const> args(argv, static_cast<size_t>(argc));
    // --flavor answers before anything else starts: no thread, window or file is touched.
    if (tumbleby::wants_flavor(args)) {
        std::fwrite(tumbleby::kDistributionFlavor.data(), 1, tumbleby::kDistributionFlavor.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    return tumbleby::run(args);
}
