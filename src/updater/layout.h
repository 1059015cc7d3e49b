// The per-user install of the direct flavour, which an update replaces safely:
//
//   <root>/versions/<version>/bin/tumbleby    one folder per installed version
//   <root>/current -> versions/<version>       the version that starts, switched by one rename
//   ~/.local/bin/tumbleby -> <root>/current/bin/tumbleby   the stable launcher
//
// <root> is $XDG_DATA_HOME/tumbleby (~/.local/share/tumbleby). A release archive holds one
// folder "tumbleby-<version>" with the install tree (bin/, share/) inside. An update unpacks
// beside the running version, into a folder only the user can write, then moves `current`.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::updater {

struct InstallLayout {
    std::filesystem::path root;
    std::filesystem::path running;  // <root>/versions/<running version>

    std::filesystem::path versions() const { return root / "versions"; }
    std::filesystem::path current() const { return root / "current"; }
    // What a restart starts: the program of the version `current` names.
    std::filesystem::path launcher() const { return current() / "bin" / "tumbleby"; }
};

// The layout `executable` (the running program, links resolved) belongs to; the error says
// why it cannot be replaced: not a per-user install, `current` not naming it, or folders that
// others may write or the user may not.
Result<InstallLayout> find_install_layout(const std::filesystem::path& executable);

// Unpacks `archive` beside the running version as versions/<version>, after removing every
// other version folder than the running one and anything left of an earlier attempt. The
// archive must hold tumbleby-<version>/bin/tumbleby as an executable file. On failure
// nothing of it stays and `current` is untouched.
Status stage_release(const InstallLayout& layout, std::string_view version, std::string_view archive);

// Points `current` at versions/<version> in one atomic rename.
Status switch_current(const InstallLayout& layout, std::string_view version);

}  // namespace tumbleby::updater
