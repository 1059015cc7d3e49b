#include "platform/linux/opener.h"

#include <gio/gio.h>

#include "platform/linux/glib_util.h"

namespace tumbleby::platform::linux_desktop {

namespace {

class GioOpener final : public Opener {
public:
    Status open_url(const std::string& url) override {
        if (!is_openable_url(url)) return make_error("not a web or mail link");
        if (url.find('\0') != std::string::npos) return make_error("not a web or mail link");
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
            return make_error(take_error_text(error, "no program opens this link"));
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<Opener> make_opener() { return std::make_unique<GioOpener>(); }

}  // namespace tumbleby::platform::linux_desktop
