/*
 * Checks the Linux desktop services against the real file system, GLib and local sockets: quoting
 * a command line for a desktop entry, starting at login, handing a second launch to the running
 * program, and passing links to their handler. Tests that write files do so inside a TempDir that
 * goes away with them. Quoted Exec values are parsed back through argv_of_exec_value, so GLib's
 * reading counts as well as the expected text. Forwarded launches are awaited with pump_until,
 * which turns the default main context. The link test changes XDG variables for the whole process,
 * not just for itself.
 */
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/opener.h"
#include "platform/linux/single_instance.h"

using namespace tumbleby;
using namespace tumbleby::platform;
using namespace tumbleby::platform::linux_desktop;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X characters, so it needs a string of its own to
        // change. The folder it makes has mode 0700.
        std::string pattern = (fs::temp_directory_path() / "tumbleby-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error_code form does not throw on a file system error, which would end the process
        // if it left a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// A file that cannot be opened reads as empty text, so a missing entry shows up as a failed search
// in the caller.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The argument vector a desktop builds from an Exec value, by GLib's own rules.
std::vector<std::string> argv_of_exec_value(const std::string& value) {
    GKeyFile* file = g_key_file_new();
    const std::string contents = "[Desktop Entry]\nExec=" + value + "\n";
    EXPECT_TRUE(g_key_file_load_from_data(file, contents.c_str(), contents.size(), G_KEY_FILE_NONE, nullptr));
    // Undoes the first of two layers of escaping: the key file turns each double backslash into
    // one and leaves the quotes for the shell-style parser below.
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    std::string line(exec);
    g_free(exec);
    g_key_file_free(file);
    std::string unpercented;
    // Turns "%%" into "%" by keeping the first sign and skipping the second, so
    // "/opt/100%%/tumbleby" becomes "/opt/100%/tumbleby". A single "%" stays as it is.
    for (size_t i = 0; i < line.size(); ++i) {
        unpercented += line[i];
        if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') ++i;
    }
    gchar** argv = nullptr;
    std::vector<std::string> out;
    // Removes the quotes and the remaining backslashes. If the text does not parse, the vector
    // stays empty and the caller's comparison fails.
    if (g_shell_parse_argv(unpercented.c_str(), nullptr, &argv, nullptr)) {
        for (gchar** arg = argv; *arg != nullptr; ++arg) out.emplace_back(*arg);
        g_strfreev(argv);
    }
    return out;
}

}  // namespace

TEST(DesktopEntry, ExecValueQuotesByTheDesktopEntryRules) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Characters special inside quotes are escaped once for the quoting, then each backslash is
    // doubled for the key file: a quote mark gets two backslashes before it, and one backslash
    // becomes four. A percent sign is doubled without needing quotes. An empty argument must be
    // written as a pair of quotes or it would vanish.
    const Case cases[] = {
        {{"/usr/bin/tumbleby", "--autostart"}, "/usr/bin/tumbleby --autostart"},
        {{"/home/a/My Apps/tumbleby", "--autostart"}, R"("/home/a/My Apps/tumbleby" --autostart)"},
        {{"/opt/a\"b$c`d\\e/tumbleby"}, R"("/opt/a\\"b\\$c\\`d\\\\e/tumbleby")"},
        {{"/opt/100%/tumbleby"}, "/opt/100%%/tumbleby"},
        {{"/opt/it's (new)/tumbleby"}, R"("/opt/it's (new)/tumbleby")"},
        {{"/opt/a;b|c&d/tumbleby"}, R"("/opt/a;b|c&d/tumbleby")"},
        {{""}, R"("")"},
    };
    for (const Case& c : cases) {
        const std::string value = exec_value(c.args);
        EXPECT_EQ(value, c.expected);
        // The round trip proves that the expected text also means the right arguments to GLib.
        EXPECT_EQ(argv_of_exec_value(value), c.args) << value;
    }
}

TEST(DesktopEntry, ReadsKeysOfTheMainGroupOnly) {
    const std::string text =
        "# comment\n[Desktop Entry]\nName = Tumbleby\nExec=a\\sb\\\\c\n[Desktop Action x]\nHidden=true\n";
    // Spaces around the equals sign are not part of the key or the value.
    EXPECT_EQ(desktop_entry_value(text, "Name"), "Tumbleby");
    // In the file the value is a\sb\\c: "\s" stands for a space and the double backslash for one.
    EXPECT_EQ(desktop_entry_value(text, "Exec"), "a b\\c");
    // Hidden stands under the action's group, so it must not count for the entry itself.
    EXPECT_EQ(desktop_entry_value(text, "Hidden"), std::nullopt);
}

