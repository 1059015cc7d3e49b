/*
 * Carries out the environment plan made for the chosen rendering: the planner only reads variables
 * through a callback, and the changes are made here.
 */
#include "platform/linux/web_process_environment.h"

#include <cstdlib>

#include "base/log.h"
#include "platform/web_process_tuning.h"

namespace tumbleby::platform::linux_desktop {

void prepare_web_process_environment(const RenderingChoice& rendering) {
    const WebProcessEnvironment plan =
        plan_web_process_environment(rendering, [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            // Keeps an unset variable apart from one set to an empty string.
            if (value == nullptr) return std::nullopt;
            return std::string(value);
        });
    // Unsetting comes first, so a name in both lists ends up set.
    for (const std::string& name : plan.to_unset) unsetenv(name.c_str());
    for (const EnvironmentSetting& setting : plan.to_set) setenv(setting.name.c_str(), setting.value.c_str(), 1);
    if (!plan.log_line.empty()) log("{}", plan.log_line);
}

}  // namespace tumbleby::platform::linux_desktop
