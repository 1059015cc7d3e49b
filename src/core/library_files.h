// The library window's files from the desktop: the open-file dialog its page asks for
// ("plugin:dialog|open") and the files dropped on it ("plugin:file-drop" events). Both belong
// to the library window alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/app.h"
#include "platform/file_dialog.h"
#include "platform/file_drop.h"
#include "platform/transport.h"

namespace tumbleby {

inline constexpr std::string_view kOpenDialogCommand = "plugin:dialog|open";
inline constexpr std::string_view kFileDropEvent = "plugin:file-drop";

// The page's dialog options {title, multiple, filters: [{name, extensions}]}. Every filter's
// extensions join the one filter (named after the first); an extension that is not 1 to 16
// ASCII letters and digits is left out, and a filter list that leaves none offers every file.
Result<platform::OpenFileOptions> read_open_file_options(const platform::Invocation& call);

// The dialog's answer to the page: null when cancelled, one path, or the list of paths.
std::string open_file_answer(const std::vector<std::string>& paths, bool multiple);

// What a drop hands the page: files as they are, and in place of a folder the pictures in it
// that can be frames (png, webp, gif, apng, jpg, jpeg; not hidden, not in folders below), in
// natural order of their names (numbers by value), at most 1,000 of them.
std::vector<std::string> expand_dropped_folders(const std::vector<std::string>& paths);

// True when `a` comes before `b` in natural order: runs of digits compare by value.
bool natural_less(std::string_view a, std::string_view b);

// The event for one drop step: {"type", "paths"}; none for "over", which the page ignores and
// which would cost a page call per pointer motion.
std::optional<std::string> file_drop_payload(const platform::FileDropEvent& event);

// Takes "plugin:dialog|open" from the library window: opens the dialog and answers once the
// person has answered. False for any other call.
bool handle_library_file_call(App& app, platform::Invocation&& call);

// Sends the library window's file drops to its page, folders expanded off the main thread;
// called each time the window is made.
void watch_library_drops(App& app);

}  // namespace tumbleby
