// Start-up on whatever desktop the program runs: the hooks, then the setup hook's steps in
// their order. The real desktop (desktop_run.cpp) and the scripted harness both come here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/named_thread.h"
#include "core/app.h"
#include "platform/awareness.h"
#include "stage/host.h"

namespace tumbleby {

// Installs the menu-event hook, the window-event hook, the command dispatcher and the
// run-event handler, in this order.
void install_hooks(App& app);

struct SetupFacts {
    std::filesystem::path data_dir;
    std::string app_version;
    std::vector<std::string> args;  // every argument of the process, the program path first
    // The desktop the stage windows follow; without it no stage thread starts (the harness).
    std::optional<platform::Awareness> awareness;
    // False: the stage side is set up but its loops do not run (a script runs their passes).
    bool stage_threads = true;
};

// What set-up started and the caller keeps until the process ends.
struct Running {
    std::vector<NamedThread> threads;  // the save worker (it ends only with Core) and the cache pruner
    std::shared_ptr<stage::StageHost> stage_host;
    std::vector<NamedThread> stage_threads;  // they end once Core's `quitting` is set

    // Joins the stage threads; call after the exit sequence set `quitting`, before Core goes.
    void stop_stage_threads();
};

// The setup hook: loads the stores into Core, starts the save worker, builds the tray,
// registers the shortcuts, handles the deep links of the command line, records the start-up
// analytics, starts the start-up task (first reconciliation and the library-window rule) and
// last the start-up network task.
Running setup_app(App& app, const SetupFacts& facts);

// The platform's version "major.minor.patch", with "-pre" and "+build" when there are any.
std::string format_app_version(int major, int minor, int patch, std::string_view pre = {}, std::string_view build = {});

}  // namespace tumbleby
