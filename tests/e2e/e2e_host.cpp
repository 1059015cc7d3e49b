// A small program on the platform layer for the end-to-end checks: opens the windows given
// on the command line with test pages from a folder, answers a few test commands, and
// reports what happens on standard output, one line each:
//   READY <label> <x window id>   the window's page finished loading
//   HANDLER <label> <command>     the command handler saw a call (after admission)
//   LOG <label> <json>            a page called e2e_log
//   DESTROYED <label> / EXIT_REQUESTED <code|none> / EXIT <code>
//
//   e2e_host --pages DIR --data DIR [--wait-compositor] [--embedded] --window SPEC [--window SPEC ...]
//   (--embedded serves the program's own pages; get_state then answers a small snapshot)
//   SPEC: label=L;page=/p.html;frame=x,y,w,h;size=w,h;min=w,h;transparent;undecorated;above;sticky;
//         skip;nofocus;shared;input=none|input=rects:x,y,w,h+x,y,w,h
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.h"
#include "platform/linux/desktop.h"

namespace {

using namespace tumbleby;
using namespace tumbleby::platform;
namespace fs = std::filesystem;

// Flushes after each line: standard output into a pipe is buffered in blocks, so a test waiting
// for READY would otherwise see nothing until the buffer filled or the program ended.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Splits at commas and converts each part with std::stod: "10,20.5" gives {10, 20.5} and empty
// text gives an empty list. A part that is not a number throws, and during argument parsing main
// turns that into a message and exit code 2.
std::vector<double> numbers(const std::string& text) {
    std::vector<double> out;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, ',')) out.push_back(std::stod(part));
    return out;
}

// Takes exactly four numbers, so n[0] to n[3] below are in range. It serves both the frame option
// and each piece of an input region.
Rect rect_of(const std::string& text) {
    const auto n = numbers(text);
    if (n.size() != 4) throw std::runtime_error("a rectangle is x,y,w,h: " + text);
    return {n[0], n[1], n[2], n[3]};
}

// Starts from the defaults of WindowSpec and changes just what the text names; when an option is
// repeated, the later one wins. A trailing semicolon does no harm, but an empty item in the
// middle, as in "above;;sticky", has the key "" and throws as an unknown option.
WindowSpec parse_window(const std::string& text) {
    WindowSpec spec;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ';')) {
        const auto eq = item.find('=');
        // For a bare flag such as "sticky", find gives npos and substr(0, npos) takes the whole
        // item as the key, with an empty value.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        // Flags look at the key alone, so "above=0" still turns keep_above on. The size and min
        // options read through at(), so "size=300" throws std::out_of_range instead of reading
        // past the list, while numbers after the second are ignored.
        if (key == "label") spec.label = value;
        else if (key == "page") spec.page = value;
        else if (key == "frame") spec.frame = rect_of(value);
        else if (key == "size") { const auto n = numbers(value); spec.size = {n.at(0), n.at(1)}; }
        else if (key == "min") { const auto n = numbers(value); spec.min_size = Size{n.at(0), n.at(1)}; }
        else if (key == "transparent") spec.transparent = true;
        else if (key == "undecorated") spec.decorations = false;
        else if (key == "above") spec.keep_above = true;
        else if (key == "sticky") spec.sticky = true;
        else if (key == "skip") spec.skip_taskbar = true;
        else if (key == "nofocus") spec.focusable = false;
        else if (key == "shared") spec.shared_web_process = true;
        else if (key == "input" && value == "none") spec.input = InputShape::nowhere();
        else if (key == "input" && value.starts_with("rects:")) {
            std::vector<Rect> rects;
            // Skips the six characters of "rects:". Rectangles are joined by '+' because ',' and
            // ';' already have a meaning here: "rects:0,0,10,10+20,0,5,5" gives two rectangles.
            std::stringstream parts(value.substr(6));
            std::string part;
            while (std::getline(parts, part, '+')) rects.push_back(rect_of(part));
            spec.input = InputShape::only(std::move(rects));
        } else throw std::runtime_error("unknown window option: " + key);
    }
    // Set after the loop, so it does not matter where the label stands among the options.
    spec.title = spec.label;
    return spec;
}

