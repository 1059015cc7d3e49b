// Decisions of the Linux backend that need no display.
#include <gtest/gtest.h>

#include "platform/linux/rendering_mode.h"

namespace tumbleby::platform::linux_desktop {
namespace {

TEST(RenderingMode, CheapModeOnlyWhereTransparentPagesDrawCorrectly) {
    struct Case {
        WebKitVersion version;
        bool sound;
    };
    const Case cases[] = {
        {{2, 50, 6}, false},  // leaves trails behind moving content on transparent pages
        {{2, 50, 99}, false},
        {{2, 48, 0}, false},
        {{2, 51, 90}, false},  // development releases of the next line
        {{2, 52, 0}, true},
        {{2, 54, 1}, true},
        {{3, 0, 0}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cheap_mode_is_sound(c.version), c.sound) << c.version.major << "." << c.version.minor << "." << c.version.micro;
    }
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
