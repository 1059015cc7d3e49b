/*
 * Runs update checks and installs, and keeps the update state in Core in step with the pending
 * slot in Updates. A check asks the backend, stores what it found in the slot, rewrites the state
 * and emits it to the library window. An install claims the installing flag, takes the update out
 * of the slot, or checks first when the slot is empty, then downloads with progress events and
 * restarts. State changes are made under Core's lock, which is released before the event goes out,
 * because emit_update_state takes that lock again.
 */
#include "updater/updates.h"

#include "base/json/json.h"
#include "base/log.h"
#include "base/url/url.h"
#include "core/library_window.h"
#include "net/endpoints.h"

namespace tumbleby::updater {

Updates::Updates(std::unique_ptr<UpdaterBackend> backend, std::string api_base)
    : facility(std::move(backend)), base(std::move(api_base)) {}

void Updates::put_pending(std::unique_ptr<FoundUpdate> update) {
    // Declared before the lock guard, so it is destroyed after it: the replaced update is torn
    // down with the mutex already free.
    std::unique_ptr<FoundUpdate> replaced;
    std::lock_guard lock(pending_mutex);
    replaced = std::exchange(pending, std::move(update));
}

bool Updates::has_pending() {
    std::lock_guard lock(pending_mutex);
    return pending != nullptr;
}

std::unique_ptr<FoundUpdate> Updates::take_pending() {
    std::lock_guard lock(pending_mutex);
    // Moving out leaves the slot null, so of two callers only one gets the update.
    return std::move(pending);
}

std::string update_error_text(UpdateFailure failure, std::string_view locale) {
    // An exact comparison: "en-US" gets the Turkish text.
    const bool english = locale == "en";
    if (failure == UpdateFailure::check) {
        return english ? "Couldn't check for updates. Check your internet connection and try again in a bit."
                       : "Güncellemeler denetlenemedi. İnternet bağlantını kontrol edip biraz sonra tekrar dene.";
    }
    return english ? "Couldn't install the update. Check your internet connection and try again in a bit."
                   : "Güncelleme yüklenemedi. İnternet bağlantını kontrol edip biraz sonra tekrar dene.";
}

std::string update_endpoint(std::string_view api_base) {
    while (api_base.ends_with('/')) api_base.remove_suffix(1);
    // kUpdatePath begins with "/", so the base must have lost its own trailing slashes by now.
    return std::string(api_base) + std::string(kUpdatePath);
}

void emit_update_state(App& app) {
    // Copies the state; the lock is a temporary that ends with this statement, so the emit below
    // runs without it.
    const UpdateState state = core_state(app).lock_state()->update;
    app.emit(kLibraryLabel, kUpdateEvent, json::write_compact(state));
}

namespace {

UpdateState current_state(App& app) { return core_state(app).lock_state()->update; }

// The builder's steps: the single endpoint, the locale header, the time-out; then the check.
Result<std::unique_ptr<FoundUpdate>> ask_updater(App& app, const std::string& locale) {
    if (!app.updates) return make_error("this build has no updater");
    const std::string endpoint = update_endpoint(app.updates->api_base());
    // The parsed form serves only the two tests below. The request carries the endpoint text with
    // its placeholders still in place.
    const auto parsed = url::parse(endpoint);
    if (!parsed) return make_error("update endpoint is not a URL: " + parsed.error());
    if (parsed->scheme() != "https") return make_error("update endpoint must use https");
    CheckRequest request;
    request.endpoint = endpoint;
    request.headers.push_back({std::string(net::kLocaleHeader), locale, false});
    request.timeout = kUpdateCheckTimeout;
    return app.updates->backend().check(request);
}

void set_start_state(App& app, bool from_system) {
    {
        auto state = core_state(app).lock_state();
        // Starts from a fresh state, so an offered version, an error or a progress value from
        // before disappears.
        state->update = UpdateState{};
        state->update.store = from_system;
    }
    emit_update_state(app);
}

// The check after the installing flag was looked at.
UpdateState check_now(App& app, bool interactive) {
    const std::string locale = core_state(app).lock_state()->settings.locale;

    if (app.updates) {
        if (const auto reason = app.updates->backend().managed_elsewhere()) {
            // A copy the program cannot replace (a system package): its updates come from the
            // system, so nothing is asked of the web service.
            log("updates come from the system: {}", *reason);
            // Drops an update that an earlier check may have left, so that it cannot be installed
            // later.
            app.updates->put_pending(nullptr);
            set_start_state(app, true);
            return current_state(app);
        }
    }

    auto found = ask_updater(app, locale);
    if (!found) {
        // A failed background check changes neither the state nor the pending slot, so an update
        // found earlier stays on offer.
        if (!interactive) {
            log("background update check failed: {}", found.error());
            return current_state(app);
        }
        log("update check failed: {}", found.error());
        core_state(app).lock_state()->update.error = update_error_text(UpdateFailure::check, locale);
        emit_update_state(app);
        return current_state(app);
    }
    // Success with a null pointer means there is no update, which is distinct from the failure
    // handled above. app.updates is set from here on, since ask_updater fails without it.
    if (*found == nullptr) {
        app.updates->put_pending(nullptr);
        set_start_state(app, false);
        return current_state(app);
    }
    // Version and notes are copied out first, because the move into the slot below leaves *found
    // null.
    const std::string version = (*found)->version();
    const std::optional<std::string> notes = (*found)->notes();
    log("update available: {}", version);
    app.updates->put_pending(std::move(*found));
    {
        auto state = core_state(app).lock_state();
        state->update = UpdateState{true, version, notes, std::nullopt, std::nullopt, false};
    }
    emit_update_state(app);
    return current_state(app);
}

}  // namespace

UpdateState run_update_check(App& app, bool interactive) {
    // While an install runs, a check would overwrite its progress in the state, so only the
    // current state is returned.
    if (app.updates && app.updates->installing.load()) return current_state(app);
    return check_now(app, interactive);
}

Status install_update(App& app) {
    // Without an updater the check fails and records its localized message in the state; that
    // message becomes the error here.
    if (!app.updates) return make_error(check_now(app, true).error.value_or(std::string(kNoUpdate)));
    // The flag is claimed before the pending slot is looked at: a second call while an
    // install runs finds it set, whichever step the first call has reached.
    if (app.updates->installing.exchange(true)) return make_error(std::string(kAlreadyInstalling));
    // A failure after the claim has to clear the flag. Left set, it would refuse later installs
    // and turn checks into plain state reads.
    const auto give_up = [&](std::string message) -> Status {
        app.updates->installing.store(false);
        return make_error(std::move(message));
    };
    if (app.updates->backend().managed_elsewhere()) return give_up(std::string(kUpdatesFromSystem));
    std::optional<UpdateState> checked;
    // Calls check_now directly, because run_update_check would see the flag claimed above and
    // return without checking.
    if (!app.updates->has_pending()) checked = check_now(app, true);
    // The slot can still be empty after has_pending said otherwise, as a check already under way
    // may have cleared it. Once taken, the update is gone from the slot, so a retry after a failed
    // install checks again.
    std::unique_ptr<FoundUpdate> update = app.updates->take_pending();
    if (!update) return give_up(checked && checked->error ? *checked->error : std::string(kNoUpdate));

    {
        auto state = core_state(app).lock_state();
        state->update.progress = 0.0;
        state->update.error.reset();
    }
    emit_update_state(app);
    // Done before the download starts, since a successful install ends in a restart.
    core_state(app).flush_all_stores();

    std::uint64_t downloaded = 0;
    // Starting at -1 lets the first piece be shown even at 0 percent.
    int last_shown = -1;
    const auto progress = [&](std::size_t piece, std::optional<std::uint64_t> total) {
        downloaded += piece;
        int percent = 0;
        // 50 of 200 bytes give 25. A total of 0 is divided as 1, and the result is capped at 100.
        // With no total the percentage stays 0.
        if (total) percent = static_cast<int>(std::min<std::uint64_t>(downloaded * 100 / std::max<std::uint64_t>(*total, 1), 100));
        // Pieces that do not reach the next whole percent send nothing, which limits a download to
        // at most 101 progress events.
        if (percent - last_shown < 1) return;
        last_shown = percent;
        core_state(app).lock_state()->update.progress = static_cast<double>(percent);
        emit_update_state(app);
    };
    const Status installed = update->download_and_install(progress);
    if (!installed) {
        app.updates->installing.store(false);
        log("update install failed: {}", installed.error());
        std::string message;
        {
            auto state = core_state(app).lock_state();
            message = update_error_text(UpdateFailure::install, state->settings.locale);
            state->update.error = message;
            state->update.progress.reset();
        }
        emit_update_state(app);
        return make_error(std::move(message));
    }
    log("update installed, restarting");
    // The flag stays set on this path, so until the restart further installs are refused and
    // checks only return the state.
    core_state(app).lock_state()->update.progress.reset();
    emit_update_state(app);
    app.updates->backend().restart();
    return {};
}

void background_update_check(App& app) { (void)run_update_check(app, false); }

}  // namespace tumbleby::updater
