// The scripted harness: the program's real set-up on the fake platform, driven by JSON lines
// on standard input, answering with JSON lines on standard output (see README.md).
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/setup.h"
#include "base/fake_clock.h"
#include "base/json/value.h"
#include "base/runtime.h"
#include "base/time_format.h"
#include "config/app_config.h"
#include "core/app.h"
#include "core/deep_links.h"
#include "platform/fake/awareness.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "stage/host.h"

namespace tumbleby {

namespace {

using json::Value;
using namespace std::chrono_literals;

// Upper bound for each wait for the app to fall idle and for each wait for a reply. A reply that
// does not come within it is printed as "no answer".
constexpr auto kStepTimeout = 10s;

struct Options {
    std::string data_dir;
    // Starts with the program name, as argv does; each --arg is appended after it.
    std::vector<std::string> args{"tumbleby"};
    std::vector<std::string> taken_shortcuts;
    bool autostart_enabled = false;
    bool no_secret_service = false;
    std::string desktop_picture;
    // --desktop: the stage windows follow a fake desktop with its default monitor; --monitor
    // gives the monitors (the first is the primary).
    bool desktop = false;
    // Giving even one monitor turns the fake desktop on, with or without --desktop.
    std::vector<platform::Monitor> monitors;
    // A fixed start time rather than the machine's clock, so that runs repeat exactly; --now
    // replaces it.
    WallTime now{std::chrono::seconds{1767225600}};
    std::string time_zone = "UTC";
};

// "NAME:X,Y,W,H" or "NAME:X,Y,W,H:X,Y,W,H" (frame, then work area; the frame when absent).
std::optional<platform::Monitor> parse_monitor(const std::string& text) {
    platform::Monitor monitor;
    const auto colon = text.find(':');
    // Without a colon there is no frame to read, and a colon in first place would leave the name
    // empty. The name ends at the first colon, so it cannot hold one itself.
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    monitor.name = text.substr(0, colon);
    monitor.number = platform::monitor_number_for(monitor.name);
    // These are references into the monitor, so sscanf below writes straight into its two
    // rectangles.
    auto& [x, y, w, h] = monitor.frame;
    auto& [wx, wy, ww, wh] = monitor.work_area;
    // The count of numbers read tells the two forms apart: "A:0,0,800,600" gives 4 and
    // "A:0,0,800,600:0,30,800,570" gives 8. A work area cut short, such as "A:0,0,800,600:0,30",
    // gives 6 and is refused below.
    const int read = std::sscanf(text.c_str() + colon + 1, "%d,%d,%d,%d:%d,%d,%d,%d", &x, &y, &w, &h, &wx, &wy, &ww, &wh);
    if (read == 4) monitor.work_area = monitor.frame;
    if (read != 4 && read != 8) return std::nullopt;
    return monitor;
}

// Invalid UTF-8 from a script is printed as U+FFFD rather than ending the harness.
void print(const Value& line) {
    // The indent of -1 keeps the whole value on one line, which the line protocol depends on, and
    // the flush lets a driver reading through a pipe see each answer at once.
    std::cout << line.dump(-1, ' ', false, Value::error_handler_t::replace) << '\n' << std::flush;
}

void reject(const std::string& why) { print({{"rejected", why}}); }

// Deeper lines are refused before they are parsed: writing a value out again recurses once a
// level, and a script line must never overflow the harness's stack. Far above what any
// command argument may hold, so the program's own depth limit is still what a test reaches.
constexpr size_t kMaxLineDepth = 4096;

// The deepest nesting of arrays and objects in `text`, brackets inside strings not counted.
size_t nesting_depth(std::string_view text) {
    // Works in one pass without recursion, so the check itself cannot run out of stack. For
    // [{"a":"[["}] the depth reaches 2, since the two brackets in the string are skipped. The text
    // need not be valid JSON; that is found out later by the parser.
    size_t depth = 0;
    size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth is unsigned, so a stray closing bracket at depth 0 is ignored rather than
            // wrapping round to a huge value.
            --depth;
        }
    }
    return deepest;
}

