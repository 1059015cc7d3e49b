#include "platform/linux/notifications.h"

#include <libnotify/notify.h>

#include <mutex>

#include "platform/linux/glib_util.h"

namespace tumbleby::platform::linux_desktop {

namespace {

class LibnotifyNotifier final : public Notifier {
public:
    explicit LibnotifyNotifier(std::string app_name) : app_name(std::move(app_name)) {}

    Status notify(const std::string& title, const std::string& body) override {
        // libnotify keeps its connection in globals; one notification at a time.
        const std::lock_guard lock(mutex);
        if (!notify_is_initted() && !notify_init(app_name.c_str())) {
            return make_error("the notification service is not available");
        }
        // The summary is plain text for every daemon; the body is read as markup by some.
        const std::string escaped = escape_notification_markup(body);
        NotifyNotification* notification = notify_notification_new(title.c_str(), escaped.c_str(), nullptr);
        GError* error = nullptr;
        const gboolean shown = notify_notification_show(notification, &error);
        g_object_unref(notification);
        if (!shown) return make_error(take_error_text(error, "the notification could not be shown"));
        return {};
    }

private:
    std::mutex mutex;
    std::string app_name;
};

}  // namespace

std::unique_ptr<Notifier> make_notifier(std::string app_name) {
    return std::make_unique<LibnotifyNotifier>(std::move(app_name));
}

}  // namespace tumbleby::platform::linux_desktop