// The returned function keeps its own copy of the folder and reads the file again at each call,
// with nothing cached here. A file that cannot be opened gives nullopt.
PageSource folder_pages(fs::path folder) {
    return [folder](std::string_view path) -> std::optional<ServedPage> {
        // relative_path() drops the leading slash. Without that, joining the folder with "/p.html"
        // would give just "/p.html", because an absolute right-hand side replaces the left one.
        const fs::path file = folder / fs::path(std::string(path)).relative_path();
        if (fs::path(std::string(path)).lexically_normal().string().find("..") != std::string::npos) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The type follows from the extension alone and case matters: "p.HTML" is sent as
        // application/octet-stream, like every other extension not listed.
        const std::string ext = file.extension().string();
        const std::string type = ext == ".html" ? "text/html; charset=utf-8"
                                 : ext == ".js"  ? "text/javascript; charset=utf-8"
                                 : ext == ".css" ? "text/css; charset=utf-8"
                                                 : "application/octet-stream";
        return ServedPage{type, bytes.str()};
    };
}

}  // namespace

// The order matters: the settings are complete before the platform takes them, and the handlers
// are in place before the first window is made, so that early load events are printed too.
// Failures before the loop runs return 2; after that the loop's own result is the exit code.
int main(int argc, char** argv) {
    fs::path pages_dir, data_dir;
    bool wait_compositor = false;
    bool embedded = false;  // serve the program's own pages instead of the test folder
    std::vector<WindowSpec> specs;
    try {
        // Options with a value also check that another argument follows. A "--pages" at the very
        // end therefore falls through to the last branch and is reported as an unknown argument.
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--pages" && i + 1 < argc) pages_dir = argv[++i];
            else if (arg == "--data" && i + 1 < argc) data_dir = argv[++i];
            else if (arg == "--wait-compositor") wait_compositor = true;
            else if (arg == "--embedded") embedded = true;
            else if (arg == "--window" && i + 1 < argc) specs.push_back(parse_window(argv[++i]));
            else throw std::runtime_error("unknown argument: " + arg);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_host: %s\n", error.what());
        return 2;
    }

    auto config = config::build_app_config();
    if (!config) {
        std::fprintf(stderr, "e2e_host: %s\n", config.error().c_str());
        return 2;
    }
    PageSettings settings;
    settings.app_scheme = config->app_scheme;
    settings.asset_scheme = config->asset_scheme;
    settings.content_policy = config::build_policy(*config);
    settings.page_policies = config::page_policies(*config);
    settings.grants = config->grants;
    // The test commands join the grants taken from the configuration; commands already granted
    // there stay as they are.
    for (const char* command : {"e2e_log", "e2e_echo", "e2e_emit", "e2e_exit", "e2e_window"}) {
        settings.grants.allowed[command] = {"*"};
    }
    settings.website_data_dir = data_dir / "webview";
    settings.website_cache_dir = data_dir / "webview-cache";
    // With --embedded the page source keeps its default and the --pages folder goes unused.
    if (!embedded) settings.pages = folder_pages(pages_dir);

    // The settings are moved away here, so anything set on them later would have no effect.
    auto desktop = linux_desktop::DesktopPlatform::create(std::move(settings));
    if (!desktop) {
        std::fprintf(stderr, "e2e_host: %s\n", desktop.error().c_str());
        return 2;
    }
    // The first star opens the result, the second the pointer inside it. The handlers below keep
    // this reference, so desktop has to stay alive for as long as they can be called.
    Platform& platform = **desktop;
    // As the program's setup does once it knows its data directory.
    platform.pages().allow_local_folders(config::file_scope_folders(*config, data_dir));

    // A missing code is shown differently in the two events: "none" for a request, 0 for the exit
    // itself.
    platform.loop().set_run_event_handler([](RunEvent& event) {
        if (event.kind == RunEventKind::exit_requested) {
            say("EXIT_REQUESTED " + (event.exit_code ? std::to_string(*event.exit_code) : std::string("none")));
        } else if (event.kind == RunEventKind::exit) {
            say("EXIT " + std::to_string(event.exit_code.value_or(0)));
        }
    });
    platform.windows().set_event_handler([&platform](const WindowEvent& event) {
        switch (event.kind) {
            case WindowEventKind::load_started: say("LOADING " + event.label); break;
            case WindowEventKind::load_finished: {
                // The id is looked up by label at the moment the page finishes; when there is
                // none, the line ends in 0x0.
                const auto id = platform.windows().native_id(event.label);
                char hex[32];
                std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(id.value_or(0)));
                say("READY " + event.label + " " + hex);
                break;
            }
            case WindowEventKind::web_process_ended:
                // As the program does for its library window: the page comes back.
                say("WEB_PROCESS_ENDED " + event.label);
                platform.windows().reload(event.label);
                break;
            case WindowEventKind::destroyed: say("DESTROYED " + event.label); break;
        }
    });
    // Arrival times of e2e_echo calls: between two calls made one after the other lies one
    // whole round trip, measured here with the monotonic clock (the page's clock is coarse).
    std::vector<std::chrono::steady_clock::time_point> echo_times;
    // Returns true for the commands it takes and false for others, whose resolver it leaves
    // untouched. Each branch that takes a command must answer it on every path. echo_times is
    // captured by reference and lives in main, which outlasts the loop.
    platform.transport().set_command_handler([&platform, &echo_times, embedded](Invocation&& call) {
        say("HANDLER " + call.window_label + " " + call.command);
        // A copy of the arguments as JSON text, or "null" when there are none. The e2e_window
        // thread takes this copy with it, since it runs on after the handler has returned.
        const std::string args = call.args() ? *call.args() : std::string("null");
        if (call.command == "e2e_echo") echo_times.push_back(std::chrono::steady_clock::now());
        // A log whose arguments contain "bench" ends a measurement. At least three arrival times
        // are needed, which makes two gaps. The times gather over the whole run and over all
        // windows, so echo calls made before the measured series count too.
        if (call.command == "e2e_log" && call.args() && call.args()->find("\"bench\"") != std::string::npos && echo_times.size() > 2) {
            std::vector<double> gaps;
            for (size_t i = 1; i < echo_times.size(); ++i) {
                gaps.push_back(std::chrono::duration<double, std::micro>(echo_times[i] - echo_times[i - 1]).count());
            }
            std::sort(gaps.begin(), gaps.end());
            // Picks from the sorted gaps by rank: with 50 gaps the median is index 25 and p99 is
            // index 49 (49.5 cut down). The cap matters just for q = 1, which would otherwise
            // point one past the end.
            const auto at = [&gaps](double q) { return gaps[std::min(gaps.size() - 1, static_cast<size_t>(q * static_cast<double>(gaps.size())))]; };
            say("BENCH round_trips=" + std::to_string(gaps.size()) + " median_us=" + std::to_string(at(0.5)) + " p99_us=" + std::to_string(at(0.99)));
        }
        if (call.command == "e2e_log") {
            say("LOG " + call.window_label + " " + args);
            call.resolver.resolve("null");
        } else if (call.command == "e2e_echo") {
            // A call with a body is answered with its size and its x-url header, which shows that
            // both arrived; without a body the arguments go back unchanged.
            if (call.body()) {
                nlohmann::json reply{{"bytes", call.body()->size()}, {"x-url", std::string(call.header("x-url").value_or(""))}};
                call.resolver.resolve(reply.dump());
            } else {
                call.resolver.resolve(args);
            }
        } else if (call.command == "e2e_emit") {
            // With exceptions turned off, malformed JSON gives a discarded value that is not an
            // object, so it is rejected by the same test as a missing field.
            const auto parsed = nlohmann::json::parse(args, nullptr, false);
            if (!parsed.is_object() || !parsed.contains("name") || !parsed.contains("payload")) {
                call.resolver.reject("e2e_emit needs name and payload");
            } else {
                // The event goes to the calling window and is sent before the call is answered.
                platform.transport().emit(call.window_label, parsed["name"].get<std::string>(), parsed["payload"].dump());
                call.resolver.resolve("null");
            }
        } else if (call.command == "e2e_window") {
            // Window operations from a worker thread, as the program's tasks make them; the
            // reply comes once the main thread has run them (its queue keeps posting order).
            std::thread([&platform, args, resolver = std::move(call.resolver)]() mutable {
                const auto op = nlohmann::json::parse(args, nullptr, false);
                const std::string what = op.value("op", "");
                const std::string label = op.value("label", "");
                Windows& windows = platform.windows();
                // Missing numbers count as 0, so {"w":10,"h":10} is a rectangle at the origin.
                const auto rect = [&op] { return Rect{op.value("x", 0.0), op.value("y", 0.0), op.value("w", 0.0), op.value("h", 0.0)}; };
                // An op that matches none of these changes nothing and still reaches the reply
                // below, so it can be used just to ask whether a window exists.
                if (what == "frame") windows.set_frame(label, rect());
                else if (what == "hide") windows.hide(label);
                else if (what == "show") windows.show(label);
                else if (what == "title") windows.set_title(label, op.value("title", ""));
                else if (what == "input") windows.set_input_shape(label, InputShape::only({rect()}));
                else if (what == "destroy") windows.destroy(label);
                else if (what == "create") {
                    WindowSpec spec;
                    spec.label = label;
                    spec.page = op.value("page", "/acl.html");
                    spec.title = label;
                    spec.frame = rect();
                    spec.decorations = false;
                    // A failed creation rejects and leaves at once, so the resolver is not used a
                    // second time further down.
                    if (auto created = windows.create(spec); !created) {
                        resolver.reject(created.error());
                        return;
                    }
                }
                // The empty call serves purely as a marker in the main thread's queue. If it does
                // not get through in time, the page gets the error instead of an answer about a
                // state that may not be reached yet.
                if (auto done = platform.loop().call_main([] {}, kMainCallTimeout); !done) {
                    resolver.reject(done.error());
                    return;
                }
                resolver.resolve(nlohmann::json{{"exists", windows.exists(label)}}.dump());
            }).detach();
        } else if (call.command == "get_state" && embedded) {
            call.resolver.resolve(R"({"appVersion":"0.3.16"})");
        } else if (call.command == "e2e_exit") {
            const auto parsed = nlohmann::json::parse(args, nullptr, false);
            // Without an object holding "code" the exit code is 0. The call is answered before the
            // exit is requested, so the reply does not depend on a loop that is already ending.
            const int code = parsed.is_object() && parsed.contains("code") ? parsed["code"].get<int>() : 0;
            call.resolver.resolve("null");
            platform.loop().request_exit(code);
        } else {
            return false;
        }
        return true;
    });

    if (wait_compositor) {
        // Transparency is decided when a window is made: wait for the compositing manager.
        GdkScreen* screen = gdk_screen_get_default();
        // Limits the wait to 20 seconds; on a desktop without a compositing manager gtk_main below
        // would otherwise have nothing to end it.
        guint timeout = g_timeout_add_seconds(20, [](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
        // Checked before waiting, because a screen that is already composited would send no change
        // signal. The handler is disconnected afterwards, or a later change would call
        // gtk_main_quit again.
        if (!gdk_screen_is_composited(screen)) {
            const gulong handler = g_signal_connect(screen, "composited-changed", G_CALLBACK(+[](GdkScreen*, gpointer) { gtk_main_quit(); }), nullptr);
            gtk_main();
            g_signal_handler_disconnect(screen, handler);
        }
        g_source_remove(timeout);
        // Still not composited after the wait: this is reported, and the windows are made all the
        // same.
        if (!gdk_screen_is_composited(screen)) say("NOT_COMPOSITED");
    }

    // Windows are made in command-line order, and the first failure ends the program with the
    // later ones unmade.
    for (auto& spec : specs) {
        if (auto created = platform.windows().create(spec); !created) {
            std::fprintf(stderr, "e2e_host: %s\n", created.error().c_str());
            return 2;
        }
    }
    return platform.loop().run();
}
