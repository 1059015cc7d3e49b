// The opener for tests: records every URL handed over.
#pragma once

#include <mutex>
#include <vector>

#include "platform/opener.h"

namespace tumbleby::platform::fake {

// Keeps the links that passed the check and met no set failure; refused ones leave no trace in the
// list.
class FakeOpener final : public Opener {
public:
    Status open_url(const std::string& url) override {
        // The link check precedes the set failure, so a bad link gets its own error text even
        // while a failure is set.
        if (!is_openable_url(url)) return make_error("not a web or mail link: " + url);
        const std::lock_guard lock(mutex);
        if (!error.empty()) return make_error(error);
        urls.push_back(url);
        return {};
    }

    std::vector<std::string> opened() const {
        const std::lock_guard lock(mutex);
        return urls;
    }

    // Stays in force for later calls until an empty text clears it.
    void set_failure(std::string text) {
        const std::lock_guard lock(mutex);
        error = std::move(text);
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> urls;
    std::string error;
};

}  // namespace tumbleby::platform::fake
