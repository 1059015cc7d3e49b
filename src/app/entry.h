// The way from the command line to a running program.
#pragma once

#include <span>
#include <string_view>

namespace tumbleby {

// The distribution flavour of this build: printed by --flavor, logged at start.
inline constexpr std::string_view kDistributionFlavor = "direct";

// True when any argument, the program path included, is exactly "--flavor".
bool wants_flavor(std::span<const char* const> args);

// The application proper: sets up the program and runs its event loop. Returns the exit
// status when the loop ends.
int run(std::span<const char* const> args);

}  // namespace tumbleby
