/*
 * Works out which environment variables to set and unset for the web processes, and leaves
 * applying them to the caller. The rendering choice gives the wanted settings; the planner
 * compares each with what the lookup reports and with the names an earlier run recorded, then
 * sorts it into set, keep or unset. That record is a comma-separated list, rebuilt on each run and
 * read back by the next one.
 */
#include "platform/web_process_tuning.h"

#include <fmt/format.h>

#include <algorithm>

namespace tumbleby::platform {

namespace {

std::vector<EnvironmentSetting> wanted_settings(const RenderingChoice& rendering) {
    std::vector<EnvironmentSetting> wanted;
    // The damage-tracking drawing is chosen only where GL is software, so its layers are
    // painted on the CPU as well: that costs no more and takes about 30 MB less.
    const auto cpu_painted = [](ViewDrawing drawing) {
        return drawing == ViewDrawing::accelerated_cpu_painting || drawing == ViewDrawing::accelerated_damage;
    };
    if (cpu_painted(rendering.stages) || cpu_painted(rendering.library)) {
        wanted.push_back({"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"});
    }
    wanted.push_back({"JSC_useJIT", "0"});
    return wanted;
}

void append(std::string& list, std::string_view separator, std::string_view item) {
    if (!list.empty()) list += separator;
    list += item;
}

}  // namespace

std::vector<std::string> own_setting_names(std::string_view listed) {
    std::vector<std::string> names;
    while (!listed.empty()) {
        // The last name has no comma after it: `substr` with `npos` then takes the rest and the
        // loop ends. Empty pieces are dropped, so ",A,,B" gives A and B.
        const size_t comma = listed.find(',');
        const std::string_view name = listed.substr(0, comma);
        if (!name.empty()) names.emplace_back(name);
        if (comma == std::string_view::npos) break;
        listed.remove_prefix(comma + 1);
    }
    return names;
}

WebProcessEnvironment plan_web_process_environment(const RenderingChoice& rendering, const EnvironmentLookup& lookup) {
    WebProcessEnvironment plan;
    // What an earlier run of the program set before it restarted into this one is not the user's.
    const std::vector<std::string> earlier = own_setting_names(lookup(kOwnSettingsVariable).value_or(""));
    const auto set_earlier = [&](const std::string& name) { return std::ranges::find(earlier, name) != earlier.end(); };
    std::string set_text, kept_text, own;
    const std::vector<EnvironmentSetting> wanted = wanted_settings(rendering);
    for (const EnvironmentSetting& setting : wanted) {
        const auto present = lookup(setting.name);
        // A variable present but absent from the earlier list is the user's, even when its value
        // is empty. One that an earlier run set is written again.
        if (present && !set_earlier(setting.name)) {
            append(kept_text, ", ", fmt::format("{} as already set: {}", setting.name, *present));
            continue;
        }
        append(set_text, ", ", fmt::format("{}={}", setting.name, setting.value));
        append(own, ",", setting.name);
        plan.to_set.push_back(setting);
    }
    // If the earlier run set both variables and the views no longer paint on the CPU, the painting
    // one is unset here and the JIT one has just been set again.
    for (const std::string& name : earlier) {
        const bool still_wanted = std::ranges::any_of(wanted, [&](const EnvironmentSetting& s) { return s.name == name; });
        if (!still_wanted) plan.to_unset.push_back(name);
    }
    if (own.empty()) {
        // An old list left behind would make the next start take the user's variables for the
        // program's own. When there are new names, the new list overwrites the old one.
        if (!earlier.empty()) plan.to_unset.emplace_back(kOwnSettingsVariable);
    } else {
        plan.to_set.push_back({kOwnSettingsVariable, own});
    }
    if (set_text.empty() && kept_text.empty()) return plan;
    plan.log_line = "web processes: " + (set_text.empty() ? kept_text
                                         : kept_text.empty() ? set_text
                                                             : set_text + " (" + kept_text + ")");
    return plan;
}

}  // namespace tumbleby::platform
