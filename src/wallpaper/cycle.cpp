/*
 * Keeps a scene that follows the clock up to date through a chain of timed passes. A pass copies
 * the settings it needs under the state lock and lets go of it, then probes the service and
 * fetches the picture. Because the user may have changed the pick during that network work, it
 * takes the scenes lock and compares the pick again before touching the desktop. A refusal by the
 * service or a picture chosen by the user clears the pick; other failures are logged or passed
 * over, and a later pass tries again.
 */
#include "wallpaper/cycle.h"

#include "base/log.h"
#include "core/hub.h"
#include "features/flags.h"
#include "net/endpoints.h"
#include "wallpaper/picture_rules.h"
#include "wallpaper/scene_names.h"
#include "wallpaper/scenes.h"

namespace tumbleby::wallpaper {

namespace {

// Clears nothing itself: both callers have already reset the pick and released the state lock.
void clear_pick_and_tell(App& app, const char* why) {
    save_settings_now(app);
    push_library_state(app);
    log("wallpaper cycle: {}", why);
}

// The web service no longer gives this scene to this account.
void stop_scene(App& app, const std::string& id) {
    {
        auto state = core_state(app).lock_state();
        // The id is compared again under the lock, so a different scene picked during the probe is
        // kept.
        if (state->settings.wallpaper && state->settings.wallpaper->id == id) state->settings.wallpaper.reset();
    }
    clear_pick_and_tell(app, "this scene is no longer available to this account, stopped");
}

// Whether the scene may still be had: only a refusal counts; no answer at all is no news.
bool refused_to_this_account(App& app, const std::string& url, const std::optional<std::string>& token,
                             const std::string& base) {
    if (!app.http) return false;
    auto request = net::head(url, net::kWallpaperProbeTimeout);
    // The account's token goes along only when the picture's address passes the same-origin test;
    // otherwise the probe is sent without it.
    if (token && !token->empty() && net::same_origin(url, base, wallpapers_of(app).hosts())) {
        net::bearer_auth_header(request, *token);
    }
    const auto response = app.http->send(std::move(request));
    // Only 401 and 403 count. A 404, a 500 or a failed request gives false and leaves the scene
    // running.
    return response && (response->status == 401 || response->status == 403);
}

// The timer only hands the pass to the blocking pool, and the next timer is set after the pass
// returns, so passes of one chain cannot overlap. `app` is captured by reference and must outlive
// the chain.
void schedule_pass(App& app) {
    (void)app.runtime().after(kCyclePause, [&app] {
        app.spawn_blocking([&app] {
            if (wallpaper_cycle_pass(app)) schedule_pass(app);
        });
    });
}

}  // namespace

void start_wallpaper_cycle(App& app) { schedule_pass(app); }

bool wallpaper_cycle_pass(App& app) {
    Core& core = core_state(app);
    if (core.quitting.load()) return false;
    std::vector<std::string> known;
    std::optional<WallpaperPick> pick;
    std::optional<bool> enabled;
    {
        auto state = core.lock_state();
        const AppSettings& settings = state->settings;
        if (settings.wallpaper_original && settings.wallpaper_original->path) {
            known.push_back(*settings.wallpaper_original->path);
        }
        if (settings.wallpaper_restore) known.push_back(*settings.wallpaper_restore);
        pick = settings.wallpaper;
        enabled = features::flag_value(state->flags, "wallpapers_enabled");
    }
    // An absent flag is an empty optional, which does not equal false, so only an explicit false
    // holds the cycle back. The pick is kept in that case.
    if (enabled == false || !pick || !pick->cycle || !is_scene_id(pick->id)) return true;
    const std::string now(time_of_day_now(app.clock()));
    // The picture for this time of day is already applied, so the pass ends without network work.
    if (now == pick->applied) return true;

    std::string base;
    std::optional<std::string> token;
    {
        auto state = core.lock_state();
        base = state->settings.api_base_url;
        token = state->account.token;
    }
    while (base.ends_with('/')) base.pop_back();
    Wallpapers& scenes = wallpapers_of(app);
    const std::string url = wallpaper_image_url(base, pick->id, now, pick->v);
    // The probe comes before the download because download_wallpaper_image may answer from the
    // cache without asking the service, which would hide a refusal.
    if (!net::check_remote_file_url(url, scenes.hosts()) || refused_to_this_account(app, url, token, base)) {
        stop_scene(app, pick->id);
        return true;
    }
    // Runs before scenes.lock is taken, so this transfer does not hold up others waiting for that
    // lock. On failure the pick stays as it is.
    if (auto fetched = download_wallpaper_image(scenes.image_source(app), token, core.data_dir(), url, base); !fetched) {
        log("wallpaper cycle: {}", fetched.error());
        return true;
    }

    const std::lock_guard lock(scenes.lock);
    {
        auto state = core.lock_state();
        const auto& current = state->settings.wallpaper;
        // A pick that was removed, replaced or taken off the cycle since the copy was made ends
        // the pass with the desktop untouched.
        if (!current || !current->cycle || current->id != pick->id || current->v != pick->v) return true;
    }
    // Must come before apply_wallpaper, which would otherwise replace the picture the user chose.
    if (user_changed_wallpaper(scenes.desktop(), core.data_dir() / "cache", known)) {
        core.lock_state()->settings.wallpaper.reset();
        clear_pick_and_tell(app, "the user picked their own wallpaper, stopped");
        return true;
    }
    if (auto applied = apply_wallpaper(app, pick->id, "auto", pick->v, true, true); !applied) {
        log("wallpaper cycle: {}", applied.error());
    }
    return true;
}

}  // namespace tumbleby::wallpaper
