// The scripted harness: the program's real set-up on the fake platform, driven by JSON lines
// on standard input, answering with JSON lines on standard output (see README.md).
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/setup.h"
#include "base/fake_clock.h"
#include "base/json/value.h"
#include "base/runtime.h"
#include "config/app_config.h"
#include "core/app.h"
#include "core/deep_links.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"

namespace tumbleby {

namespace {

using json::Value;
using namespace std::chrono_literals;

constexpr auto kStepTimeout = 10s;

struct Options {
    std::string data_dir;
    std::vector<std::string> args{"tumbleby"};
    std::vector<std::string> taken_shortcuts;
    bool autostart_enabled = false;
};

void print(const Value& line) {
    std::cout << line.dump() << '\n' << std::flush;
}

Value payload_value(const std::string& text) {
    Value parsed = Value::parse(text, nullptr, false);
    return parsed.is_discarded() ? Value(text) : parsed;
}

class Harness {
public:
    Harness(const Options& options, config::AppConfig config)
        : platform({config.app_scheme, config.grants}),
          runtime(clock),
          app(std::make_unique<App>(desktop_of(platform, services), runtime)) {
        for (const auto& accelerator : options.taken_shortcuts) services.fake_shortcuts.take_elsewhere(accelerator);
        (void)services.fake_autostart.set_enabled(options.autostart_enabled);
        install_hooks(*app);
        const auto& identity = config.identity;
        running = setup_app(*app, {options.data_dir,
                                   format_app_version(identity.version_major, identity.version_minor,
                                                      identity.version_patch),
                                   options.args, std::nullopt});
        settle();
    }

    ~Harness() {
        runtime.shutdown();
        app.reset();  // closes the save channel, so the save worker ends
    }

    bool ended() { return platform.fake_loop_ref().exit_code().has_value(); }

    void step(const Value& line) {
        if (line.contains("invoke")) {
            invoke(line);
        } else if (line.contains("advance_ms")) {
            clock.advance(std::chrono::milliseconds(line["advance_ms"].get<std::int64_t>()));
        } else if (line.contains("tray_click")) {
            const Value& click = line["tray_click"];
            platform::TrayClick event;
            event.button = click.value("button", "left") == "right"    ? platform::MouseButton::right
                           : click.value("button", "left") == "middle" ? platform::MouseButton::middle
                                                                       : platform::MouseButton::left;
            event.state = click.value("state", "up") == "down" ? platform::ButtonState::down : platform::ButtonState::up;
            if (!services.fake_trays.click("tumbleby-tray", event)) print({{"rejected", "no tray icon"}});
        } else if (line.contains("shortcut")) {
            const std::string accelerator = line["shortcut"].get<std::string>();
            const bool pressed = line.value("state", "pressed") != "released";
            const bool fired = pressed ? services.fake_shortcuts.press(accelerator) : services.fake_shortcuts.release(accelerator);
            if (!fired) print({{"rejected", "no such shortcut: " + accelerator}});
        } else if (line.contains("menu")) {
            if (!services.fake_menus.choose(line["menu"].get<std::string>())) print({{"rejected", "no menu hook"}});
        } else if (line.contains("second_launch")) {
            platform::SecondLaunch launch{line["second_launch"].get<std::vector<std::string>>(), "/"};
            if (app->has_core()) on_second_instance(*app, launch.args);
        } else if (line.contains("exit_request")) {
            const Value& code = line["exit_request"];
            if (code.is_null()) {
                platform.fake_loop_ref().raise_exit_request(std::nullopt);
            } else {
                app->exit_app(code.get<int>());
            }
        } else if (line.contains("page_loaded")) {
            platform.fake_windows_ref().raise_load_finished(line["page_loaded"].get<std::string>());
        } else if (line.contains("page_load_started")) {
            platform.fake_windows_ref().raise_load_started(line["page_load_started"].get<std::string>());
        } else if (line.contains("web_process_ended")) {
            platform.fake_windows_ref().raise_web_process_ended(line["web_process_ended"].get<std::string>());
        } else if (line.contains("close_window")) {
            platform.fake_windows_ref().raise_user_close(line["close_window"].get<std::string>());
        } else {
            print({{"rejected", "unknown line: " + line.dump()}});
        }
        settle();
    }

