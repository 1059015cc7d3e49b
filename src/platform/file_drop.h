// Files dragged from other programs onto a window: enter, over, leave and drop, the drop
// carrying absolute paths. The window's web view never navigates to a dropped file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::platform {

struct FileDropEvent {
    enum class Kind { enter, over, leave, drop };

    Kind kind = Kind::enter;
    double x = 0;  // window coordinates; unset for leave
    double y = 0;
    std::vector<std::string> paths;  // drop only

    bool operator==(const FileDropEvent&) const = default;
};

// Called on the main thread; copy what you need and return.
using FileDropHandler = std::function<void(const FileDropEvent&)>;

// The local files of a text/uri-list: one URI a line ("\r\n" or "\n"), "#" lines are
// comments. Only file URIs with an empty host or "localhost" and an absolute path count;
// percent escapes are decoded and a path holding a NUL byte is dropped.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

}  // namespace tumbleby::platform