// Parses without throwing: text that is JSON goes into the output line as a nested value, and
// other text goes in as a plain string. So {"a":1} is printed as an object and the bare word done
// as "done".
Value payload_value(const std::string& text) {
    Value parsed = Value::parse(text, nullptr, false);
    return parsed.is_discarded() ? Value(text) : parsed;
}

// Owns the app together with the fakes it runs on, and turns one script line at a time into an
// action. step() carries the line out, settle() lets its effects run to rest, and report() prints
// what the fakes recorded meanwhile. The constructor already settles once, so the output of the
// start-up comes before the answer to the first line.
class Harness {
public:
    Harness(const Options& options, config::AppConfig config)
        : clock(options.now, options.time_zone),
          platform({config.app_scheme, config.grants}),
          runtime(clock),
          app(std::make_unique<App>(desktop_of(platform, services), runtime)) {
        // The fakes get their starting state before setup_app runs, so the start-up already meets
        // the taken shortcuts, the autostart setting and the failing credential store.
        for (const auto& accelerator : options.taken_shortcuts) services.fake_shortcuts.take_elsewhere(accelerator);
        (void)services.fake_autostart.set_enabled(options.autostart_enabled);
        if (options.no_secret_service) {
            // As libsecret answers where nothing provides the Secret Service: entries can be
            // named, but every use of one fails.
            using Kind = platform::fake::CredentialCall::Kind;
            for (Kind kind : {Kind::get, Kind::set, Kind::remove}) {
                services.fake_credentials.set_failure(kind, "The name org.freedesktop.secrets was not provided by any .service files");
            }
        }
        services.fake_desktop_picture.user_sets(options.desktop_picture);
        // The fake desktop services watch drops on windows they are told of; the library is the
        // one window that takes them.
        services.add_window("library");
        install_hooks(*app);
        const auto& identity = config.identity;
        SetupFacts facts{options.data_dir,
                         format_app_version(identity.version_major, identity.version_minor, identity.version_patch),
                         options.args, std::nullopt};
        if (options.desktop || !options.monitors.empty()) {
            // The stage side without its threads: a script moves the desktop and runs the
            // housekeeping passes itself ({"tick": n}), so every run is the same.
            if (!options.monitors.empty()) {
                // The options are const, so the list is copied before its first entry is marked as
                // primary.
                auto monitors = options.monitors;
                monitors.front().primary = true;
                desktop.set_monitors(std::move(monitors));
            }
            // Without a desktop, facts keeps its defaults for these two fields.
            facts.awareness = desktop.awareness();
            facts.stage_threads = false;
        }
        running = setup_app(*app, facts);
        // Kept beside running for the tick lines; a null host is how step() knows that there is no
        // desktop to tick.
        host = running.stage_host;
        settle();
    }

    // The runtime is shut down by hand first: it is declared before app, so member destruction
    // alone would reach it only after the app was gone. Both of the harness's references to the
    // stage host are then dropped before the app is.
    ~Harness() {
        runtime.shutdown();
        host.reset();
        running.stage_host.reset();
        app.reset();  // closes the save channel, so the save worker ends
    }

    // The fake loop holds an exit code only once the program has asked to end; main then reads no
    // further lines.
    bool ended() { return platform.fake_loop_ref().exit_code().has_value(); }

