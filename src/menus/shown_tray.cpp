/*
 * Both setters go through one helper, which compares the wanted value with the remembered one,
 * calls the icon only on a difference and remembers the value only once that call has succeeded.
 */
#include "menus/shown_tray.h"

#include <utility>

namespace tumbleby::menus {

namespace {

// Sets `wanted` through `set` unless it is what `shown` says the icon shows.
template <typename Value, typename Set>
Status set_if_changed(std::optional<Value>& shown, const Value& wanted, Set set) {
    if (shown == wanted) return {};
    auto status = set(wanted);
    if (status) {
        shown = wanted;
    } else {
        shown.reset();
    }
    return status;
}

}  // namespace

// The given values count as already shown, so a first refresh that builds the same menu and
// tooltip makes no call.
ShownTray::ShownTray(std::unique_ptr<platform::Tray> icon, platform::Menu menu, std::string tooltip)
    : icon(std::move(icon)), shown_menu(std::move(menu)), shown_tooltip(std::move(tooltip)) {}

Status ShownTray::set_menu(const platform::Menu& menu) {
    return set_if_changed(shown_menu, menu, [this](const platform::Menu& wanted) { return icon->set_menu(wanted); });
}

Status ShownTray::set_tooltip(const std::string& tooltip) {
    return set_if_changed(shown_tooltip, tooltip, [this](const std::string& wanted) { return icon->set_tooltip(wanted); });
}

}  // namespace tumbleby::menus
