// Runs a piece of a test without root's power to read and write past permission bits, so that
// a file's mode stops reads even when the tests run as root (as CI does).
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tumbleby::test_support {

// Drops the two capabilities that let root ignore permission bits, and keeps its ids: a child
// running as another user could not even enter a root-only "/", as in a freshly made chroot.
inline bool drop_file_access_override() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const __u32 bit = 1u << (cap % 32);
        data[cap / 32].effective &= ~bit;
        data[cap / 32].permitted &= ~bit;
        data[cap / 32].inheritable &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a forked child without that override when running as root, directly
// otherwise, and returns what it returned (0..254). The child ends with _exit, so nothing of
// the test process (its threads, its atexit handlers) runs there; -1 when the child could not
// drop the override or ended abnormally.
inline int run_unprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (!drop_file_access_override()) ::_exit(255);
        ::_exit(body() & 0xff);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

}  // namespace tumbleby::test_support
