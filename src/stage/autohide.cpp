/*
 * Turns detections into a decision to hide. apply_detection folds a mirror signature and a meeting
 * app, the results of mirror_signature and find_meeting_app, into an AutoHideDetail;
 * decide_autohide then filters the detected flags by the settings and derives the effective
 * reason, while show_for_now overrides what is active. AutoHideDetail carries the state from call
 * to call, so the same object must be passed each time. Reason sets are bit masks, and
 * decide_autohide drops an override once its reason is no longer active.
 */
#include "stage/autohide.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>


namespace tumbleby::stage {

namespace {

// A table row. Entries must be lower case, since they are compared with normalised input; the
// binaries table uses prefix for a whole name.
struct MeetingApp {
    std::string_view prefix;
    std::string_view name;
};

// Reverse-domain ids: a prefix matches an id equal to it or beginning with it and ".".
constexpr MeetingApp kMeetingApps[] = {
    {"us.zoom", "Zoom"},
    {"com.microsoft.teams", "Microsoft Teams"},
    {"com.microsoft.teams2", "Microsoft Teams"},
    {"cisco-systems.spark", "Webex"},
    {"com.webex", "Webex"},
    {"com.cisco.webex", "Webex"},
    {"com.cisco.webexmeetingsapp", "Webex"},
    {"com.tinyspeck.slackmacgap", "Slack"},
    {"com.skype.skype", "Skype"},
    {"com.logmein.gotomeeting", "GoTo Meeting"},
    {"com.logmein.goto", "GoTo Meeting"},
    {"com.goto", "GoTo Meeting"},
    {"com.bluejeansnet", "BlueJeans"},
    {"com.bluejeans", "BlueJeans"},
    {"com.ringcentral", "RingCentral"},
    {"com.zoho.meeting", "Zoho Meeting"},
    {"com.apple.facetime", "FaceTime"},
    {"com.apple.avconferenced", "FaceTime"},
    {"com.google.chrome", "browser"},
    {"org.chromium.chromium", "browser"},
    {"com.microsoft.edgemac", "browser"},
    {"org.mozilla.firefox", "browser"},
    {"org.mozilla.firefoxdeveloperedition", "browser"},
    {"org.mozilla.nightly", "browser"},
    {"org.mozilla.plugincontainer", "browser"},
    {"com.apple.safari", "browser"},
    {"com.apple.safaritechnologypreview", "browser"},
    {"com.apple.webkit.gpu", "browser"},
    {"com.brave.browser", "browser"},
    {"company.thebrowser.browser", "browser"},
    {"com.operasoftware.opera", "browser"},
    {"com.operasoftware.operagx", "browser"},
    {"com.vivaldi.vivaldi", "browser"},
    // The same applications as Linux packages them (Flatpak and desktop ids).
    {"com.slack.slack", "Slack"},
    {"com.skype.client", "Skype"},
    {"com.github.ismaelmartinez.teams_for_linux", "Microsoft Teams"},
    {"com.microsoft.edge", "browser"},
    {"com.opera.opera", "browser"},
    {"org.gnome.epiphany", "browser"},
};

// Executable names of the same applications on Linux, matched whole.
constexpr MeetingApp kMeetingBinaries[] = {
    {"zoom", "Zoom"},
    {"zoom.real", "Zoom"},
    {"teams", "Microsoft Teams"},
    {"teams-for-linux", "Microsoft Teams"},
    {"webex", "Webex"},
    {"ciscocollabhost", "Webex"},
    {"slack", "Slack"},
    {"skypeforlinux", "Skype"},
    {"ringcentral", "RingCentral"},
    {"chrome", "browser"},
    {"google-chrome", "browser"},
    {"google-chrome-stable", "browser"},
    {"chromium", "browser"},
    {"chromium-browser", "browser"},
    {"msedge", "browser"},
    {"microsoft-edge", "browser"},
    {"firefox", "browser"},
    {"firefox-esr", "browser"},
    {"firefox-bin", "browser"},
    {"brave", "browser"},
    {"brave-browser", "browser"},
    {"opera", "browser"},
    {"vivaldi-bin", "browser"},
    {"epiphany", "browser"},
};

// Trims ASCII whitespace and lowers A to Z only; other bytes pass unchanged. Text of nothing but
// whitespace becomes empty, which meeting_app_name treats as absent.
std::string normalised(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    std::string out(text.substr(begin, end - begin + 1));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// A missing start time counts as long enough, one in the future does not. Elapsed time is cut to
// whole seconds, so 7.9 seconds do not satisfy a limit of 8.
bool held_since(const std::optional<MonoTime>& since, MonoTime now, std::int64_t seconds) {
    if (!since) return true;
    if (now < *since) return false;
    return std::chrono::duration_cast<std::chrono::seconds>(now - *since).count() >= seconds;
}

// The enumerators must be meeting 0, projecting 1 and fullscreen 2: the shift then yields
// kMeetingBit, kProjectingBit and kFullscreenBit, and the index fits the three slots of
// announced_at.
int bit_index(AutoHideReason reason) { return static_cast<int>(reason); }
std::uint8_t bit_of(AutoHideReason reason) { return std::uint8_t(1u << bit_index(reason)); }

}  // namespace

std::string_view reason_text(AutoHideReason reason) {
    switch (reason) {
        case AutoHideReason::meeting: return "meeting";
        case AutoHideReason::projecting: return "projecting";
        case AutoHideReason::fullscreen: return "fullscreen";
    }
    return "";
}

// Tests the reasons in priority order. With active 3 and overridden 1, meeting is passed over and
// projecting is the answer.
std::optional<AutoHideReason> effective_reason(std::uint8_t active, std::uint8_t overridden) {
    for (auto reason : {AutoHideReason::meeting, AutoHideReason::projecting, AutoHideReason::fullscreen}) {
        if ((active & bit_of(reason)) && !(overridden & bit_of(reason))) return reason;
    }
    return std::nullopt;
}

AutoHideState as_shell_state(const AutoHideDetail& detail) {
    AutoHideState state;
    for (auto reason : {AutoHideReason::meeting, AutoHideReason::projecting, AutoHideReason::fullscreen}) {
        if (detail.active & bit_of(reason)) state.active.push_back(reason);
        if (detail.overridden & bit_of(reason)) state.overridden.push_back(reason);
    }
    return state;
}

// Recomputes the active set from the flags and settings, so switching a setting off drops its
// reason at the next call. The old reason has to be taken before detail is modified, because both
// outcome.changed and outcome.announce depend on comparing with it.
AutoHideOutcome decide_autohide(AutoHideDetail& detail, const AppSettings& settings, MonoTime now, bool force) {
    AutoHideOutcome outcome;
    const auto old_reason = effective_reason(detail.active, detail.overridden);
    std::uint8_t active = 0;
    if (detail.meeting_detected && settings.hide_in_meetings) active |= kMeetingBit;
    if (detail.projecting_detected && settings.hide_when_projecting) active |= kProjectingBit;
    if (detail.fullscreen_detected && settings.hide_in_fullscreen) active |= kFullscreenBit;
    detail.active = active;
    // Drops overrides whose reason has ended: with overridden 3 and active 2 only projecting stays
    // overridden, and a later meeting hides again.
    const std::uint8_t overridden = detail.overridden & active;
    const bool overrides_changed = overridden != detail.overridden;
    detail.overridden = overridden;
    outcome.reason = effective_reason(detail.active, detail.overridden);
    outcome.changed = outcome.reason != old_reason || overrides_changed;
    outcome.auto_hidden = outcome.reason.has_value();
    const bool was_shown_in_meeting = detail.shown_in_meeting;
    detail.shown_in_meeting = (detail.overridden & kMeetingBit) != 0;
    // True while shown in a meeting and also for the one call that ends it, so the windows are
    // re-applied on the way out too.
    outcome.capture_windows = detail.shown_in_meeting || was_shown_in_meeting;
    if (detail.shown_in_meeting != was_shown_in_meeting) outcome.capture_log = detail.shown_in_meeting;
    if ((outcome.changed || force) && outcome.reason && outcome.reason != old_reason) {
        auto& announced = detail.announced_at[bit_index(*outcome.reason)];
        const bool clock_back = announced && now < *announced;
        // Announcements of one reason are at least 1800 seconds apart. One held back is not sent
        // later while the reason lasts, since the next call finds the reason unchanged.
        if (!clock_back && held_since(announced, now, 1800)) {
            announced = now;
            outcome.announce = outcome.reason;
        }
    }
    return outcome;
}

// Overrides all active reasons, not just the effective one, so that none of the others takes over
// the hiding. The mirror set is remembered first, because that test needs the projecting bit not
// yet overridden.
ShowForNowOutcome show_for_now(AutoHideDetail& detail, std::vector<std::string>& mirror_ok) {
    ShowForNowOutcome outcome;
    if (detail.mirror_signature && (detail.active & kProjectingBit) && !(detail.overridden & kProjectingBit)) {
        // Erasing and appending moves a known signature to the newest end; a ninth entry pushes
        // out the oldest.
        std::erase(mirror_ok, *detail.mirror_signature);
        mirror_ok.push_back(*detail.mirror_signature);
        if (mirror_ok.size() > 8) mirror_ok.erase(mirror_ok.begin(), mirror_ok.end() - 8);
        outcome.settings_save = true;
    }
    if (effective_reason(detail.active, detail.overridden)) {
        detail.overridden |= detail.active;
        outcome.overrides_added = true;
    }
    return outcome;
}

std::optional<std::string> meeting_app_name(std::string_view app_id, std::string_view binary) {
    const std::string id = normalised(app_id);
    if (!id.empty()) {
        for (const auto& row : kMeetingApps) {
            // The dot check keeps a prefix from matching part of a longer word:
            // "com.microsoft.teams2" is not taken by the "com.microsoft.teams" row, while
            // "us.zoom.xos" matches "us.zoom".
            if (id == row.prefix || (id.starts_with(row.prefix) && id.size() > row.prefix.size() &&
                                     id[row.prefix.size()] == '.')) {
                return std::string(row.name);
            }
        }
    }
    const std::string name = normalised(binary);
    if (!name.empty()) {
        for (const auto& row : kMeetingBinaries) {
            if (name == row.prefix) return std::string(row.name);
        }
    }
    return std::nullopt;
}

std::optional<std::string> find_meeting_app(const std::vector<platform::Recorder>& recorders, std::int32_t own_pid) {
    for (const auto& recorder : recorders) {
        if (own_pid != 0 && recorder.pid == own_pid) continue;
        if (auto name = meeting_app_name(recorder.app_id, recorder.binary)) return name;
    }
    return std::nullopt;
}

std::optional<std::string> mirror_signature(const std::vector<platform::ActiveOutput>& outputs) {
    if (outputs.size() < 2) return std::nullopt;
    std::vector<std::string> members;
    for (const auto& output : outputs) {
        const auto sharing = std::ranges::count(outputs, output.picture, &platform::ActiveOutput::picture);
        if (sharing > 1) members.push_back(output.key);
    }
    if (members.empty()) return std::nullopt;
    // Sorting makes the signature independent of the order in which outputs are listed: keys B and
    // A sharing a picture give "A|B" either way.
    std::ranges::sort(members);
    std::string joined;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) joined += '|';
        joined += members[i];
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Signatures kept in mirror_ok are compared as text, so a change to the keys, the joining or
    // the hash makes the remembered ones stop matching.
    for (unsigned char byte : joined) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return fmt::format("{:016x}", hash);
}

std::vector<std::string> apply_detection(AutoHideDetail& detail, const std::vector<std::string>& mirror_ok,
                                         const std::optional<std::string>& signature,
                                         const std::optional<std::string>& found, MonoTime now) {
    std::vector<std::string> lines;
    if (signature) {
        const bool allowed = std::ranges::find(mirror_ok, *signature) != mirror_ok.end();
        if (signature != detail.mirror_signature) {
            lines.push_back(allowed ? "screen mirrored to a display the user allowed" : "screen mirrored (Duplicate)");
            detail.mirror_signature = signature;
        }
        detail.projecting_detected = !allowed;
    } else {
        if (detail.mirror_signature) {
            lines.push_back("screen no longer mirrored");
            detail.mirror_signature.reset();
        }
        detail.projecting_detected = false;
    }
    auto release = [&] {
        // Bridges short gaps: with the microphone last seen at second 100, a call at 107 keeps the
        // meeting and one at 108 ends it. meeting_app is cleared at once, so only the flag
        // lingers.
        if (detail.meeting_detected && held_since(detail.mic_seen_at, now, 8)) detail.meeting_detected = false;
    };
    if (found) {
        if (found != detail.meeting_app) {
            lines.push_back("microphone in use by a meeting app (" + *found + ")");
            detail.meeting_app = found;
        }
        detail.meeting_detected = true;
        detail.mic_seen_at = now;
    } else {
        if (detail.meeting_app) {
            lines.push_back("microphone free");
            detail.meeting_app.reset();
        }
        release();
    }
    return lines;
}

}  // namespace tumbleby::stage
