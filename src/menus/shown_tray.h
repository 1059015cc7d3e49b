// The tray icon as the state reaches it: a menu or a tooltip goes on to the icon only when it
// differs from the one the icon shows. The tray is refreshed after every change of state and
// most changes leave it as it was, while an icon given a menu builds it anew, and a
// StatusNotifier icon sends it to the panel whole and registers with the panel again.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/tray.h"

namespace tumbleby::menus {

class ShownTray final : public platform::Tray {
public:
    // `menu` and `tooltip` are what `icon` was made with.
    ShownTray(std::unique_ptr<platform::Tray> icon, platform::Menu menu, std::string tooltip);

    const std::string& id() const override { return icon->id(); }
    Status set_menu(const platform::Menu& menu) override;
    Status set_tooltip(const std::string& tooltip) override;
    platform::TrayCapabilities capabilities() const override { return icon->capabilities(); }

private:
    std::unique_ptr<platform::Tray> icon;
    // None after a failed call: what it left on the icon is not known, so the next one goes on.
    std::optional<platform::Menu> shown_menu;
    std::optional<std::string> shown_tooltip;
};

}  // namespace tumbleby::menus
