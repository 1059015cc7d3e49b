// The colour scheme for tests: records every scheme asked for.
#pragma once

#include <mutex>
#include <vector>

#include "platform/appearance.h"

namespace tumbleby::platform::fake {

class FakeAppearance final : public Appearance {
public:
    void set_color_scheme(ColorScheme scheme) override {
        const std::lock_guard lock(mutex);
        asked.push_back(scheme);
    }

    std::vector<ColorScheme> schemes() const {
        const std::lock_guard lock(mutex);
        return asked;
    }

private:
    mutable std::mutex mutex;
    std::vector<ColorScheme> asked;
};

}  // namespace tumbleby::platform::fake
