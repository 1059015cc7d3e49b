// Parts of the Linux backend that need no display.
#include <gtest/gtest.h>

#include "platform/linux/rendering_mode.h"

namespace tumbleby::platform::linux_desktop {
namespace {

// TUMBLEBY_RENDERING=damage looks the feature up by name: a release that renamed it would
// compare nothing.
TEST(RenderingMode, TheRunningWebKitOffersDamageTracking) {
    const RenderingFacts facts = machine_rendering_facts();
    EXPECT_EQ(facts.webkit.major, webkit_get_major_version());
    EXPECT_EQ(facts.webkit.minor, webkit_get_minor_version());
    EXPECT_EQ(facts.webkit.micro, webkit_get_micro_version());
    EXPECT_TRUE(has_damage_feature()) << kDamageFeature;
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
