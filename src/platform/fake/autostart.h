// Launch at login for tests: a flag, with a failure a test can switch on.
#pragma once

#include <mutex>

#include "platform/autostart.h"

namespace tumbleby::platform::fake {

class FakeAutostart final : public Autostart {
public:
    Result<bool> is_enabled() const override {
        const std::lock_guard lock(mutex);
        if (!error.empty()) return make_error(error);
        return enabled;
    }

    Status set_enabled(bool value) override {
        const std::lock_guard lock(mutex);
        if (!error.empty()) return make_error(error);
        enabled = value;
        return {};
    }

    void set_failure(std::string text) {
        const std::lock_guard lock(mutex);
        error = std::move(text);
    }

private:
    mutable std::mutex mutex;
    bool enabled = false;
    std::string error;
};

}  // namespace tumbleby::platform::fake
