// The start-up network task, started last by the setup hook alongside the blocking start-up
// task: the flag refresh, the announcements fetch, a 5 s pause, one analytics upload attempt.
#pragma once

#include <chrono>

#include "core/app.h"

namespace tumbleby::analytics {

inline constexpr std::chrono::seconds kStartupUploadPause{5};

// The task's steps, each awaited before the next. The pause is the run time's sleep: when the
// program stops during it (or has begun its exit) no upload follows, the exit makes its own.
void startup_network_task(App& app);

// Installs the exit's bounded upload and starts `startup_network_task` on the blocking pool
// (its steps wait on the network and the pause). Without an HTTP client no task is started.
void start_network_tasks(App& app);

}  // namespace tumbleby::analytics
