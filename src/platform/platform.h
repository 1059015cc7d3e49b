// The facilities the program takes from the desktop, handed out by one object. The program
// holds a Platform& and never asks which backend it runs on (linux/ or fake/).
//
// This file lists the event loop, windows, the page transport and the pages' file scope; the other facilities
// (tray, menus, shortcuts, notifications, dialogs, autostart, single instance, opener,
// credentials, desktop awareness) are added beside them.
#pragma once

#include "platform/event_loop.h"
#include "platform/pages.h"
#include "platform/transport.h"
#include "platform/window.h"

namespace tumbleby::platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual EventLoop& loop() = 0;
    virtual Windows& windows() = 0;
    virtual Transport& transport() = 0;
    virtual Pages& pages() = 0;
};

}  // namespace tumbleby::platform
