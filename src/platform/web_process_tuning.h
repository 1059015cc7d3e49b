// What the web processes are told through their environment, chosen once at start: WebKit
// and JavaScriptCore read these variables when a web process starts, and a web process
// inherits the program's environment. Each setting cuts memory the pages here do not need.
//
// - WebKit 2.50 paints layers with Skia on two "GPU" worker threads, each with a GL context of
//   its own (on llvmpipe about 10 MB each, more as tiles are painted), and a view's
//   layer-painting setting (the cpu-painting drawing) does not reach them. Where a view is to
//   have its layers painted on the CPU there are no such threads: Skia's CPU workers paint
//   them, and compositing stays on GL.
// - The pages are small and mostly wait for a timer or a click: JavaScriptCore's interpreter
//   starts them sooner and answers commands sooner than its JIT tiers do, which keep
//   compilers and compiled code in every web process (about 15 MB). The JIT would save about
//   6 % of a core while five characters walk on software GL, where GL costs ten times that.
//
// A variable the user has set already keeps the user's value. The names the program set itself
// are listed in its environment too (kOwnSettingsVariable), so that what it starts can tell
// them from the user's: a link's handler (a browser built on WebKit) is started without them,
// and the program itself, restarted after an update, sets them afresh.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rendering.h"

namespace tumbleby::platform {

struct EnvironmentSetting {
    std::string name;
    std::string value;
    bool operator==(const EnvironmentSetting&) const = default;
};

inline constexpr const char* kOwnSettingsVariable = "TUMBLEBY_WEB_PROCESS_VARIABLES";

struct WebProcessEnvironment {
    std::vector<EnvironmentSetting> to_set;  // set these (the list of them, kOwnSettingsVariable, last)
    std::vector<std::string> to_unset;       // set by an earlier run and no longer wanted
    // "web processes: NAME=VALUE, ... (NAME as already set: VALUE)", or empty when nothing applies.
    std::string log_line;
};

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

WebProcessEnvironment plan_web_process_environment(const RenderingChoice& rendering, const EnvironmentLookup& lookup);

// The names in kOwnSettingsVariable's value ("NAME,NAME").
std::vector<std::string> own_setting_names(std::string_view listed);

}  // namespace tumbleby::platform