    // Carries out one script line. The keys are tried in the order below and the first one present
    // decides, so a line with both "invoke" and "tick" only invokes. A value of the wrong type
    // throws a JSON exception, which main catches; the settle() at the end is then skipped for
    // that line.
    void step(const Value& line) {
        if (line.contains("invoke")) {
            invoke(line);
        } else if (line.contains("advance_ms")) {
            clock.advance(std::chrono::milliseconds(line["advance_ms"].get<std::int64_t>()));
        } else if (line.contains("idle_ms")) {
            desktop.set_idle(std::chrono::milliseconds(line["idle_ms"].get<std::int64_t>()));
        } else if (line.contains("fullscreen")) {
            desktop.set_fullscreen(line["fullscreen"].get<bool>());
        } else if (line.contains("tray_click")) {
            const Value& click = line["tray_click"];
            platform::TrayClick event;
            // A missing button or one with an unknown name counts as left; likewise any state but
            // "down" counts as up.
            event.button = click.value("button", "left") == "right"    ? platform::MouseButton::right
                           : click.value("button", "left") == "middle" ? platform::MouseButton::middle
                                                                       : platform::MouseButton::left;
            event.state = click.value("state", "up") == "down" ? platform::ButtonState::down : platform::ButtonState::up;
            if (!services.fake_trays.click("tumbleby-tray", event)) reject("no tray icon");
        } else if (line.contains("shortcut")) {
            const std::string accelerator = line["shortcut"].get<std::string>();
            // Any state but "released" is a press, and so is a missing one.
            const bool pressed = line.value("state", "pressed") != "released";
            const bool fired = pressed ? services.fake_shortcuts.press(accelerator) : services.fake_shortcuts.release(accelerator);
            if (!fired) reject("no such shortcut: " + accelerator);
        } else if (line.contains("menu")) {
            if (!services.fake_menus.choose(line["menu"].get<std::string>())) reject("no menu hook");
        } else if (line.contains("second_launch")) {
            platform::SecondLaunch launch{line["second_launch"].get<std::vector<std::string>>(), "/"};
            // A second launch that comes before the app has its core is dropped without an answer.
            if (app->has_core()) on_second_instance(*app, launch.args);
        } else if (line.contains("exit_request")) {
            const Value& code = line["exit_request"];
            // A null code raises an exit request without a code at the loop, while a number goes
            // through the app's own exit call.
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
        } else if (line.contains("file_dialog")) {
            if (!services.fake_file_dialog.answer(line["file_dialog"].get<std::vector<std::string>>())) {
                reject("no file dialog open");
            }
        } else if (line.contains("file_drop")) {
            drop(line["file_drop"]);
        } else if (line.contains("pointer")) {
            const Value& at = line["pointer"];
            if (at.is_null()) {
                // A null pointer position stands for having none; in an object, a missing
                // coordinate is 0.
                desktop.set_pointer(std::nullopt);
            } else {
                desktop.set_pointer(platform::PointerState{at.value("x", 0.0), at.value("y", 0.0), false});
            }
        } else if (line.contains("recorders")) {
            std::vector<platform::Recorder> recorders;
            for (const auto& r : line["recorders"]) {
                // Each field may be left out of the script line. The default also sets the type
                // that is read, which is why the stream number is written as 1u.
                recorders.push_back({r.value("stream", 1u), r.value("pid", 0), r.value("appId", ""), r.value("binary", "")});
            }
            desktop.set_recorders(std::move(recorders));
        } else if (line.contains("tick")) {
            if (!host) {
                reject("no desktop: start with --desktop or --monitor");
            } else {
                // Each pass moves the clock one second and waits for the app to fall idle before
                // the next, so work started by one pass is not mixed with the following one.
                // {"tick": 3} moves the clock by 3 seconds; 0 or less does nothing. What the
                // passes caused is reported once, by the settle() below.
                for (int pass = 0; pass < line["tick"].get<int>(); ++pass) {
                    clock.advance(std::chrono::seconds(1));
                    host->tick_pass();
                    app->wait_idle(kStepTimeout);
                }
            }
        } else {
            reject("unknown line: " + line.dump(-1, ' ', false, Value::error_handler_t::replace));
        }
        settle();
    }

