// The tray icon: an icon with an id, a tooltip and a menu, and the clicks on it.
// The menu opens on a secondary-button click; every button press and release is reported
// to the click handler, so a primary click can open a window instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/menu.h"

namespace tumbleby::platform {

enum class MouseButton { left, middle, right };
enum class ButtonState { down, up };

struct TrayClick {
    MouseButton button = MouseButton::left;
    ButtonState state = ButtonState::down;

    bool operator==(const TrayClick&) const = default;
};

// Called on the main thread; copy what you need and return.
using TrayClickHandler = std::function<void(const TrayClick&)>;

// What the running desktop's tray host lets the program do. A StatusNotifierItem host shows
// the menu itself and reports no clicks or tooltips; an XEmbed tray reports both.
struct TrayCapabilities {
    std::string host;  // "StatusNotifierItem" or "XEmbed"
    bool click = false;
    bool tooltip = false;

    bool operator==(const TrayCapabilities&) const = default;
};

struct TrayOptions {
    std::string id;         // "tumbleby-tray"
    std::string tooltip;
    std::string icon_path;  // an image file; empty for the themed application icon
    Menu menu;
    TrayClickHandler on_click;
};

class Tray {
public:
    virtual ~Tray() = default;
    virtual const std::string& id() const = 0;
    virtual Status set_menu(const Menu& menu) = 0;
    virtual Status set_tooltip(const std::string& tooltip) = 0;
    virtual TrayCapabilities capabilities() const = 0;
};

// Makes tray icons. Fails when no icon can be shown (no display) or the options are unusable.
class TrayHost {
public:
    virtual ~TrayHost() = default;
    virtual Result<std::unique_ptr<Tray>> create_tray(TrayOptions options) = 0;
};

}  // namespace tumbleby::platform
