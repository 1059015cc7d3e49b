/*
 * Applies a patch to one placed character: fields the patch leaves out stay as they are, and each
 * given value is bounded or checked on its own. The change and the clamp to the display happen
 * under one state lock, and a copy taken there serves the events and the result. The earlier hat
 * and countdown are kept for comparison, so saving the same one again sends no event.
 */
#include <cmath>

#include "core/analytics.h"
#include "core/hub.h"
#include "ops/operations.h"
#include "stage/geometry.h"

namespace tumbleby::ops {

namespace {

// A non-finite value becomes the lower bound; any other is clamped.
double clamp_number(double value, double low, double high) {
    // Comparisons with NaN are false, so std::clamp could hand it through. Positive infinity also
    // ends at the lower bound, not the upper one.
    if (!std::isfinite(value)) return low;
    return std::clamp(value, low, high);
}

}  // namespace

Result<OverlayInstance> update_overlay_body(App& app, const std::string& id, const OverlayPatch& patch) {
    OverlayInstance changed;
    std::optional<std::string> hat_before;
    std::optional<Countdown> countdown_before;
    {
        auto state = core_state(app).lock_state();
        std::optional<std::string> display;
        // An unknown display id is ignored: the character stays on its display and the rest of the
        // patch still applies.
        if (patch.display_id && std::ranges::find(state->displays, *patch.display_id, &DisplayInfo::id) != state->displays.end()) {
            display = patch.display_id;
        }
        OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, id);
        if (overlay == nullptr) return make_error(std::string(kOverlayNotFound));
        hat_before = overlay->accessories.head;
        countdown_before = overlay->countdown;

        if (patch.x) overlay->x = clamp_number(*patch.x, -100000, 100000);
        if (patch.y) overlay->y = clamp_number(*patch.y, -100000, 100000);
        if (patch.size) overlay->size = std::round(clamp_number(*patch.size, 24, 2000));
        if (patch.opacity) overlay->opacity = clamp_number(*patch.opacity, 0.1, 1);
        if (patch.speed) overlay->speed = clamp_number(*patch.speed, 0.25, 4);
        if (patch.mirror) overlay->mirror = *patch.mirror;
        if (patch.paused) overlay->paused = *patch.paused;
        if (patch.click_through) overlay->click_through = *patch.click_through;
        if (patch.locked) overlay->locked = *patch.locked;
        if (patch.always_on_top) overlay->always_on_top = *patch.always_on_top;
        if (patch.pet_mode) overlay->pet_mode = *patch.pet_mode && supports_behaviors(overlay->source);
        if (patch.accessories) {
            const auto& head = patch.accessories->head;
            const bool wearable = head && is_hat_available(*head, state->settings.unlocked_accessories) &&
                                  can_wear_hat(overlay->source);
            // Accessories are replaced as a whole, so a missing, locked or unsuitable hat takes
            // off the one being worn.
            overlay->accessories.head = wearable ? head : std::nullopt;
        }
        if (patch.countdown) {
            // The outer optional says whether the patch touches the countdown, the inner one
            // whether there is any. An empty inner one removes it; one that breaks the rules
            // leaves the stored countdown alone.
            if (!*patch.countdown) {
                overlay->countdown.reset();
            } else if (auto kept = checked_countdown(**patch.countdown)) {
                overlay->countdown = std::move(kept);
            }
        }
        if (display) overlay->display_id = *display;
        // Position, size and display are final by now, so the clamp judges them together and not a
        // half-applied patch.
        stage::clamp_to_display(state->overlays.overlays, state->displays, id);
        changed = *stage::find_overlay(state->overlays.overlays, id);
    }
    if (changed.accessories.head && changed.accessories.head != hat_before) {
        track_analytics_event(app, "accessory_worn", changed.source.asset_id,
                              json::Value{{"id", *changed.accessories.head}});
    }
    if (changed.countdown && changed.countdown != countdown_before) {
        track_analytics_event(app, "countdown_set", std::nullopt,
                              json::Value{{"preset", changed.countdown->preset},
                                          {"repeat", changed.countdown->repeat},
                                          {"display", changed.countdown->display}});
    }
    sync_all(app, true);
    return changed;
}

}  // namespace tumbleby::ops
