/*
 * Applies a scene: checks the request, downloads its picture, has remember_and_set_wallpaper put
 * it on the desktop, then stores the pick and sends the state. Each step runs after the one before
 * it succeeded, so a failed download leaves desktop and settings as they were. A cycling pick also
 * starts a background job that downloads the scene's other times. The Wallpapers object shares the
 * wallpaper lock, the desktop and the prefetch flag between these paths.
 */
#include "wallpaper/scenes.h"

#include "base/json/string_escape.h"
#include "base/log.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "features/flags.h"
#include "wallpaper/picture_rules.h"
#include "wallpaper/scene_names.h"

namespace tumbleby::wallpaper {

namespace {

// Stands in for a desktop without a picture service, so callers need no special case.
class NoDesktopPicture final : public platform::DesktopPicture {
public:
    std::optional<std::string> current() override { return std::nullopt; }
    std::vector<platform::ScreenPicture> screens() override { return {}; }
    Status set(const std::string&, const std::vector<platform::ScreenPicture>&) override {
        return make_error(std::string(platform::kNoBackgroundService));
    }
};

// The same trimmed form goes into the address and to the download as its base, so the address
// begins with exactly that base.
std::string trimmed_base(std::string base) {
    while (base.ends_with('/')) base.pop_back();
    return base;
}

// Holds copies, since the job runs on after the apply that started it has returned.
struct PrefetchJob {
    std::string id;
    std::string applied;
    fs::path data_dir;
    std::string base;
    std::optional<std::string> token;
    std::optional<std::uint32_t> v;
};

void prefetch_wallpapers(App& app, const PrefetchJob& job) {
    Wallpapers& scenes = wallpapers_of(app);
    for (const auto time : kTimesOfDay) {
        if (time == job.applied) continue;
        const std::string url = wallpaper_image_url(job.base, job.id, time, job.v);
        // The returned path isn't needed: the aim is a cached file for a later apply. A failure is
        // logged and the next time is still tried.
        auto fetched = download_wallpaper_image(scenes.image_source(app), job.token, job.data_dir, url, job.base);
        if (!fetched) log("wallpaper prefetch {}-{}: {}", job.id, time, fetched.error());
    }
    // Cleared after the last download, so that a later cycling apply can start a new job.
    scenes.prefetching.store(false);
}

}  // namespace

Wallpapers::Wallpapers(platform::DesktopPicture* desktop, net::RemoteFileHosts hosts)
    : picture(desktop), remote_hosts(std::move(hosts)) {
    if (picture == nullptr) {
        fallback = std::make_unique<NoDesktopPicture>();
        picture = fallback.get();
    }
}

Wallpapers& wallpapers_of(App& app) { return *app.wallpapers; }

void save_settings_now(App& app) { core_state(app).save_store(store::StoreKey::settings); }

Result<WallpaperPick> apply_wallpaper(App& app, const std::string& id, const std::string& time,
                                      std::optional<std::uint32_t> v, bool cycle, bool quiet) {
    if (!is_scene_id(id)) return make_error("Unknown wallpaper");
    std::string applied;
    // A cycling pick takes its time from the clock, whatever `time` says, so even an unknown word
    // is accepted there.
    if (cycle || time == "auto") {
        applied = std::string(time_of_day_now(app.clock()));
    } else if (is_time_of_day(time)) {
        applied = time;
    } else {
        return make_error("Unknown time of day");
    }

    Core& core = core_state(app);
    std::string base;
    std::optional<std::string> token;
    std::optional<bool> enabled;
    bool scene_recorded = false;
    {
        // Everything needed from the state is copied here, so the slow download and desktop calls
        // run without the state lock.
        auto state = core.lock_state();
        base = trimmed_base(state->settings.api_base_url);
        token = state->account.token;
        enabled = features::flag_value(state->flags, "wallpapers_enabled");
        scene_recorded = state->settings.wallpaper.has_value();
    }
    // Just an explicit false blocks; a flag with no value lets the apply go on.
    if (enabled == false) return make_error("Wallpapers are switched off");

    Wallpapers& scenes = wallpapers_of(app);
    const fs::path& data_dir = core.data_dir();
    const std::string url = wallpaper_image_url(base, id, applied, v);
    auto image = download_wallpaper_image(scenes.image_source(app), token, data_dir, url, base);
    if (!image) return std::move(image).take_error();
    // This error remains if a std::exception is thrown below, turning it into an ordinary failure.
    Result<Remembered> remembered = make_error(std::string(kCouldNotSet));
    try {
        remembered = remember_and_set_wallpaper(scenes.desktop(), data_dir, data_dir / "cache", *image, scene_recorded);
    } catch (const std::exception&) {
    }
    if (!remembered) return std::move(remembered).take_error();

    // Cycling at 18:00 stores time "auto" and applied "sunset". "auto" without cycling stores
    // "sunset" for both, so the pick stays fixed.
    WallpaperPick pick{id, cycle, cycle ? "auto" : applied, applied, v};
    {
        auto state = core.lock_state();
        // No record means the user's picture was remembered earlier or can't be told; writing here
        // anyway would erase the way back to it.
        if (remembered->original) {
            state->settings.wallpaper_restore = remembered->backup;
            state->settings.wallpaper_original = remembered->original;
        }
        state->settings.wallpaper = pick;
    }
    save_settings_now(app);
    push_library_state(app);

    if (!quiet) {
        track_analytics_event(app, "wallpaper_set", std::nullopt, json::Value{{"id", id}, {"cycle", cycle}});
        // exchange returns the old value, so one job runs at a time and a request made meanwhile
        // is dropped, not queued.
        if (cycle && !scenes.prefetching.exchange(true)) {
            // The job is captured by value but the app by reference, so the app must outlive the
            // task.
            app.spawn_blocking([&app, job = PrefetchJob{id, applied, data_dir, base, token, v}] {
                prefetch_wallpapers(app, job);
            });
        }
    }
    return pick;
}

// For example {"id":"lake","cycle":true,"time":"auto","applied":"day","v":null}; the texts are
// escaped, the version is a bare number.
std::string pick_answer(const WallpaperPick& pick) {
    std::string out = "{\"id\":";
    json::append_quoted(out, pick.id);
    out += pick.cycle ? ",\"cycle\":true,\"time\":" : ",\"cycle\":false,\"time\":";
    json::append_quoted(out, pick.time);
    out += ",\"applied\":";
    json::append_quoted(out, pick.applied);
    out += ",\"v\":";
    out += pick.v ? std::to_string(*pick.v) : "null";
    out += '}';
    return out;
}

Result<std::string> wallpaper_apply_command(App& app, const std::string& id, bool cycle, const std::string& time,
                                            std::optional<std::uint32_t> v) {
    // Held through the download too, so a restore waits until this apply has ended.
    const std::lock_guard lock(wallpapers_of(app).lock);
    auto pick = apply_wallpaper(app, id, time, v, cycle, false);
    if (!pick) return std::move(pick).take_error();
    return pick_answer(*pick);
}

}  // namespace tumbleby::wallpaper
