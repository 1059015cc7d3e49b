// The repair of settings.json's values at load: a fixed sequence of rules that never rejects
// and never logs; every value outside its range or form takes a fixed value, so the rest of
// the program can rely on the ranges.
#pragma once

#include "types/app_settings.h"

namespace tumbleby::store {

// Applies every rule in order. True when the theme was migrated (themeRev was 0): the caller
// then writes settings.json at once.
bool repair_loaded_settings(AppSettings& settings, int current_year);

}  // namespace tumbleby::store
