// Notifications for tests: records every one.
#pragma once

#include <mutex>
#include <vector>

#include "platform/notifications.h"

namespace tumbleby::platform::fake {

struct FakeNotification {
    std::string title;
    std::string body;

    bool operator==(const FakeNotification&) const = default;
};

class FakeNotifier final : public Notifier {
public:
    Status notify(const std::string& title, const std::string& body) override {
        const std::lock_guard lock(mutex);
        if (!error.empty()) return make_error(error);
        shown.push_back({title, body});
        return {};
    }

    std::vector<FakeNotification> notifications() const {
        const std::lock_guard lock(mutex);
        return shown;
    }

    // Every notification fails with this text while it is not empty (no daemon running).
    void set_failure(std::string text) {
        const std::lock_guard lock(mutex);
        error = std::move(text);
    }

private:
    mutable std::mutex mutex;
    std::vector<FakeNotification> shown;
    std::string error;
};

}  // namespace tumbleby::platform::fake