    void settle() {
        for (int round = 0; round < 100; ++round) {
            const bool idle = app->wait_idle(kStepTimeout);
            const size_t pumped = platform.fake_loop_ref().pump();
            report();
            if (idle && pumped == 0 && app->wait_idle(0ms)) break;
        }
        if (ended()) print({{"exit", *platform.fake_loop_ref().exit_code()}});
    }

private:
    void invoke(const Value& line) {
        const std::string command = line["invoke"].get<std::string>();
        const std::string window = line.value("window", "library");
        const std::string args = line.contains("args") ? line["args"].dump() : "{}";
        std::optional<std::string> page;
        if (line.contains("page")) page = line["page"].get<std::string>();
        auto pending = platform.fake_transport_ref().invoke_as(window, command, args, page);
        app->wait_idle(kStepTimeout);
        const auto reply = pending.wait(kStepTimeout);
        Value out{{"reply", command}, {"window", window}};
        if (line.contains("id")) out["id"] = line["id"];
        if (!reply) {
            out["ok"] = false;
            out["error"] = "no answer";
        } else if (reply->ok) {
            out["ok"] = true;
            out["value"] = payload_value(reply->value);
        } else {
            out["ok"] = false;
            out["error"] = reply->value;
        }
        report();
        print(out);
    }

    // Everything new since the last report: windows created, events emitted, links opened.
    void report() {
        const auto created = platform.fake_windows_ref().created();
        for (; windows_seen < created.size(); ++windows_seen) {
            const auto& spec = created[windows_seen];
            Value window{{"label", spec.label}, {"page", spec.page}, {"title", spec.title},
                         {"width", spec.size.width}, {"height", spec.size.height}};
            if (spec.min_size) {
                window["minWidth"] = spec.min_size->width;
                window["minHeight"] = spec.min_size->height;
            }
            print({{"window_created", window}});
        }
        const auto events = platform.fake_transport_ref().emitted();
        for (; events_seen < events.size(); ++events_seen) {
            const auto& event = events[events_seen];
            print({{"event", event.name}, {"window", event.label}, {"payload", payload_value(event.payload)}});
        }
        const auto opened = services.fake_opener.opened();
        for (; opened_seen < opened.size(); ++opened_seen) print({{"opened", opened[opened_seen]}});
    }

    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    std::unique_ptr<App> app;
    Running running;
    size_t windows_seen = 0;
    size_t events_seen = 0;
    size_t opened_seen = 0;
};

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool has_value = i + 1 < argc;
        if (flag == "--data-dir" && has_value) {
            options.data_dir = argv[++i];
        } else if (flag == "--arg" && has_value) {
            options.args.emplace_back(argv[++i]);
        } else if (flag == "--taken-shortcut" && has_value) {
            options.taken_shortcuts.emplace_back(argv[++i]);
        } else if (flag == "--autostart-enabled") {
            options.autostart_enabled = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.data_dir.empty()) return std::nullopt;
    return options;
}

}  // namespace

}  // namespace tumbleby

int main(int argc, char** argv) {
    using namespace tumbleby;
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fputs("usage: harness --data-dir DIR [--arg ARG]... [--taken-shortcut ACCEL]... [--autostart-enabled]\n",
                   stderr);
        return 2;
    }
    auto config = config::build_app_config();
    if (!config) {
        std::fprintf(stderr, "configuration: %s\n", config.error().c_str());
        return 1;
    }
    Harness harness(*options, std::move(config).value());
    std::string text;
    while (!harness.ended() && std::getline(std::cin, text)) {
        if (text.empty()) continue;
        json::Value line = json::Value::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object()) {
            print({{"rejected", "not a JSON object: " + text}});
            continue;
        }
        harness.step(line);
    }
    return 0;
}
