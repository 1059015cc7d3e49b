/*
 * Fakes tray icons whose history outlives them. Creating an icon makes a record that the host
 * keeps and the icon shares; the icon appends menus and tooltips to it, and its destructor marks
 * it dead instead of removing it. Clicks look for a live record, while inspection also finds dead
 * ones. Icons lock the host's mutex, so the host must outlive each icon it made.
 */
#include "platform/fake/tray.h"

#include <utility>

namespace tumbleby::platform::fake {

class FakeTray final : public Tray {
public:
    FakeTray(FakeTrayHost& host, std::shared_ptr<FakeTrayRecord> record, TrayCapabilities capabilities)
        : host(host), record(std::move(record)), caps(std::move(capabilities)) {}

    ~FakeTray() override {
        const std::lock_guard lock(host.mutex);
        record->alive = false;
    }

    // Read without the lock, as the id is not changed once the record is made.
    const std::string& id() const override { return record->id; }

    Status set_menu(const Menu& menu) override {
        const std::lock_guard lock(host.mutex);
        record->menus.push_back(menu);
        return {};
    }

    Status set_tooltip(const std::string& tooltip) override {
        const std::lock_guard lock(host.mutex);
        record->tooltips.push_back(tooltip);
        return {};
    }

    // A copy taken at creation, so later changes to the host's capabilities do not reach this
    // icon.
    TrayCapabilities capabilities() const override { return caps; }

private:
    FakeTrayHost& host;
    std::shared_ptr<FakeTrayRecord> record;
    TrayCapabilities caps;
};

Result<std::unique_ptr<Tray>> FakeTrayHost::create_tray(TrayOptions options) {
    const std::lock_guard lock(mutex);
    // The planned failure is spent here before the id is checked, so a call without an id uses it
    // up too.
    if (!next_error.empty()) return make_error(std::exchange(next_error, {}));
    if (options.id.empty()) return make_error("a tray icon needs an id");
    auto record = std::make_shared<FakeTrayRecord>();
    record->id = options.id;
    record->icon_path = options.icon_path;
    record->menus.push_back(std::move(options.menu));
    record->tooltips.push_back(std::move(options.tooltip));
    record->on_click = std::move(options.on_click);
    // Ids may repeat: each icon gets a record of its own, and lookups search from the newest back.
    records.push_back(record);
    return std::unique_ptr<Tray>(std::make_unique<FakeTray>(*this, record, capabilities));
}

void FakeTrayHost::set_capabilities(TrayCapabilities new_capabilities) {
    const std::lock_guard lock(mutex);
    capabilities = std::move(new_capabilities);
}

void FakeTrayHost::fail_next_create(std::string error) {
    const std::lock_guard lock(mutex);
    next_error = std::move(error);
}

bool FakeTrayHost::click(const std::string& id, TrayClick click) {
    TrayClickHandler handler;
    {
        const std::lock_guard lock(mutex);
        // Dead records are skipped. If two icons share an id and the newer one was dropped, the
        // click reaches the older one. The search ends at the first live match, even if that icon
        // has no click handler, and the result is then false.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if ((*it)->id == id && (*it)->alive) {
                handler = (*it)->on_click;
                break;
            }
        }
    }
    if (!handler) return false;
    // Runs without the lock, because a click handler may well set a menu or tooltip, which takes
    // the same mutex.
    handler(click);
    return true;
}

std::optional<FakeTrayRecord> FakeTrayHost::record(const std::string& id) const {
    const std::lock_guard lock(mutex);
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        // Liveness is not tested here: with a newer dropped icon and an older live one, this
        // returns the newer record with alive false.
        if ((*it)->id == id) return **it;
    }
    return std::nullopt;
}

}  // namespace tumbleby::platform::fake
