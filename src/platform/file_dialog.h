// The native open-file dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tumbleby::platform {

struct OpenFileOptions {
    std::string title;
    std::string filter_name;              // "Media"
    std::vector<std::string> extensions;  // without the dot; matched without regard to case
    bool multiple = false;
    std::string parent_window;            // label of the window it belongs to; empty: none
};

// Absolute paths of the chosen files; empty when the dialog was cancelled.
using OpenFileCallback = std::function<void(std::vector<std::string> paths)>;

class FileDialog {
public:
    virtual ~FileDialog() = default;
    // Returns at once; the callback runs once, on the main thread, when the user answers.
    virtual void open_files(const OpenFileOptions& options, OpenFileCallback done) = 0;
};

// "*.[pP][nN][gG]": a glob that matches the extension in any letter case.
std::string case_insensitive_glob(const std::string& extension);

}  // namespace tumbleby::platform
