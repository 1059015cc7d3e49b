// What the web processes are told through their environment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/web_process_tuning.h"

namespace tumbleby::platform {
namespace {

// One call yields three results that are checked together: what to set, what to unset and the log
// line. The variable that lists the program's own settings is part of to_set and to_unset but does
// not show in the log line.
TEST(WebProcessEnvironment, FollowsTheDrawingAndKeepsWhatTheUserSet) {
    using enum ViewDrawing;
    // The name of the variable that lists, separated by commas, the settings the program made
    // itself. After a restart this list tells the program's own values from the user's.
    constexpr const char* kOwn = kOwnSettingsVariable;
    struct Case {
        const char* label;
        // It takes just one of the two to call for painting on the CPU: with stages accelerated
        // and library accelerated_cpu_painting the painting threads are still set to 0.
        ViewDrawing stages, library;
        // The environment before the plan is made. A name not in this map counts as not set.
        std::map<std::string, std::string> present;
        // Compared as a sequence, so the order counts too: the painting threads, then JSC_useJIT,
        // then the list of own settings.
        std::vector<EnvironmentSetting> to_set;
        // Names set in an earlier run that this run no longer wants. When no own setting is left,
        // the list variable goes as well.
        std::vector<std::string> to_unset;
        const char* line;
    };
    const Case cases[] = {
        {"software GL, 2.50: the stages' layers are to be painted on the CPU", accelerated_cpu_painting, non_accelerated, {},
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {"JSC_useJIT", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS,JSC_useJIT"}},
         {}, "web processes: WEBKIT_SKIA_GPU_PAINTING_THREADS=0, JSC_useJIT=0"},
        {"software GL, 2.50: the stages track damage, their layers painted on the CPU as well", accelerated_damage,
         non_accelerated, {},
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {"JSC_useJIT", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS,JSC_useJIT"}},
         {}, "web processes: WEBKIT_SKIA_GPU_PAINTING_THREADS=0, JSC_useJIT=0"},
        {"a view of each kind", accelerated, accelerated_cpu_painting, {},
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {"JSC_useJIT", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS,JSC_useJIT"}},
         {}, "web processes: WEBKIT_SKIA_GPU_PAINTING_THREADS=0, JSC_useJIT=0"},
        // A GPU paints: its painting threads stay as WebKit makes them.
        {"hardware GL", accelerated, accelerated, {}, {{"JSC_useJIT", "0"}, {kOwn, "JSC_useJIT"}}, {},
         "web processes: JSC_useJIT=0"},
        {"no GL at all", non_accelerated, non_accelerated, {}, {{"JSC_useJIT", "0"}, {kOwn, "JSC_useJIT"}}, {},
         "web processes: JSC_useJIT=0"},
        {"the user's value wins", accelerated_cpu_painting, non_accelerated, {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "2"}},
         {{"JSC_useJIT", "0"}, {kOwn, "JSC_useJIT"}}, {},
         "web processes: JSC_useJIT=0 (WEBKIT_SKIA_GPU_PAINTING_THREADS as already set: 2)"},
        {"an empty value is a value too", accelerated, accelerated, {{"JSC_useJIT", ""}}, {}, {},
         "web processes: JSC_useJIT as already set: "},
        // Restarted after an update: what the program set before is its own, not the user's.
        {"restarted", accelerated_cpu_painting, non_accelerated,
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {"JSC_useJIT", "1"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS"}},
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS"}}, {},
         "web processes: WEBKIT_SKIA_GPU_PAINTING_THREADS=0 (JSC_useJIT as already set: 1)"},
        {"restarted into a run that wants less", accelerated, accelerated,
         {{"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {"JSC_useJIT", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS,JSC_useJIT"}},
         {{"JSC_useJIT", "0"}, {kOwn, "JSC_useJIT"}}, {"WEBKIT_SKIA_GPU_PAINTING_THREADS"}, "web processes: JSC_useJIT=0"},
        {"restarted, the user having set everything", accelerated, accelerated,
         {{"JSC_useJIT", "1"}, {"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0"}, {kOwn, "WEBKIT_SKIA_GPU_PAINTING_THREADS"}}, {},
         {"WEBKIT_SKIA_GPU_PAINTING_THREADS", kOwn}, "web processes: JSC_useJIT as already set: 1"},
    };
    for (const auto& c : cases) {
        RenderingChoice rendering;
        rendering.stages = c.stages;
        rendering.library = c.library;
        // The plan reads variables through this callback, so the cases do not depend on the
        // environment the test runs in.
        const WebProcessEnvironment plan =
            plan_web_process_environment(rendering, [&](const std::string& name) -> std::optional<std::string> {
                const auto found = c.present.find(name);
                // Not set and set to nothing are different answers: with JSC_useJIT present but
                // empty, the plan leaves it alone and logs it as already set.
                if (found == c.present.end()) return std::nullopt;
                return found->second;
            });
        EXPECT_EQ(plan.to_set, c.to_set) << c.label;
        EXPECT_EQ(plan.to_unset, c.to_unset) << c.label;
        EXPECT_EQ(plan.log_line, c.line) << c.label;
    }
}

// Names come back in the order listed, and empty items are dropped: ",JSC_useJIT,," holds four
// items by its commas but yields one name.
TEST(WebProcessEnvironment, ReadsTheListOfItsOwnSettings) {
    struct Case {
        const char* listed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"JSC_useJIT", {"JSC_useJIT"}},
        {"WEBKIT_SKIA_GPU_PAINTING_THREADS,JSC_useJIT", {"WEBKIT_SKIA_GPU_PAINTING_THREADS", "JSC_useJIT"}},
        {",JSC_useJIT,,", {"JSC_useJIT"}},
    };
    for (const auto& c : cases) EXPECT_EQ(own_setting_names(c.listed), c.names) << c.listed;
}

}  // namespace
}  // namespace tumbleby::platform
