/*
 * Plugs the birthday code into two hooks, the tray's menu handler and the stage host's
 * housekeeping job.
 */
#include "birthdays/wiring.h"

#include "base/log.h"
#include "birthdays/birthdays.h"

namespace tumbleby::birthdays {

void install_birthday_menu(App& app) {
    // Keeps the earlier handler inside the new one, so handlers installed in turn form a chain.
    app.neighbours.handle_menu_action = [previous = app.neighbours.handle_menu_action](App& app, const std::string& id) {
        if (id != "tray|birthday") {
            if (previous) previous(app, id);
            return;
        }
        log("menu action {}", id);
        if (auto started = run_birthday_celebration(app, true, std::nullopt); !started) {
            log("birthday: {}", started.error());
        }
    };
}

void connect_birthdays(const std::shared_ptr<stage::StageHost>& host) {
    // The job is stored in the host itself; a shared pointer captured there would keep the host
    // alive forever.
    std::weak_ptr<stage::StageHost> weak = host;
    host->jobs.day_and_birthdays = [weak](App& app) {
        day_and_celebration_end(app);
        celebrate_own_birthday(app, [weak] {
            auto h = weak.lock();
            return h && h->fullscreen_now();
        });
    };
}

}  // namespace tumbleby::birthdays
