// The program's pages as the web views load them: which local folders they may load files
// from on the asset scheme.
#pragma once

#include <filesystem>
#include <vector>

namespace tumbleby::platform {

class Pages {
public:
    virtual ~Pages() = default;

    // Any thread: pages may load the files strictly below these folders (compared on real
    // paths) and nothing else; replaces the earlier set. None at first.
    virtual void allow_local_folders(std::vector<std::filesystem::path> folders) = 0;
};

}  // namespace tumbleby::platform
