// Single instance for tests: this process is the instance; a test fires second launches.
#pragma once

#include <mutex>

#include "platform/single_instance.h"

namespace tumbleby::platform::fake {

class FakeSingleInstance final : public SingleInstance {
public:
    Result<InstanceRole> claim(const SecondLaunch& launch, SecondLaunchHandler new_handler) override {
        const std::lock_guard lock(mutex);
        own_launch = launch;
        handler = std::move(new_handler);
        return role;
    }

    // The role the next claim answers (a test of the second launch's own side).
    void set_role(InstanceRole new_role) {
        const std::lock_guard lock(mutex);
        role = new_role;
    }

    // Delivers a second launch as the desktop would; false before claim.
    bool second_launch(SecondLaunch launch) {
        SecondLaunchHandler copy;
        {
            const std::lock_guard lock(mutex);
            copy = handler;
        }
        if (!copy) return false;
        copy(launch);
        return true;
    }

    SecondLaunch claimed_with() const {
        const std::lock_guard lock(mutex);
        return own_launch;
    }

private:
    mutable std::mutex mutex;
    InstanceRole role = InstanceRole::primary;
    SecondLaunch own_launch;
    SecondLaunchHandler handler;
};

}  // namespace tumbleby::platform::fake
