// The character operations shared by the commands and the menu actions. Each takes the state
// lock only while it reads and changes the placed characters; analytics, log lines and the
// change hub come after the lock is released. An id that is not placed fails with
// "Overlay not found"; numbers out of range are clamped, never refused.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "core/app.h"
#include "types/overlay_args.h"

namespace tumbleby::ops {

inline constexpr std::string_view kOverlayNotFound = "Overlay not found";

// Placing and removing.
Result<OverlayInstance> add_overlay_body(App& app, const AddOverlayInput& input);
Result<OverlayInstance> duplicate_overlay_body(App& app, const std::string& id);
Result<OverlayInstance> replace_overlay_source_body(App& app, const std::string& id, OverlaySource source);
Status remove_overlay_body(App& app, const std::string& id);
void remove_all_overlays_body(App& app);
// Moves a dragged character to the display under the pointer: with `drawn_at`, the top-left
// corner where its stage last drew it (in that stage's points), it stays where the user let
// it go; without, it is centred on the pointer.
Status stage_transfer_body(App& app, const std::string& id, std::optional<Point> drawn_at = std::nullopt);

// Editing.
Result<OverlayInstance> update_overlay_body(App& app, const std::string& id, const OverlayPatch& patch);

// The global switches (set_mode_body and set_hidden_body live with the input hooks).
void set_all_paused_body(App& app, bool paused);

// The first-run tips, after the first character was placed: three speech bubbles a few
// seconds apart on the run time's clock, stopping once the character is gone or the mode is
// "play". `english` picks the language. Returns at once.
void show_first_run_tips(App& app, const std::string& overlay_id, bool english);

// The rules behind the operations.
bool supports_behaviors(const OverlaySource& source);
double size_preset(std::string_view name);
std::optional<Countdown> countdown_quick_preset(std::string_view name);

struct Hat {
    std::string_view id;
    std::string_view label_tr;
    std::string_view label_en;
    bool locked = false;
};
const std::vector<Hat>& hats();
bool is_hat_available(std::string_view id, const std::vector<std::string>& unlocked);
// Whether a built-in character has an SVG sprite with a head anchor for hats.
bool can_wear_hat(const OverlaySource& source);
bool can_wear_hat(const OverlaySource& source, const std::set<std::string>& anchors);
const std::set<std::string>& head_accessory_anchors();

bool is_valid_date_text(std::string_view text);
std::optional<std::string> clean_title(std::string_view text);
// The countdown as stored, or none when any field breaks the rules.
std::optional<Countdown> checked_countdown(const Countdown& countdown);

}  // namespace tumbleby::ops
