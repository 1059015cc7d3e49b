// The real opener starts a link's handler without what the program set for its web processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/opener.h"
#include "platform/web_process_tuning.h"

namespace tumbleby::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// Reads what the handler writes into the pipe, waiting at most `seconds` for each piece.
std::string read_pipe(const fs::path& pipe, int seconds) {
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {};
    std::string text;
    bool writer_seen = false;
    for (;;) {
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, seconds * 1000) <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            writer_seen = true;
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 && writer_seen) {
            break;  // the handler is done writing
        }
    }
    ::close(fd);
    return text;
}

TEST(Opener, TheHandlerGetsTheUsersEnvironmentWithoutTheProgramsOwnSettings) {
    const fs::path root = fs::temp_directory_path() / ("tumbleby-opener-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    const fs::path pipe = root / "env.pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path handler = root / "handler.sh";
    std::ofstream(handler) << "#!/bin/sh\nenv > " << pipe.string() << "\n";
    fs::permissions(handler, fs::perms::owner_all);
    std::ofstream(root / "data/applications/tumbleby-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(root / "config/mimeapps.list") << "[Default Applications]\nx-scheme-handler/https=tumbleby-test-browser.desktop\n";
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // As the program leaves its environment: one of its own settings, and one the user made.
    setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", 1);
    setenv("JSC_useJIT", "1", 1);
    setenv(kOwnSettingsVariable, "WEBKIT_SKIA_GPU_PAINTING_THREADS", 1);

    auto opener = make_opener();
    ASSERT_TRUE(opener->open_url("https://example.com/").ok());
    // One variable a line: a leading newline lets "\nNAME=" find the first one too.
    const std::string env = "\n" + read_pipe(pipe, 20);
    fs::remove_all(root);

    ASSERT_NE(env.find("\nXDG_DATA_HOME="), std::string::npos) << env;
    EXPECT_NE(env.find("\nJSC_useJIT=1\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("WEBKIT_SKIA_GPU_PAINTING_THREADS"), std::string::npos) << env;
    EXPECT_EQ(env.find(kOwnSettingsVariable), std::string::npos) << env;
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
