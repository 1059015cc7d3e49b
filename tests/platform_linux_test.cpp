// Parts of the Linux backend that need no display.
#include <gtest/gtest.h>

#include "platform/linux/rendering_mode.h"

namespace tumbleby::platform::linux_desktop {
namespace {

// The features are looked up by name: a release that renamed one would silently draw the
// stages at full cost again.
TEST(RenderingMode, TheRunningWebKitOffersTheFeaturesWeSet) {
    const RenderingFacts facts = machine_rendering_facts();
    EXPECT_EQ(facts.webkit.major, webkit_get_major_version());
    EXPECT_EQ(facts.webkit.minor, webkit_get_minor_version());
    EXPECT_EQ(facts.webkit.micro, webkit_get_micro_version());
    EXPECT_TRUE(has_feature(kDamageFeature)) << kDamageFeature;
    EXPECT_TRUE(has_feature(kGpuPaintingFeature)) << kGpuPaintingFeature;
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
