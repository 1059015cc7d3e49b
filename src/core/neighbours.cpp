// The shell's own part of the neighbours: every other hook is installed by the area that owns it.
#include "core/app.h"
#include "core/hub.h"
#include "core/library_window.h"

namespace tumbleby {

namespace {

// After the first reconciliation: the library opens on a first run, or when nothing is placed
// and the login item did not start the program; never when a deep link was handled at start.
void startup_library_rule(App& app, bool opened_by_link, bool autostarted) {
    sync_all(app, false);
    if (opened_by_link) return;
    bool first_run = false;
    bool nothing_placed = false;
    {
        auto state = core_state(app).lock_state();
        first_run = state->first_run;
        nothing_placed = state->overlays.overlays.empty();
    }
    if (first_run || (nothing_placed && !autostarted)) open_library_window(app);
}

}  // namespace

Neighbours shell_neighbours() {
    Neighbours neighbours;
    neighbours.startup_task = startup_library_rule;
    return neighbours;
}

}  // namespace tumbleby
