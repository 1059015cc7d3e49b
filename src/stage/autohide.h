// Automatic hiding: the detectors' results and the user's settings give the active reasons,
// the user may override them ("show for now"), and the first active reason that is not
// overridden hides the characters. Everything here runs under the state lock of its caller;
// the effects (log lines, analytics, the change hub) are returned for the caller to carry out
// after the lock is released.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "core/core.h"
#include "platform/microphone.h"
#include "platform/mirroring.h"
#include "types/app_settings.h"

namespace tumbleby::stage {

// Bits of a reason set, in priority order.
inline constexpr std::uint8_t kMeetingBit = 1;
inline constexpr std::uint8_t kProjectingBit = 2;
inline constexpr std::uint8_t kFullscreenBit = 4;

std::string_view reason_text(AutoHideReason reason);

struct AutoHideDetail {
    bool meeting_detected = false;
    bool projecting_detected = false;
    bool fullscreen_detected = false;
    std::uint8_t active = 0;
    std::uint8_t overridden = 0;
    bool shown_in_meeting = false;
    std::array<std::optional<MonoTime>, 3> announced_at;
    std::optional<std::string> mirror_signature;
    std::optional<std::string> meeting_app;
    std::optional<MonoTime> mic_seen_at;
};

// The first active reason that is not overridden.
std::optional<AutoHideReason> effective_reason(std::uint8_t active, std::uint8_t overridden);

// The reason sets in the shell's form, for the state snapshot.
AutoHideState as_shell_state(const AutoHideDetail& detail);

struct AutoHideOutcome {
    bool changed = false;            // the effective reason or the overridden set changed
    bool auto_hidden = false;
    std::optional<AutoHideReason> reason;    // the effective reason now
    std::optional<AutoHideReason> announce;  // send "auto_hidden" for it
    bool capture_windows = false;    // re-apply capture exclusion to every stage window
    std::optional<bool> capture_log; // shown_in_meeting changed: its new value
};

AutoHideOutcome decide_autohide(AutoHideDetail& detail, const AppSettings& settings, MonoTime now, bool force);

struct ShowForNowOutcome {
    bool settings_save = false;  // the mirror set was remembered
    bool overrides_added = false;
};

ShowForNowOutcome show_for_now(AutoHideDetail& detail, std::vector<std::string>& mirror_ok);

// The display name of a meeting application for a recording program's id or binary, or none.
std::optional<std::string> meeting_app_name(std::string_view app_id, std::string_view binary);

// The first recorder (other than this process) that is a meeting application.
std::optional<std::string> find_meeting_app(const std::vector<platform::Recorder>& recorders, std::int32_t own_pid);

// The signature of the outputs that mirror one another: their keys, sorted and joined by "|",
// hashed with 64-bit FNV-1a, as 16 lowercase hex digits; none without mirroring.
std::optional<std::string> mirror_signature(const std::vector<platform::ActiveOutput>& outputs);

// Folds one detection into the state; the log lines to write come back.
std::vector<std::string> apply_detection(AutoHideDetail& detail, const std::vector<std::string>& mirror_ok,
                                         const std::optional<std::string>& signature,
                                         const std::optional<std::string>& found, MonoTime now);

}  // namespace tumbleby::stage