    // Alternates between waiting for the app's background work and running the tasks posted to the
    // main loop, since either can give the other more to do. New output is reported after each
    // round.
    void settle() {
        // The cap keeps work that goes on posting itself from holding the script up for ever.
        for (int round = 0; round < 100; ++round) {
            const bool idle = app->wait_idle(kStepTimeout);
            const size_t pumped = platform.fake_loop_ref().pump();
            report();
            // At rest means that the wait succeeded, the loop had nothing to run, and the app is
            // still idle now; the last check catches work that began after the first wait.
            if (idle && pumped == 0 && app->wait_idle(0ms)) break;
        }
        // The exit line is the last thing settle() prints, after the reports of all its rounds.
        if (ended()) print({{"exit", *platform.fake_loop_ref().exit_code()}});
    }

private:
    // Sends a command as a page of the given window would and prints the reply, or puts the call
    // aside when the line says "later".
    void invoke(const Value& line) {
        const std::string command = line["invoke"].get<std::string>();
        const std::string window = line.value("window", "library");
        // "args_text" is sent as it stands (a key given twice, say); "args" as parsed.
        const std::string args = line.contains("args_text") ? line["args_text"].get<std::string>()
                                 : line.contains("args")    ? line["args"].dump()
                                                            : "{}";
        // Left empty when the script names no page, which is different from naming an empty one.
        std::optional<std::string> page;
        if (line.contains("page")) page = line["page"].get<std::string>();
        auto pending = platform.fake_transport_ref().invoke_as(window, command, args, page);
        app->wait_idle(kStepTimeout);
        Value out{{"reply", command}, {"window", window}};
        // Copied back unchanged, whatever its type, so that a script can match replies to calls.
        if (line.contains("id")) out["id"] = line["id"];
        // A call that waits for the person (the file dialog) answers in a later line's report.
        if (line.value("later", false)) {
            // Output caused so far is printed before the call joins the list. The settle() that
            // ends this step is thus the first to look for its reply.
            report();
            later.push_back({std::move(pending), std::move(out)});
            return;
        }
        print_reply(std::move(out), pending.wait(kStepTimeout));
    }

    void print_reply(Value out, const std::optional<platform::Reply>& reply) {
        // There are three outcomes: no reply in time, a success whose value is printed as JSON
        // where it parses, and a failure whose text is printed as it came.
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
        // Printed ahead of the reply, so that the events a command caused stand before its answer
        // in the output.
        report();
        print(out);
    }

    void drop(const Value& spec) {
        using Kind = platform::FileDropEvent::Kind;
        const std::string type = spec.value("type", "drop");
        platform::FileDropEvent event;
        // An unknown type counts as a drop, as a missing one does.
        event.kind = type == "enter" ? Kind::enter : type == "over" ? Kind::over : type == "leave" ? Kind::leave : Kind::drop;
        if (spec.contains("paths")) event.paths = spec["paths"].get<std::vector<std::string>>();
        // Drops arrive on the main thread, as on the desktop.
        platform.fake_loop_ref().post_main([this, window = spec.value("window", "library"), event] {
            if (!services.drop(window, event)) reject("no drop watcher on " + window);
        });
    }

    void report_later_replies() {
        for (auto call = later.begin(); call != later.end();) {
            if (auto reply = call->pending.get()) {
                Value out = std::move(call->out);
                call = later.erase(call);
                print_reply(std::move(out), reply);
            } else {
                ++call;
            }
        }
    }

