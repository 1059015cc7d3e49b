// "character_used": reported once per run for each character that has stayed placed for a
// minute, by the housekeeping loop itself.
#pragma once

#include <string>
#include <vector>

#include "base/clock.h"
#include "core/app.h"

namespace tumbleby::stage {

// Marks every unreported placement at least 60 whole seconds old as reported and answers the
// asset ids of those whose character is still placed. The caller holds the state lock.
std::vector<std::string> take_used_characters(CoreState& state, MonoTime now);

// One "character_used" event per id that take_used_characters answers; takes the state lock.
void report_character_use(App& app, MonoTime now);

}  // namespace tumbleby::stage
