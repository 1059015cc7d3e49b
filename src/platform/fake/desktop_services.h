// Every desktop service as its fake, for tests: reach the concrete fakes to script them.
#pragma once

#include "platform/desktop_services.h"
#include "platform/fake/appearance.h"
#include "platform/fake/autostart.h"
#include "platform/fake/credentials.h"
#include "platform/fake/desktop_picture.h"
#include "platform/fake/file_dialog.h"
#include "platform/fake/file_drop.h"
#include "platform/fake/menus.h"
#include "platform/fake/notifications.h"
#include "platform/fake/opener.h"
#include "platform/fake/shortcuts.h"
#include "platform/fake/single_instance.h"
#include "platform/fake/tray.h"

#include <map>
#include <mutex>
#include <set>

namespace tumbleby::platform::fake {

// Owns one fake per service and returns it through the interface, so code under test and the test
// work on the same objects. The fakes live as long as this object, and so do the references handed
// out. Only the file drops have logic here: a label must be added before it can be watched, and a
// drop reaches the handler through the FakeFileDrop kept for that label.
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
    DesktopPicture& desktop_picture() override { return fake_desktop_picture; }
    Appearance& appearance() override { return fake_appearance; }

    Status watch_file_drops(const std::string& window_label, FileDropHandler handler) override {
        const std::lock_guard lock(drops_mutex);
        if (!window_labels.contains(window_label)) return make_error("no window " + window_label);
        // The first watch creates the label's FakeFileDrop; a later one sets the handler on that
        // same object, so pointers to it stay good.
        drops[window_label].set_handler(std::move(handler));
        return {};
    }

    // The windows that drops may be watched on (the fake has no windows of its own).
    void add_window(const std::string& label) {
        const std::lock_guard lock(drops_mutex);
        // Adding a label twice changes nothing, and adding it does not attach a handler: drop
        // still returns false until watch_file_drops succeeds.
        window_labels.insert(label);
    }
    // Delivers a drop event to the window's handler; false when none is watching.
    bool drop(const std::string& window_label, const FileDropEvent& event) {
        FakeFileDrop* target = nullptr;
        {
            const std::lock_guard lock(drops_mutex);
            const auto it = drops.find(window_label);
            if (it == drops.end()) return false;
            // The pointer stays valid after the lock is released: std::map does not move its
            // elements when others are inserted, and nothing here erases from drops.
            target = &it->second;
        }
        // Fired without drops_mutex held, so a handler may call watch_file_drops or add_window
        // without deadlocking.
        return target->fire(event);
    }

    FakeTrayHost fake_trays;
    FakeMenus fake_menus;
    FakeShortcuts fake_shortcuts;
    FakeNotifier fake_notifier;
    FakeFileDialog fake_file_dialog;
    FakeAutostart fake_autostart;
    FakeSingleInstance fake_single_instance;
    FakeOpener fake_opener;
    FakeCredentialStore fake_credentials;
    FakeDesktopPicture fake_desktop_picture;
    FakeAppearance fake_appearance;

private:
    // Guards the two containers below; the accessors above need no lock, since they only return
    // references to members.
    std::mutex drops_mutex;
    std::set<std::string> window_labels;
    std::map<std::string, FakeFileDrop> drops;
};

}  // namespace tumbleby::platform::fake
