// Runs a piece of a test as a user without privileges, so that permission bits stop reads
// even when the tests run as root (as CI does). Root reads any file, whatever its mode.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace tumbleby::test_support {

// The conventional "nobody" ids.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// Hands `tree` (and everything below it) to the unprivileged user when running as root, so
// that the child below can still write where the test expects it to.
inline void hand_over_to_unprivileged(const std::filesystem::path& tree) {
    if (::geteuid() != 0) return;
    std::error_code ignored;
    (void)::lchown(tree.c_str(), kUnprivilegedUser, kUnprivilegedGroup);
    for (auto it = std::filesystem::recursive_directory_iterator(tree, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        (void)::lchown(it->path().c_str(), kUnprivilegedUser, kUnprivilegedGroup);
    }
}

// Runs `body` in a forked child under the unprivileged ids when running as root, directly
// otherwise, and returns what it returned (0..255). The child ends with _exit, so nothing of
// the test process (its threads, its atexit handlers) runs there; -1 when the child could not
// drop its privileges or ended abnormally.
inline int run_unprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 ||
            ::setresgid(kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) != 0 ||
            ::setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) != 0) {
            ::_exit(255);
        }
        ::_exit(body() & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

}  // namespace tumbleby::test_support
