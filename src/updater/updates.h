// The update check and install as the program offers them: the update state shown to the
// library page, the pending update, the installing flag, the two commands and the periodic
// background check.
//
// Locks: the pending slot's mutex and Core's state lock are never held together, and neither
// is held across the updater's network work or while an event is emitted.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/app.h"
#include "updater/backend.h"

namespace tumbleby::updater {

inline constexpr std::string_view kUpdatePath = "/api/v1/updates/{{target}}-{{arch}}/{{current_version}}";
inline constexpr std::string_view kUpdateEvent = "tumbleby://update";
inline constexpr std::chrono::seconds kUpdateCheckTimeout{20};
inline constexpr std::string_view kNoUpdate = "No update available";
inline constexpr std::string_view kAlreadyInstalling = "Update already installing";
inline constexpr std::string_view kUpdatesFromSystem = "Updates for this copy of Tumbleby come from the system";

// The process's updater with its pending update and installing flag; App holds the one there is.
class Updates {
public:
    // `api_base`: the built-in API base (an https origin), not the `apiBaseUrl` setting.
    Updates(std::unique_ptr<UpdaterBackend> backend, std::string api_base);

    UpdaterBackend& backend() { return *facility; }
    const std::string& api_base() const { return base; }

    // The pending slot: filled by a check that finds an update, emptied by one that finds
    // none, taken by an install.
    void put_pending(std::unique_ptr<FoundUpdate> update);
    bool has_pending();
    std::unique_ptr<FoundUpdate> take_pending();

    std::atomic<bool> installing{false};

private:
    std::unique_ptr<UpdaterBackend> facility;
    std::string base;
    std::mutex pending_mutex;
    std::unique_ptr<FoundUpdate> pending;
};

enum class UpdateFailure { check, install };

// The user's message for a failed check or install: English when `locale` is exactly "en".
std::string update_error_text(UpdateFailure failure, std::string_view locale);

// The update endpoint on `api_base`, trailing "/" removed; the placeholders stay.
std::string update_endpoint(std::string_view api_base);

// Sends "tumbleby://update" with the current state to the library window when it exists.
void emit_update_state(App& app);

// A check; an interactive one records a failure in the state for the page, a background one
// only logs it. Answers the state after the check.
UpdateState run_update_check(App& app, bool interactive);

// Installs the pending update (checking first when none is pending) and restarts. Fails with
// "No update available", "Update already installing", or the localized check or install
// message.
Status install_update(App& app);

// The tick loop's check: a background check whose result is dropped.
void background_update_check(App& app);

}  // namespace tumbleby::updater
