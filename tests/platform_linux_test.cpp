// Parts of the Linux backend that need no display.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
    EXPECT_TRUE(has_feature(kGpuCanvasFeature)) << kGpuCanvasFeature;
}

// The damage drawing (software GL) must keep canvases off GL: a GL-drawn snow canvas there
// costs more and now and then crashes the web process. Every feature named must exist.
TEST(RenderingMode, EachDrawingSetsTheFeaturesItNeeds) {
    struct Case {
        ViewDrawing drawing;
        std::vector<std::pair<std::string, bool>> features;
    };
    const std::vector<Case> cases = {
        {ViewDrawing::accelerated, {}},
        {ViewDrawing::accelerated_cpu_painting, {{kGpuPaintingFeature, false}}},
        {ViewDrawing::accelerated_damage, {{kDamageFeature, true}, {kGpuCanvasFeature, false}}},
        {ViewDrawing::non_accelerated, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(drawing_name(c.drawing));
        std::vector<std::pair<std::string, bool>> got;
        for (const FeatureValue& value : drawing_features(c.drawing)) {
            EXPECT_TRUE(has_feature(value.name)) << value.name;
            got.emplace_back(value.name, value.on);
        }
        EXPECT_EQ(got, c.features);
    }
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