TEST(Autostart, EntryStartsTheQuotedProgramWithTheAutostartArgument) {
    TempDir config;
    // GIO only loads an entry whose program exists.
    const fs::path program = config.path / "My Apps" / "tumble by";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    AutostartEntry entry{config.path, "app.tumbleby.desktop", "Tumbleby", program};
    auto autostart = make_autostart(entry);
    // The fallback is the opposite of the expected value, so an error result fails the check
    // instead of passing as "off".
    EXPECT_EQ(autostart->is_enabled().value_or(true), false);

    ASSERT_TRUE(autostart->set_enabled(true).ok());
    // The suffix is added even though the id already ends in ".desktop", hence the doubled ending.
    const fs::path file = config.path / "autostart" / "app.tumbleby.desktop.desktop";
    const std::string contents = read_file(file);
    EXPECT_NE(contents.find("\nExec=\"" + program.string() + "\" --autostart\n"), std::string::npos) << contents;
    EXPECT_EQ(autostart->is_enabled().value_or(false), true);
    // Turning it on when it is already on must succeed too.
    ASSERT_TRUE(autostart->set_enabled(true).ok());

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    ASSERT_NE(info, nullptr) << "GIO cannot read the entry";
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Tumbleby");
    const std::string exec = g_app_info_get_commandline(G_APP_INFO(info));
    // GIO has already undone the key file's escaping, and the helper does it once more. That
    // changes nothing here because the path has a space but no backslash or percent sign.
    EXPECT_EQ(argv_of_exec_value(exec), (std::vector<std::string>{program.string(), "--autostart"}));
    g_object_unref(info);

    // Desktops treat an entry with Hidden=true as deleted, so the file's presence alone must not
    // count as enabled.
    std::ofstream(file, std::ios::app) << "Hidden=true\n";
    EXPECT_EQ(autostart->is_enabled().value_or(true), false);

    ASSERT_TRUE(autostart->set_enabled(false).ok());
    EXPECT_FALSE(fs::exists(file));
    // Turning it off with no file left is a success, not an error.
    EXPECT_TRUE(autostart->set_enabled(false).ok());
    EXPECT_EQ(autostart->is_enabled().value_or(true), false);
}

TEST(Autostart, RefusesToWriteWithoutTheProgramsPath) {
    TempDir config;
    // An empty program path would give an entry that starts nothing, so it is refused before any
    // file appears.
    auto autostart = make_autostart({config.path, "app.tumbleby.desktop", "Tumbleby", ""});
    EXPECT_FALSE(autostart->set_enabled(true).ok());
    EXPECT_FALSE(fs::exists(config.path / "autostart" / "app.tumbleby.desktop.desktop"));
}

TEST(Autostart, ThisProgramsEntryNamesItsOwnExecutable) {
    const AutostartEntry entry = autostart_entry_for_this_program("app.tumbleby.desktop", "Tumbleby");
    EXPECT_TRUE(entry.program.is_absolute());
    // This is the name of the test's own binary, so renaming the build target means changing it
    // here.
    EXPECT_EQ(entry.program.filename(), "platform_linux_services_test");
}

namespace {

// Runs the default main context until `done` or until five seconds have passed.
template <typename Predicate>
bool pump_until(Predicate done) {
    bool timed_out = false;
    // Besides setting the limit, the timer wakes the blocking iteration when nothing else happens.
    const guint timer = g_timeout_add(5000, [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &timed_out);
    while (!done() && !timed_out) g_main_context_iteration(nullptr, TRUE);
    // The timer points at a local variable, so it must not outlive this call. Once it has fired it
    // has removed itself, and removing it again would make GLib complain.
    if (!timed_out) g_source_remove(timer);
    // Asks once more, so a result that arrived together with the timeout still counts.
    return done();
}

}  // namespace

TEST(SingleInstanceSocket, SecondLaunchForwardsItsArgumentsToTheFirst) {
    TempDir runtime;
    // Declared before the first instance, so it outlives the callback that holds a reference to
    // it.
    std::vector<SecondLaunch> received;
    auto first = make_socket_single_instance("app.tumbleby.desktop", runtime.path);
    auto role = first->claim({{"/usr/bin/tumbleby"}, "/"}, [&](const SecondLaunch& l) { received.push_back(l); });
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::primary);

    struct stat info {};
    ASSERT_EQ(::stat((runtime.path / "app.tumbleby.desktop").c_str(), &info), 0);
    // The folder is private to the user, which is the same condition the next test shows being
    // enforced.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A space and an empty last argument show that the message keeps the argument boundaries
    // instead of joining the words.
    const SecondLaunch launch{{"/usr/bin/tumbleby", "tumbleby://add/my-pal", "with space", ""}, "/home/a b"};
    auto second = make_socket_single_instance("app.tumbleby.desktop", runtime.path);
    auto second_role = second->claim(launch, [](const SecondLaunch&) { ADD_FAILURE() << "not the instance"; });
    ASSERT_TRUE(second_role.ok()) << second_role.error();
    EXPECT_EQ(*second_role, InstanceRole::forwarded);

