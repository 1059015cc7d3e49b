// Every desktop service as its fake, for tests: reach the concrete fakes to script them.
#pragma once

#include "platform/desktop_services.h"
#include "platform/fake/autostart.h"
#include "platform/fake/credentials.h"
#include "platform/fake/file_dialog.h"
#include "platform/fake/menus.h"
#include "platform/fake/notifications.h"
#include "platform/fake/opener.h"
#include "platform/fake/shortcuts.h"
#include "platform/fake/single_instance.h"
#include "platform/fake/tray.h"

namespace tumbleby::platform::fake {

class FakeDesktopServices final : public DesktopServices {
public:
    TrayHost& trays() override { return fake_trays; }
    Menus& menus() override { return fake_menus; }
    GlobalShortcuts& shortcuts() override { return fake_shortcuts; }
    Notifier& notifier() override { return fake_notifier; }
    FileDialog& file_dialog() override { return fake_file_dialog; }
    Autostart& autostart() override { return fake_autostart; }
    SingleInstance& single_instance() override { return fake_single_instance; }
    Opener& opener() override { return fake_opener; }
    CredentialStore& credentials() override { return fake_credentials; }

    FakeTrayHost fake_trays;
    FakeMenus fake_menus;
    FakeShortcuts fake_shortcuts;
    FakeNotifier fake_notifier;
    FakeFileDialog fake_file_dialog;
    FakeAutostart fake_autostart;
    FakeSingleInstance fake_single_instance;
    FakeOpener fake_opener;
    FakeCredentialStore fake_credentials;
};

}  // namespace tumbleby::platform::fake
