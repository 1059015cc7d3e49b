/*
 * Lists the programs now recording from a real input, as the PulseAudio server reports them.
 * recorders() connects or reuses the open connection, requests the sources and the recording
 * streams together, and drives the private main loop by hand until both lists are complete.
 * Streams on monitor sources are then dropped. A mutex covers the whole call, since loop and
 * context are shared between calls, and any failure gives an empty list.
 */
#include "platform/linux/microphone.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdlib>
#include <set>

namespace tumbleby::platform::linux_desktop {

namespace {

// Limits each wait, not the whole call: one that must first connect can wait twice, about one
// second in total.
constexpr auto kTimeLimit = std::chrono::milliseconds(500);

struct Scan {
    std::set<std::uint32_t> monitor_sources;  // sources that record what is played, not a microphone
    std::vector<std::pair<std::uint32_t, Recorder>> outputs;  // source index, recorder
    bool sources_done = false;
    bool outputs_done = false;
};

std::string property(const pa_proplist* list, const char* key) {
    const char* value = pa_proplist_gets(list, key);
    return value != nullptr ? value : "";
}

}  // namespace

PulseMicrophone::PulseMicrophone() = default;

PulseMicrophone::~PulseMicrophone() { disconnect(); }

// Turns the loop until done() holds, the connection ends or the time is up. Callbacks run only
// inside the dispatch below, on the calling thread, so what they write needs no lock of its own.
template <typename Done>
bool PulseMicrophone::run_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
    while (!done()) {
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return false;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        // The poll may sleep only for the time left: after 120 ms it gets at most 380000
        // microseconds.
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        if (pa_mainloop_prepare(loop, int(micros)) < 0) return false;
        if (pa_mainloop_poll(loop) < 0) return false;
        if (pa_mainloop_dispatch(loop) < 0) return false;
    }
    return true;
}

bool PulseMicrophone::connect() {
    if (context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY) return true;
    // Clears away a connection that has failed or ended since the last call before a new one is
    // made.
    disconnect();
    loop = pa_mainloop_new();
    if (loop == nullptr) return false;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tumbleby");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "app.tumbleby");
    context = pa_context_new_with_proplist(pa_mainloop_get_api(loop), "Tumbleby", props);
    pa_proplist_free(props);
    // NOAUTOSPAWN: a mere query must not start a sound server where none runs.
    if (context == nullptr || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        disconnect();
        return false;
    }
    if (!run_until([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
        disconnect();
        return false;
    }
    return true;
}

void PulseMicrophone::disconnect() {
    // The context works through the loop's API, so it goes first. Null checks let this run on a
    // half-made connection or twice.
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    if (loop != nullptr) {
        pa_mainloop_free(loop);
        loop = nullptr;
    }
}

std::vector<Recorder> PulseMicrophone::recorders() {
    std::lock_guard lock(mutex);
    if (!connect()) return {};
    Scan scan;
    auto on_source = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* scan = static_cast<Scan*>(data);
        // The server's answer comes one entry per call; a nonzero eol marks the end or an error
        // and carries no entry, so info must not be read then.
        if (eol != 0) {
            scan->sources_done = true;
            return;
        }
        if (info->monitor_of_sink != PA_INVALID_INDEX) scan->monitor_sources.insert(info->index);
    };
    auto on_output = [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
        auto* scan = static_cast<Scan*>(data);
        if (eol != 0) {
            scan->outputs_done = true;
            return;
        }
        Recorder recorder;
        recorder.stream = info->index;
        recorder.app_id = property(info->proplist, PA_PROP_APPLICATION_ID);
        if (recorder.app_id.empty()) recorder.app_id = property(info->proplist, "pipewire.access.portal.app_id");
        recorder.binary = property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
        const std::string pid = property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // Zero stands for a process id the client did not give.
        recorder.pid = pid.empty() ? 0 : std::atoi(pid.c_str());
        // A corked stream is paused and records nothing at the moment.
        if (!info->corked) scan->outputs.emplace_back(info->source, std::move(recorder));
    };
    pa_operation* sources = pa_context_get_source_info_list(context, on_source, &scan);
    pa_operation* outputs = pa_context_get_source_output_info_list(context, on_output, &scan);
    const bool finished = run_until([&] { return scan.sources_done && scan.outputs_done; });
    if (sources != nullptr) pa_operation_unref(sources);
    if (outputs != nullptr) pa_operation_unref(outputs);
    if (!finished) {
        // The unfinished requests still point at scan, which lives on this stack frame; closing
        // the connection keeps a later dispatch from writing to it.
        disconnect();
        return {};
    }
    std::vector<Recorder> recorders;
    // Filtered only now, when both lists are complete. With source 4 a monitor, streams on sources
    // 3 and 4 leave just the one on 3.
    for (auto& [source, recorder] : scan.outputs) {
        if (!scan.monitor_sources.contains(source)) recorders.push_back(std::move(recorder));
    }
    return recorders;
}

}  // namespace tumbleby::platform::linux_desktop
