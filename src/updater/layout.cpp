/*
 * Decides whether the running program can be replaced, puts a new version beside it and repoints
 * the `current` link. The three steps build on each other: the layout found first is handed to
 * stage_release, and switch_current expects the version folder that staging made. New content is
 * prepared under a temporary name and renamed into place, so neither a version folder nor
 * `current` is seen half made.
 */
#include "updater/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <system_error>
#include <vector>

#include "updater/archive.h"

namespace tumbleby::updater {

namespace {

namespace fs = std::filesystem;

// A folder of the user's own that nobody else may write.
Status own_private_folder(const fs::path& folder) {
    // lstat refuses a link here, even one that leads to a proper folder.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return make_error(fmt::format("{} is not a folder", folder.string()));
    }
    if (info.st_uid != ::getuid()) return make_error(fmt::format("{} belongs to another user", folder.string()));
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return make_error(fmt::format("others may write to {}", folder.string()));
    }
    // Mode bits do not tell everything: a read-only file system, for one, shows up only here.
    if (::access(folder.c_str(), W_OK) != 0) return make_error(fmt::format("{} is not writable", folder.string()));
    return {};
}

// Makes a rename in the folder last through a power loss. It is a best effort, and a failure is
// not reported.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Both the limit given to the unpacker and the path looked up afterwards use this name, so they
// cannot drift apart.
std::string archive_folder(std::string_view version) { return fmt::format("tumbleby-{}", version); }

}  // namespace

Result<InstallLayout> find_install_layout(const fs::path& executable) {
    // <root>/versions/<version>/bin/tumbleby
    const fs::path version_dir = executable.parent_path().parent_path();
    const fs::path versions = version_dir.parent_path();
    // This judges the path's text alone; the checks below look at the disk.
    if (executable.parent_path().filename() != "bin" || versions.filename() != "versions") {
        return make_error(fmt::format("{} is not a per-user install", executable.string()));
    }
    InstallLayout layout{versions.parent_path(), version_dir};
    std::error_code error;
    if (!fs::is_symlink(layout.current(), error)) {
        return make_error(fmt::format("{} is not a link", layout.current().string()));
    }
    // Compares the folders themselves and not their paths, so a relative link matches. A failed
    // comparison counts as no match.
    if (!fs::equivalent(layout.current(), layout.running, error)) {
        return make_error(fmt::format("{} does not name the running version", layout.current().string()));
    }
    // Both matter: staging writes into versions, and the switch writes into the root.
    for (const fs::path& folder : {layout.root, versions}) {
        if (auto own = own_private_folder(folder); !own) return std::move(own).take_error();
    }
    return layout;
}

Status stage_release(const InstallLayout& layout, std::string_view version, std::string_view archive) {
    std::error_code error;
    const fs::path target = layout.versions() / std::string(version);
    if (fs::equivalent(target, layout.running, error)) return make_error("the update is the running version");
    // Only the running version is kept: older ones and the remains of an attempt that did
    // not finish go before the new one is unpacked.
    std::vector<fs::path> stale;
    // Paths are collected first and removed afterwards, so the folder does not change while it is
    // being read. Clearing an old folder of the same version also lets the later rename succeed,
    // as it cannot replace a filled folder.
    for (const auto& entry : fs::directory_iterator(layout.versions(), error)) {
        if (!fs::equivalent(entry.path(), layout.running, error)) stale.push_back(entry.path());
    }
    for (const fs::path& path : stale) fs::remove_all(path, error);

    // mkdtemp writes the final name into this string. The folder lies inside versions so that the
    // rename stays on one file system.
    std::string incoming_template = (layout.versions() / ".incoming-XXXXXX").string();
    if (::mkdtemp(incoming_template.data()) == nullptr) return make_error("could not make a folder for the update");
    const fs::path incoming(incoming_template);  // mode 0700
    const auto discard = [&](Error failure) -> Status {
        std::error_code ignored;
        fs::remove_all(incoming, ignored);
        return failure;
    };
    UnpackLimits limits;
    limits.top_folder = archive_folder(version);
    if (auto unpacked = unpack_tar_gz(archive, incoming, limits); !unpacked) return discard(std::move(unpacked).take_error());

    const fs::path tree = incoming / archive_folder(version);
    struct stat info {};
    const fs::path program = tree / "bin" / "tumbleby";
    // lstat again: the program must be a regular file itself, not a link to one, and its owner
    // must be able to run it.
    if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IXUSR) == 0) {
        return discard(make_error(fmt::format("the update archive holds no program {}/bin/tumbleby", archive_folder(version))));
    }
    if (::chmod(tree.c_str(), 0755) != 0 || ::rename(tree.c_str(), target.c_str()) != 0) {
        return discard(make_error("could not put the update in place"));
    }
    fs::remove_all(incoming, error);
    // The new folder's name should be on disk before switch_current makes `current` depend on it.
    sync_folder(layout.versions());
    return {};
}

Status switch_current(const InstallLayout& layout, std::string_view version) {
    const fs::path next = layout.root / ".current-next";
    std::error_code error;
    // A link left by an interrupted switch would make symlink fail.
    fs::remove(next, error);
    // The target is relative to the root, so the link still holds if the whole install is moved.
    const std::string relative = fmt::format("versions/{}", version);
    if (::symlink(relative.c_str(), next.c_str()) != 0) return make_error("could not link the new version");
    // rename replaces the link itself and not the folder it names, so `current` exists at every
    // moment, naming either the old version or the new.
    if (::rename(next.c_str(), layout.current().c_str()) != 0) {
        fs::remove(next, error);
        return make_error("could not switch to the new version");
    }
    sync_folder(layout.root);
    return {};
}

}  // namespace tumbleby::updater
