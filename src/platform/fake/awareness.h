// A scriptable desktop for tests: monitors, other windows, the pointer, idle time, power,
// fullscreen, recorders and outputs are whatever the test sets. Thread-safe.
#pragma once

#include <mutex>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "platform/awareness.h"

namespace tumbleby::platform::fake {

class FakeDesktop final : public DisplaySource,
                          public DesktopWindows,
                          public Pointer,
                          public IdleTime,
                          public PowerSource,
                          public FullscreenProbe,
                          public Microphone,
                          public Mirroring,
                          public Compositing {
public:
    // One 1440 × 900 primary monitor with a 25-point panel on top, numbered 1.
    FakeDesktop();

    Awareness awareness();

    // What the test sets.
    void set_monitors(std::vector<Monitor> monitors);
    void set_windows(std::vector<DesktopWindow> windows);  // front to back
    void set_pointer(std::optional<PointerState> pointer);
    void set_idle(std::chrono::milliseconds idle);
    void set_power(PowerReading reading);
    void set_fullscreen(bool fullscreen);
    void set_recorders(std::vector<Recorder> recorders);
    void set_outputs(std::vector<ActiveOutput> outputs);
    void set_compositing(bool running);  // running from the start

    // How often each was read.
    int window_reads() const;
    int power_reads() const;
    // The own windows the last fullscreen question left out.
    std::set<std::uint64_t> last_own_windows() const;

    Result<std::vector<Monitor>> monitors() override;
    std::vector<DesktopWindow> windows() override;
    std::optional<DesktopWindow> active_window() override;
    std::optional<PointerState> read_pointer() override;
    std::chrono::milliseconds since_last_input() override;
    PowerReading read_power() override;
    bool fullscreen_app_active(const std::set<std::uint64_t>& own_windows) override;
    std::vector<Recorder> recorders() override;
    std::vector<ActiveOutput> outputs() override;
    bool compositing_manager_running() override;

private:
    mutable std::mutex mutex;
    std::vector<Monitor> monitor_list;
    std::vector<DesktopWindow> window_list;
    std::optional<PointerState> pointer;
    std::chrono::milliseconds idle{0};
    PowerReading power;
    bool fullscreen = false;
    bool compositing = true;
    std::vector<Recorder> recorder_list;
    std::vector<ActiveOutput> output_list;
    int window_read_count = 0;
    int power_read_count = 0;
    std::set<std::uint64_t> own_windows;
};

}  // namespace tumbleby::platform::fake
