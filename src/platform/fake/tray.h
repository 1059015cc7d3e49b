// Tray icons for tests: records menus and tooltips, lets a test click the icon.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/tray.h"

namespace tumbleby::platform::fake {

// What a fake tray icon has been given, shared between the icon and its host so a test can
// look after the program dropped the icon.
struct FakeTrayRecord {
    std::string id;
    std::string icon_path;
    std::vector<Menu> menus;        // every menu set, the first from the options
    std::vector<std::string> tooltips;
    TrayClickHandler on_click;
    bool alive = true;
};

class FakeTrayHost final : public TrayHost {
public:
    Result<std::unique_ptr<Tray>> create_tray(TrayOptions options) override;

    // The capabilities that icons made from now on report.
    void set_capabilities(TrayCapabilities capabilities);
    void fail_next_create(std::string error);

    // Fires a click on the live icon with the id; false when there is none.
    bool click(const std::string& id, TrayClick click);
    // A copy of what the newest icon with the id has been given; nullopt when none was made.
    std::optional<FakeTrayRecord> record(const std::string& id) const;

private:
    friend class FakeTray;
    mutable std::mutex mutex;
    TrayCapabilities capabilities{"XEmbed", true, true};
    std::string next_error;
    std::vector<std::shared_ptr<FakeTrayRecord>> records;
};

}  // namespace tumbleby::platform::fake