    // Everything new since the last report: windows created, events emitted, links opened.
    void report() {
        // The fakes hand out their whole history each time, and the matching counter marks how
        // much of it has been printed. With 3 windows recorded and windows_seen at 2, only the
        // third is printed. Output is grouped by kind in the order below, so lines of different
        // kinds within one report do not show which happened first.
        const auto created = platform.fake_windows_ref().created();
        for (; windows_seen < created.size(); ++windows_seen) {
            const auto& spec = created[windows_seen];
            Value window{{"label", spec.label}, {"page", spec.page}, {"title", spec.title},
                         {"width", spec.size.width}, {"height", spec.size.height}};
            // The two minimum fields appear only for windows that have a minimum size.
            if (spec.min_size) {
                window["minWidth"] = spec.min_size->width;
                window["minHeight"] = spec.min_size->height;
            }
            print({{"window_created", window}});
        }
        const auto changes = platform.fake_windows_ref().changes();
        for (; changes_seen < changes.size(); ++changes_seen) {
            // The counter moves past changes of other kinds as well, so they are skipped for good
            // rather than looked at again.
            if (changes[changes_seen].what == "destroy") print({{"window_destroyed", changes[changes_seen].label}});
        }
        const auto events = platform.fake_transport_ref().emitted();
        for (; events_seen < events.size(); ++events_seen) {
            const auto& event = events[events_seen];
            print({{"event", event.name}, {"window", event.label}, {"payload", payload_value(event.payload)}});
        }
        const auto opened = services.fake_opener.opened();
        for (; opened_seen < opened.size(); ++opened_seen) print({{"opened", opened[opened_seen]}});
        const auto schemes = services.fake_appearance.schemes();
        for (; schemes_seen < schemes.size(); ++schemes_seen) {
            const auto scheme = schemes[schemes_seen];
            print({{"color_scheme", scheme == platform::ColorScheme::dark    ? "dark"
                                    : scheme == platform::ColorScheme::light ? "light"
                                                                             : "system"}});
        }
        const auto pictures = services.fake_desktop_picture.set_calls();
        for (; pictures_seen < pictures.size(); ++pictures_seen) {
            print({{"desktop_picture", pictures[pictures_seen].path}});
        }
        const auto dialogs = services.fake_file_dialog.opened();
        for (; dialogs_seen < dialogs.size(); ++dialogs_seen) {
            const auto& asked = dialogs[dialogs_seen];
            print({{"file_dialog_opened", {{"title", asked.title}, {"multiple", asked.multiple}, {"filter", asked.filter_name},
                                           {"extensions", asked.extensions}, {"window", asked.parent_window}}}});
        }
        const auto notifications = services.fake_notifier.notifications();
        for (; notifications_seen < notifications.size(); ++notifications_seen) {
            const auto& shown = notifications[notifications_seen];
            print({{"notification", {{"title", shown.title}, {"body", shown.body}}}});
        }
        report_tray();
        report_later_replies();
    }

    // The tray icon's menu and tooltip, whenever either was set anew.
    void report_tray() {
        const auto record = services.fake_trays.record("tumbleby-tray");
        // Prints nothing while there is no tray icon or while neither history has grown since the
        // last report.
        if (!record || (record->menus.size() == menus_seen && record->tooltips.size() == tooltips_seen)) return;
        // Jumps to the end of both histories instead of stepping through them: three menus set
        // between two reports give one line, with the last menu. A change of only the tooltip
        // prints the menu again beside it.
        menus_seen = record->menus.size();
        tooltips_seen = record->tooltips.size();
        Value items = Value::array();
        if (!record->menus.empty()) {
            for (const auto& item : record->menus.back().items) {
                if (item.kind == platform::MenuItem::Kind::separator) {
                    // A separator is printed as a bare string, the other items as objects.
                    items.push_back("-");
                    continue;
                }
                Value entry{{"id", item.id}, {"label", item.label}};
                // "enabled" is written only when false, and "checked" only for check items, so a
                // plain item has just its id and label.
                if (!item.enabled) entry["enabled"] = false;
                if (item.kind == platform::MenuItem::Kind::check) entry["checked"] = item.checked;
                items.push_back(std::move(entry));
            }
        }
        const std::string tooltip = record->tooltips.empty() ? "" : record->tooltips.back();
        print({{"tray", {{"menu", std::move(items)}, {"tooltip", tooltip}}}});
    }

    // Order matters from here to app: members are built in the order declared, and the app is
    // built from the platform, the services and the runtime, which itself takes the clock. Moving
    // app above any of them would hand it objects that do not exist yet.
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    platform::fake::FakeDesktop desktop;
    std::unique_ptr<App> app;
    Running running;
    std::shared_ptr<stage::StageHost> host;
    // How many entries of each fake's history have been printed. They only grow, in step with
    // histories that are read from the start each time.
    size_t windows_seen = 0;
    size_t events_seen = 0;
    size_t opened_seen = 0;
    size_t schemes_seen = 0;
    size_t pictures_seen = 0;
    size_t notifications_seen = 0;
    size_t changes_seen = 0;
    size_t menus_seen = 0;
    size_t tooltips_seen = 0;
    size_t dialogs_seen = 0;
    // A call sent with "later": the reply still to come, and the line begun for it with its
    // command, window and id.
    struct LaterReply {
        platform::fake::PendingReply pending;
        Value out;
    };
    std::vector<LaterReply> later;
};