    // The forwarded role alone does not show that the callback has run, so the main context is
    // turned until it has.
    ASSERT_TRUE(pump_until([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].args, launch.args);
    EXPECT_EQ(received[0].cwd, launch.cwd);

    // The lock goes with the first instance; the socket it leaves behind is taken over.
    first.reset();
    // The second instance still exists at this point, so one that only forwarded must not be
    // holding the lock.
    auto third = make_socket_single_instance("app.tumbleby.desktop", runtime.path);
    auto third_role = third->claim({{"tumbleby"}, "/"}, [](const SecondLaunch&) {});
    ASSERT_TRUE(third_role.ok()) << third_role.error();
    EXPECT_EQ(*third_role, InstanceRole::primary);
}

TEST(SingleInstanceSocket, RefusesAFolderOthersCanEnter) {
    TempDir runtime;
    const fs::path dir = runtime.path / "app.tumbleby.desktop";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask: with 077 the folder would come out as 0700 and be
    // accepted. chmod sets the exact mode.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    auto instance = make_socket_single_instance("app.tumbleby.desktop", runtime.path);
    auto role = instance->claim({{"tumbleby"}, "/"}, [](const SecondLaunch&) {});
    ASSERT_FALSE(role.ok());
    EXPECT_NE(role.error().find("is not a private folder"), std::string::npos) << role.error();
}

TEST(SingleInstanceSocket, MessageDecodingRefusesAnythingButOneWholeMessage) {
    const SecondLaunch launch{{"a", "", "tumbleby://gif/AbC12"}, "/tmp"};
    const std::string bytes = encode_second_launch(launch);
    auto decoded = decode_second_launch(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->args, launch.args);
    EXPECT_EQ(decoded->cwd, launch.cwd);
    // Tries every shorter beginning, from no bytes up to all but the last, so no cut may pass as a
    // complete message.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(decode_second_launch(bytes.substr(0, cut)).has_value()) << cut;
    }
    EXPECT_FALSE(decode_second_launch(bytes + "x").has_value());
    // The length stays right and only bytes 4 and 7 change, so the refusal has to come from
    // checking the count against the bytes that are there.
    std::string huge_count = bytes;
    huge_count[4] = '\xFF';
    huge_count[7] = '\x7F';
    EXPECT_FALSE(decode_second_launch(huge_count).has_value());
}

TEST(Opener, HandsALinkWithShellMetacharactersOverIntact) {
    TempDir home;
    const fs::path data = home.path / "data";
    const fs::path config = home.path / "config";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    const fs::path fifo = home.path / "opened";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The "%u" is added outside exec_value, which would double its percent sign and turn it into
    // plain text.
    std::ofstream(data / "applications" / "recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << exec_value({URL_RECORDER, fifo.string()})
        << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(config / "mimeapps.list") << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n";
    // Before GIO first reads them: only our handler is known.
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home.path / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home.path / "none").c_str(), 1);

    // This file appears only if some shell runs a piece of the link. The link tries a semicolon, a
    // command substitution and backticks, and ${IFS} gives a shell its space without one in the
    // text.
    const fs::path witness = home.path / "pwned";
    const std::string url = "https://example.com/a?b=1;touch${IFS}" + witness.string() + "&c=$(touch " +
                            witness.string() + ")`touch " + witness.string() + "`|x'\"<>";
    // Opened before the link, without blocking: a plain open would wait for a writer that is not
    // started yet, and the handler's own open would wait for a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto opened = make_opener()->open_url(url);
    ASSERT_TRUE(opened.ok()) << opened.error();

    std::string got;
    while (true) {
        pollfd waiting{reader, POLLIN, 0};
        ASSERT_GT(::poll(&waiting, 1, 10000), 0) << "the handler never wrote";
        char buffer[4096];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        // A read of zero bytes means the end only after some data has come; before that it just
        // means no writer has the pipe open yet.
        if (n == 0 && !got.empty()) break;
        if (n < 0 && errno != EAGAIN) FAIL() << "read failed";
    }
    ::close(reader);
    // The link must arrive unchanged, once, and closed by a single zero byte, so splitting it into
    // several arguments would show.
    EXPECT_EQ(got, url + std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(witness));
}

TEST(Opener, RefusesLinksThatAreNotWebOrMail) {
    auto opener = make_opener();
    // A local file, a bare path without a scheme, a script and a network share. Each must be
    // refused with an error result.
    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "smb://host/share"}) {
        EXPECT_FALSE(opener->open_url(url).ok()) << url;
    }
}
