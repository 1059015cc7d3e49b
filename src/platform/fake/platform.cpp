/*
 * Builds the windows on the shared loop and lets the transport ask them which labels exist.
 */
#include "platform/fake/platform.h"

namespace tumbleby::platform::fake {

FakePlatform::FakePlatform(CallPolicy policy)
    : fake_windows(fake_loop), fake_transport(std::move(policy), [this](std::string_view label) { return fake_windows.exists(label); }) {}

}  // namespace tumbleby::platform::fake