// Reads the flags from left to right and gives nothing for a line it cannot accept, on which main
// prints the usage. A flag that needs a value but stands last matches none of the branches for it
// and ends in the final else.
std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool has_value = i + 1 < argc;
        if (flag == "--data-dir" && has_value) {
            options.data_dir = argv[++i];
        } else if (flag == "--arg" && has_value) {
            // The next argument is taken whatever it looks like, so --arg --desktop passes
            // "--desktop" on to the program instead of turning on the fake desktop.
            options.args.emplace_back(argv[++i]);
        } else if (flag == "--taken-shortcut" && has_value) {
            options.taken_shortcuts.emplace_back(argv[++i]);
        } else if (flag == "--desktop-picture" && has_value) {
            options.desktop_picture = argv[++i];
        } else if (flag == "--autostart-enabled") {
            options.autostart_enabled = true;
        } else if (flag == "--no-secret-service") {
            options.no_secret_service = true;
        } else if (flag == "--desktop") {
            options.desktop = true;
        } else if (flag == "--now" && has_value) {
            auto now = parse_rfc3339(argv[++i]);
            if (!now) return std::nullopt;
            options.now = *now;
        } else if (flag == "--tz" && has_value) {
            options.time_zone = argv[++i];
        } else if (flag == "--monitor" && has_value) {
            auto monitor = parse_monitor(argv[++i]);
            if (!monitor) return std::nullopt;
            options.monitors.push_back(*monitor);
        } else {
            return std::nullopt;
        }
    }
    // The data directory is the one option without a default.
    if (options.data_dir.empty()) return std::nullopt;
    return options;
}

}  // namespace

}  // namespace tumbleby

// Reads lines until the input ends or the program has exited. The harness returns 2 for bad
// options, 1 for a configuration that cannot be built and 0 otherwise; the program's own exit code
// is seen only in the "exit" line, not in this result.
int main(int argc, char** argv) {
    using namespace tumbleby;
    auto options = parse_options(argc, argv);
    if (!options) {
        std::fputs("usage: harness --data-dir DIR [--arg ARG]... [--taken-shortcut ACCEL]... [--autostart-enabled] "
                   "[--no-secret-service] [--desktop-picture PATH] [--desktop] [--monitor NAME:X,Y,W,H[:X,Y,W,H]]... [--now RFC3339] [--tz ZONE]\n",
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
    // ended() is asked first, so no further line is read once the program has exited, even if it
    // did so during start-up.
    while (!harness.ended() && std::getline(std::cin, text)) {
        if (text.empty()) continue;
        // Comes before the parse, so a refused line never becomes a value that would have to be
        // written out again. A depth of exactly kMaxLineDepth still passes.
        if (nesting_depth(text) > kMaxLineDepth) {
            reject(fmt::format("nested deeper than {} levels", kMaxLineDepth));
            continue;
        }
        json::Value line = json::Value::parse(text, nullptr, false);
        // Parsing here gives a discarded value instead of throwing. Valid JSON that is not an
        // object, such as [1], is refused too, because step() looks its action up by key.
        if (line.is_discarded() || !line.is_object()) {
            reject("not a JSON object: " + text);
            continue;
        }
        // A field of the wrong type ({"advance_ms": "x"}) is the script's mistake, not the
        // program's: it is answered like any other line that cannot be carried out.
        try {
            harness.step(line);
        } catch (const json::Value::exception& wrong) {
            // The loop goes on after a malformed line. Whatever the line did before the wrong
            // field was read stays done.
            reject(std::string("malformed line: ") + wrong.what());
        }
    }
    return 0;
}
