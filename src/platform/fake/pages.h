// The pages' file scope for tests: remembers the folders allowed last.
#pragma once

#include <mutex>

#include "platform/pages.h"

namespace tumbleby::platform::fake {

class FakePages final : public Pages {
public:
    void allow_local_folders(std::vector<std::filesystem::path> folders) override {
        std::lock_guard lock(mutex);
        allowed = std::move(folders);
    }
    std::vector<std::filesystem::path> allowed_folders() const {
        std::lock_guard lock(mutex);
        return allowed;
    }

private:
    mutable std::mutex mutex;
    std::vector<std::filesystem::path> allowed;
};

}  // namespace tumbleby::platform::fake
