// The change hub: after every change of state the changing code calls `sync_all`, which brings
// everything that shows the state up to date in a fixed order.
#pragma once

#include "core/app.h"

namespace tumbleby {

// Callers pass save_overlays true when they changed the placed characters, the mode or the
// paused-all flag. Called with no lock of Core held; takes each lock only briefly.
//  1. under the state lock: `edit` := mode is "edit"; `hidden` := manual or automatic hiding
//  2. the "overlays" save when asked
//  3. stage windows reconciled, 4. stage updates sent, 5. the state to the library page,
//  6. the tray refreshed, 7. the cursor loop woken.
void sync_all(App& app, bool save_overlays);

// Sends "tumbleby://state" (without the account token) to the library window when it exists,
// ready or not; without a library window nothing is sent or kept.
void push_library_state(App& app);

// The snapshot as `get_state` answers it: the token and the characters' definitions only for
// the window labelled "library" (snapshot.h).
std::string state_for_caller(App& app, std::string_view window_label);

}  // namespace tumbleby
