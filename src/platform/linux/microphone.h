#pragma once

#include <mutex>

#include "platform/microphone.h"

struct pa_mainloop;
struct pa_context;

namespace tumbleby::platform::linux_desktop {

// Recording streams from the PulseAudio server (PipeWire's too), on a connection kept open
// between scans and made again after the server went away.
class PulseMicrophone final : public Microphone {
public:
    PulseMicrophone();
    ~PulseMicrophone() override;
    std::vector<Recorder> recorders() override;

private:
    bool connect();
    void disconnect();
    // Runs the loop until `done` or the time limit; false on the time limit or a dead server.
    template <typename Done>
    bool run_until(Done done);

    std::mutex mutex;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};

}  // namespace tumbleby::platform::linux_desktop
