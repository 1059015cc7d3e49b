#include "platform/web_process_tuning.h"

#include <fmt/format.h>

namespace tumbleby::platform {

namespace {

std::vector<EnvironmentSetting> wanted_settings(const RenderingChoice& rendering) {
    std::vector<EnvironmentSetting> wanted;
    const auto cpu_painting = ViewDrawing::accelerated_cpu_painting;
    if (rendering.stages == cpu_painting || rendering.library == cpu_painting) {
        wanted.push_back({"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"});
    }
    wanted.push_back({"JSC_useJIT", "0"});
    return wanted;
}

}  // namespace

WebProcessEnvironment plan_web_process_environment(const RenderingChoice& rendering, const EnvironmentLookup& lookup) {
    WebProcessEnvironment plan;
    std::string set_text, kept_text;
    for (EnvironmentSetting& setting : wanted_settings(rendering)) {
        if (const auto present = lookup(setting.name)) {
            kept_text += fmt::format("{}{} as already set: {}", kept_text.empty() ? "" : ", ", setting.name, *present);
            continue;
        }
        set_text += fmt::format("{}{}={}", set_text.empty() ? "" : ", ", setting.name, setting.value);
        plan.to_set.push_back(std::move(setting));
    }
    if (set_text.empty() && kept_text.empty()) return plan;
    plan.log_line = "web processes: " + (set_text.empty() ? kept_text
                                         : kept_text.empty() ? set_text
                                                             : set_text + " (" + kept_text + ")");
    return plan;
}

}  // namespace tumbleby::platform
