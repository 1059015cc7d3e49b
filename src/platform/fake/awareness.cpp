/*
 * Plays nine desktop interfaces from one object: the setters replace scripted values, and the
 * interface methods hand back copies of them, under one shared mutex. A test can therefore change
 * the desktop while another thread reads it. Each call locks by itself, so two reads in a row may
 * see different states. Window list and power reads are counted, and the fullscreen question keeps
 * its argument, which lets a test check how it was asked.
 */
#include "platform/fake/awareness.h"

namespace tumbleby::platform::fake {

FakeDesktop::FakeDesktop() {
    Monitor primary;
    primary.number = 1;
    primary.name = "FAKE-1";
    primary.primary = true;
    primary.frame = {0, 0, 1440, 900};
    // The panel is cut from the top: y starts at 25 and 900 - 25 leaves a height of 875, so both
    // rectangles end at y = 900.
    primary.work_area = {0, 25, 1440, 875};
    monitor_list.push_back(primary);
}

Awareness FakeDesktop::awareness() {
    // Each place gets this same object, one for each interface it implements, so the object must
    // outlive the use of the result.
    return {this, this, this, this, this, this, this, this, this};
}

void FakeDesktop::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex);
    monitor_list = std::move(monitors);
}

void FakeDesktop::set_windows(std::vector<DesktopWindow> windows) {
    std::lock_guard lock(mutex);
    window_list = std::move(windows);
}

void FakeDesktop::set_pointer(std::optional<PointerState> state) {
    std::lock_guard lock(mutex);
    pointer = state;
}

void FakeDesktop::set_idle(std::chrono::milliseconds value) {
    std::lock_guard lock(mutex);
    idle = value;
}

void FakeDesktop::set_power(PowerReading reading) {
    std::lock_guard lock(mutex);
    power = reading;
}

void FakeDesktop::set_fullscreen(bool value) {
    std::lock_guard lock(mutex);
    fullscreen = value;
}

void FakeDesktop::set_recorders(std::vector<Recorder> recorders) {
    std::lock_guard lock(mutex);
    recorder_list = std::move(recorders);
}

void FakeDesktop::set_outputs(std::vector<ActiveOutput> outputs) {
    std::lock_guard lock(mutex);
    output_list = std::move(outputs);
}

int FakeDesktop::window_reads() const {
    std::lock_guard lock(mutex);
    return window_read_count;
}

int FakeDesktop::power_reads() const {
    std::lock_guard lock(mutex);
    return power_read_count;
}

std::set<std::uint64_t> FakeDesktop::last_own_windows() const {
    std::lock_guard lock(mutex);
    return own_windows;
}

Result<std::vector<Monitor>> FakeDesktop::monitors() {
    std::lock_guard lock(mutex);
    return monitor_list;
}

std::vector<DesktopWindow> FakeDesktop::windows() {
    std::lock_guard lock(mutex);
    ++window_read_count;
    return window_list;
}

std::optional<DesktopWindow> FakeDesktop::active_window() {
    std::lock_guard lock(mutex);
    // The front window counts as the focused one, so the order given to set_windows also decides
    // the focus. This read does not raise window_read_count.
    if (window_list.empty()) return std::nullopt;
    return window_list.front();
}

std::optional<PointerState> FakeDesktop::read_pointer() {
    std::lock_guard lock(mutex);
    return pointer;
}

std::chrono::milliseconds FakeDesktop::since_last_input() {
    std::lock_guard lock(mutex);
    return idle;
}

PowerReading FakeDesktop::read_power() {
    std::lock_guard lock(mutex);
    ++power_read_count;
    return power;
}

bool FakeDesktop::fullscreen_app_active(const std::set<std::uint64_t>& own) {
    std::lock_guard lock(mutex);
    // Replaces the set from the previous question; the answer is the scripted flag, whatever
    // windows are named.
    own_windows = own;
    return fullscreen;
}

std::vector<Recorder> FakeDesktop::recorders() {
    std::lock_guard lock(mutex);
    return recorder_list;
}

std::vector<ActiveOutput> FakeDesktop::outputs() {
    std::lock_guard lock(mutex);
    return output_list;
}

void FakeDesktop::set_compositing(bool running) {
    std::lock_guard lock(mutex);
    compositing = running;
}

bool FakeDesktop::compositing_manager_running() {
    std::lock_guard lock(mutex);
    return compositing;
}

}  // namespace tumbleby::platform::fake
