/*
 * Keeps the inbox's connection status in the shared pals state and passes changes on to the
 * windows. Storing and comparing happen under the pals lock, emitting after it is released.
 */
#include "pals/status.h"

#include "base/json/value.h"
#include "core/library_window.h"
#include "stage/host_queries.h"

namespace tumbleby::pals {

std::string write_pals_status_json(bool connected, std::uint32_t pending_requests) {
    return json::Value{{"connected", connected}, {"pendingRequests", pending_requests}}.dump();
}

void set_pals_status(App& app, std::uint32_t pending_requests, bool connected) {
    {
        auto pals = core_state(app).lock_pals_state();
        // Comes before the early return, so `polled` is cleared even when the status was already
        // disconnected.
        if (!connected) pals->polled = false;
        const bool changed = pals->pending_requests != pending_requests || pals->connected != connected;
        pals->pending_requests = pending_requests;
        pals->connected = connected;
        // Repeating the same pair stays silent; going from 2 pending requests to 3 while connected
        // is a change and is sent.
        if (!changed) return;
    }
    const std::string payload = write_pals_status_json(connected, pending_requests);
    emit_to_stages(app, kStatusEvent, payload);
    emit_to_library_if_ready(app, kStatusEvent, payload);
}

std::string pals_status(App& app) {
    auto pals = core_state(app).lock_pals_state();
    return write_pals_status_json(pals->connected, pals->pending_requests);
}

void emit_to_stages(App& app, std::string_view event, const std::string& payload) {
    for (const auto& window : stage::stage_windows(app)) app.emit(window.label, event, payload);
}

}  // namespace tumbleby::pals
