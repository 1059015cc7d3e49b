// How WebKit draws our pages on this machine: the facts the choice is made from, and applying
// a choice to the settings views are created with (the choice itself: platform/rendering.h).
#pragma once

#include <webkit2/webkit2.h>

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

// True when the running WebKit offers that feature (2.50 does).
bool has_damage_feature();

// What WebKit takes from the environment of its web processes: CPU painting when a view
// draws that way (every web process then paints on the CPU; the non-accelerated views do so
// anyway). A value the user set stays. Call before the first web view is made.
void apply_process_drawing(const RenderingChoice& choice);

// Sets the hardware-acceleration policy and WebKit's damage feature of fresh settings for
// `drawing`. Returns false when the running WebKit lacks a feature the drawing needs (it then draws
// accelerated without it).
bool apply_view_drawing(WebKitSettings* settings, ViewDrawing drawing);

}  // namespace tumbleby::platform::linux_desktop
