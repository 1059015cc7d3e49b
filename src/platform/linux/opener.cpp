#include "platform/linux/opener.h"

#include <gio/gio.h>

#include <cstdlib>

#include "platform/linux/glib_util.h"
#include "platform/web_process_tuning.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// The handler (a browser, maybe one built on WebKit) starts with the user's environment, not
// with what this program set for its own web processes.
GAppLaunchContext* launch_context_without_own_settings() {
    GAppLaunchContext* context = g_app_launch_context_new();
    const char* listed = std::getenv(kOwnSettingsVariable);
    for (const std::string& name : own_setting_names(listed != nullptr ? listed : "")) {
        g_app_launch_context_unsetenv(context, name.c_str());
    }
    g_app_launch_context_unsetenv(context, kOwnSettingsVariable);
    return context;
}

class GioOpener final : public Opener {
public:
    Status open_url(const std::string& url) override {
        if (!is_openable_url(url)) return make_error("not a web or mail link");
        if (url.find('\0') != std::string::npos) return make_error("not a web or mail link");
        GError* error = nullptr;
        GAppLaunchContext* context = launch_context_without_own_settings();
        const gboolean launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error);
        g_object_unref(context);
        if (!launched) return make_error(take_error_text(error, "no program opens this link"));
        return {};
    }
};

}  // namespace

std::unique_ptr<Opener> make_opener() { return std::make_unique<GioOpener>(); }

}  // namespace tumbleby::platform::linux_desktop
