// How WebKit draws our pages on this machine: the facts the choice is made from, and applying
// a choice to the settings views are created with (the choice itself: platform/rendering.h).
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

#include "platform/rendering.h"

namespace tumbleby::platform::linux_desktop {

// The running WebKit, whether GL is software, and TUMBLEBY_RENDERING. Cheap: no GL context
// is made (a few milliseconds on first use of EGL).
RenderingFacts machine_rendering_facts();

// True when every GL device EGL knows is Mesa's software renderer (or there is none), or
// Mesa is told to render in software.
bool gl_is_software();

// WebKit's name for recompositing only what changed. Its companion "PropagateDamagingInformation"
// is on by default; "UnifyDamagedRegions" off saved nothing more in our measurements.
inline constexpr const char* kDamageFeature = "UseDamagingInformationForCompositing";

// WebKit's name for painting layers on the GPU (off: on the CPU, composited with GL still).
inline constexpr const char* kGpuPaintingFeature = "AcceleratedDrawing";

// WebKit's name for drawing 2D canvases with GL (off: on the CPU, uploaded like a layer).
inline constexpr const char* kGpuCanvasFeature = "CanvasUsesAcceleratedDrawing";

// True when the running WebKit offers the feature of that name (2.50 offers all three).
bool has_feature(const char* name);

struct FeatureValue {
    const char* name;
    bool on;
};

// The WebKit features `drawing` sets on top of WebKit's defaults.
std::vector<FeatureValue> drawing_features(ViewDrawing drawing);

// Sets the hardware-acceleration policy and the WebKit features of fresh settings for
// `drawing`. Returns false when the running WebKit lacks a feature the drawing needs (the
// view then draws without that one).
bool apply_view_drawing(WebKitSettings* settings, ViewDrawing drawing);

}  // namespace tumbleby::platform::linux_desktop
