// Sets, in the program's own environment, what its web processes are to inherit
// (platform/web_process_tuning.h); called once, before the first web view exists.
#pragma once

#include "platform/rendering.h"

namespace tumbleby::platform::linux_desktop {

void prepare_web_process_environment(const RenderingChoice& rendering);

}  // namespace tumbleby::platform::linux_desktop
