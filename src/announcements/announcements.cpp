#include "announcements/announcements.h"

#include <algorithm>

#include "announcements/rules.h"
#include "base/log.h"
#include "base/time_format.h"
#include "base/url/url.h"
#include "stage/stage_table.h"
#include "stage/host_queries.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "core/library_window.h"
#include "net/endpoints.h"
#include "reminders/present.h"

namespace tumbleby::announcements {

namespace {

bool reason_active(const AutoHideState& state, AutoHideReason reason) {
    return std::ranges::find(state.active, reason) != state.active.end();
}

void record(App& app, std::string_view name, const std::string& id, std::string_view via) {
    track_analytics_event(app, name, std::nullopt, json::Value{{"id", id}, {"via", std::string(via)}});
}

}  // namespace

void refresh_announcements(App& app) {
    if (!app.http) return;
    Core& core = core_state(app);
    std::string base;
    std::string locale;
    {
        auto state = core.lock_state();
        if (!state->settings.announcements) return;
        base = state->settings.api_base_url;
        locale = state->settings.locale;
    }
    const std::string url = net::endpoint_url(base, net::kAnnouncementsPath) + "?platform=desktop&version=" +
                            core.app_version() + "&distribution=direct&lang=" + locale;
    auto request = net::get(url, net::kAnnouncementsTimeout);
    request.header(std::string(net::kLocaleHeader), locale);
    const auto response = app.http->send(std::move(request));
    if (!response || response->status < 200 || response->status > 299) return;
    auto list = read_announcements_answer(response->body);
    if (!list) return;
    bool changed = false;
    {
        auto state = core.lock_state();
        changed = state->announcement_list != *list;
        state->announcement_list = std::move(*list);
    }
    if (!changed) return;
    log("announcements refreshed");
    push_library_state(app);
}

void announcement_bubble(App& app) {
    Core& core = core_state(app);
    const WallTime now = app.clock().wall_now();
    const std::uint64_t idle = stage::idle_millis(app);
    std::string label;
    std::string id;
    json::Value payload;
    {
        auto state = core.lock_state();
        if (!state->settings.announcements || state->manual_hidden || state->auto_hidden) return;
        if (state->overlays.overlays.empty() || idle > 60'000) return;
        if (stage::fullscreen_app_reported(app, *state)) return;
        if (reason_active(state->auto_hide, AutoHideReason::meeting) ||
            reason_active(state->auto_hide, AutoHideReason::projecting)) {
            return;
        }
        if (!bubble_gap_passed(state->announcements.last_shown_at, now)) return;
        const auto active = active_announcements(state->announcement_list, state->announcements, true, now);
        const auto candidate = std::ranges::find_if(active, [&](const Announcement& announcement) {
            return std::ranges::find(state->announcements.bubbled, announcement.id) == state->announcements.bubbled.end();
        });
        if (candidate == active.end()) return;
        const auto presenter = pick_presenting_overlay(state->overlays.overlays, stage::is_decor_slug);
        if (!presenter) return;
        auto stage = stage::presenting_stage(app, presenter->display_id, presenter->always_on_top);
        if (!stage) return;
        label = std::move(*stage);
        id = candidate->id;
        state->announcements.last_shown_at = format_rfc3339_utc_millis(now);
        push_unique_capped(state->announcements.bubbled, id);
        payload = bubble_payload(*candidate, presenter->id, state->settings.locale != "en");
    }
    app.emit(label, kBubbleEvent, json::write_compact(payload));
    core.request_save(store::StoreKey::announcements);
    track_analytics_event(app, "announcement_shown", std::nullopt, json::Value{{"id", id}, {"via", "bubble"}});
    push_library_state(app);
}

Status announcement_action(App& app, const std::string& id, const std::string& action, std::string_view window_label) {
    if (action != "open" && action != "dismiss") return make_error("invalid action");
    announcement_action_body(app, id, action, window_label == kLibraryLabel ? "home" : "bubble");
    return {};
}

void announcement_action_body(App& app, const std::string& id, const std::string& action, std::string_view via) {
    Core& core = core_state(app);
    const bool open = action == "open";
    std::optional<std::string> target;
    {
        auto state = core.lock_state();
        const auto& list = state->announcement_list;
        if (const auto found = std::ranges::find(list, id, &Announcement::id); found != list.end()) {
            target = found->cta_target;
        }
        push_unique_capped(open || via == "home" ? state->announcements.seen : state->announcements.bubbled, id);
    }
    core.request_save(store::StoreKey::announcements);
    if (open && target) {
        if (const auto cta = call_to_action(*target)) {
            if (cta->kind == CallToAction::Kind::link) {
                (void)open_url(app, cta->target);
            } else {
                open_library_window(app, cta->target);
            }
        }
    }
    record(app, open ? "announcement_opened" : "announcement_dismissed", id, via);
    push_library_state(app);
}

bool open_url(App& app, std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed || app.desktop().opener == nullptr) return false;
    return app.desktop().opener->open_url(parsed->href()).ok();
}

void connect_announcements(App& app, const std::shared_ptr<stage::StageHost>& host) {
    // A fetch handed in before set-up (a test's stand-in) is kept.
    if (!app.neighbours.fetch_announcements) app.neighbours.fetch_announcements = refresh_announcements;
    if (!host) return;
    host->jobs.refresh_announcements = refresh_announcements;
    host->jobs.announcement_bubble = announcement_bubble;
}

}  // namespace tumbleby::announcements
