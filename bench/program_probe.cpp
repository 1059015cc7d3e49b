// A library preloaded into the real program by bench/program_bench.sh (LD_PRELOAD): it times
// the program from the outside, so the shipped executable carries no benchmark code.
//
// Written to $TUMBLEBY_PROBE_OUT, one line each, "EVENT WALL_NS DETAIL" (CLOCK_REALTIME, so the
// script can set it against the time it started the program):
//   start            __libc_start_main: the dynamic linker is done
//   main             main() is entered: the program's static initialisers have run
//   gtk_init_begin / gtk_init_end
//   window           the first GtkWindow is created (WebKit makes one of its own at start)
//   map TITLE        a window is mapped (GDK saw MapNotify)
//   command NAME     the first call of each command from any page
//   request URI US   a page's request of our schemes, with the time its handler took
//   mark NAME        a page reached a state (below)
//   round_trips N median_us p99_us max_us mean_us
// Marks, from a user script in every page: "stage-placed" once a stage shows a character
// and two frames have passed since; "library-view" once the library shows a view and
// "library-cards" once it shows a card with its name, each two frames later; each also as
// NAME-found at once, and "stage-placed-element" when the character's element comes.
// SIGUSR2 (JavaScriptCore takes SIGUSR1 for its collector) starts $TUMBLEBY_PROBE_ROUND_TRIPS (1000) calls of $TUMBLEBY_PROBE_COMMAND
// (birthday_pending) one after the other from the page of the first stage window, through
// the page's own transport. Between two calls' arrivals at the program's message handler lies
// one whole round trip (the reply, the page's promise, the next call): the probe's handler,
// connected before the program's, notes each arrival on the monotonic clock.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

int out_fd = -1;

long long wall_ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void note(const char* event, const std::string& detail = {}) {
    if (out_fd < 0) return;
    char head[96];
    const int size = std::snprintf(head, sizeof head, "%s %lld", event, wall_ns());
    std::string line(head, static_cast<size_t>(size));
    if (!detail.empty()) line += " " + detail;
    line += "\n";
    [[maybe_unused]] const ssize_t written = ::write(out_fd, line.data(), line.size());
}

// Web processes started by the program must not load the probe too.
__attribute__((constructor)) void open_output() {
    ::unsetenv("LD_PRELOAD");
    if (const char* path = std::getenv("TUMBLEBY_PROBE_OUT")) out_fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

template <typename F>
F next_symbol(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// ---- the round trips

struct Bench {
    bool active = false;
    std::string command;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
};
Bench bench;
std::set<std::string> commands_seen;
std::vector<GtkWindow*> windows;

std::string string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string text;
    if (value != nullptr && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw;
        g_free(raw);
    }
    g_clear_object(&value);
    return text;
}

// Runs before the program's own handler and leaves the call to it.
gboolean on_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply*, gpointer) {
    const auto now = std::chrono::steady_clock::now();
    if (!jsc_value_is_object(message)) return FALSE;
    const std::string command = string_property(message, "cmd");
    if (bench.active) {
        if (command == bench.command) bench.arrivals.push_back(now);
        return FALSE;
    }
    if (commands_seen.insert(command).second) note("command", command);
    return FALSE;
}

void report_round_trips() {
    std::vector<double> gaps;
    for (size_t i = 1; i < bench.arrivals.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::micro>(bench.arrivals[i] - bench.arrivals[i - 1]).count());
    }
    bench.arrivals.clear();
    if (gaps.empty()) {
        note("round_trips", "0");
        return;
    }
    double sum = 0;
    for (double gap : gaps) sum += gap;
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&gaps](double q) { return gaps[std::min(gaps.size() - 1, static_cast<size_t>(q * static_cast<double>(gaps.size())))]; };
    char text[160];
    std::snprintf(text, sizeof text, "%zu %.1f %.1f %.1f %.1f", gaps.size(), at(0.5), at(0.99), gaps.back(),
                  sum / static_cast<double>(gaps.size()));
    note("round_trips", text);
}

void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_object(message)) return;
    const std::string kind = string_property(message, "kind");
    if (kind == "mark") {
        note("mark", string_property(message, "name"));
    } else if (kind == "bench-start") {
        bench.arrivals.clear();
        bench.active = true;
    } else if (kind == "bench-end") {
        bench.active = false;
        report_round_trips();
    }
}

// Page side of the marks. Watches the document for changes rather than polling, so it adds
// no frames of its own.
constexpr char kPageScript[] = R"js((() => {
  const probe = window.webkit.messageHandlers.tumblebyProbe;
  const send = (message) => probe.postMessage(message);
  const frames = (count, then) => (count === 0 ? then() : requestAnimationFrame(() => frames(count - 1, then)));
  // A character draws inside its own shadow root, which no observer of the document sees:
  // once one is there, its drawing is looked for at each frame.
  const shown = (selector) => {
    const found = document.querySelector(selector);
    if (!found || selector !== '#stage .ov') return Boolean(found);
    return Boolean(found.shadowRoot && found.shadowRoot.querySelector('.on'));
  };
  const watch = [];
  const when = (selector, name) => watch.push({ selector, name, state: 'open' });
  if (location.pathname === '/stage.html') when('#stage .ov', 'stage-placed');
  else {
    when('#app .view', 'library-view');
    when('#app .card-name', 'library-cards');
  }
  const look = (entry) => {
    if (entry.state === 'done') return;
    if (shown(entry.selector)) {
      entry.state = 'done';
      send({ kind: 'mark', name: entry.name + '-found' });
      frames(2, () => send({ kind: 'mark', name: entry.name }));
    } else if (entry.state === 'open' && document.querySelector(entry.selector)) {
      entry.state = 'polling';
      send({ kind: 'mark', name: entry.name + '-element' });
      const poll = () => { look(entry); if (entry.state === 'polling') requestAnimationFrame(poll); };
      requestAnimationFrame(poll);
    }
  };
  const check = () => {
    for (const entry of watch) if (entry.state === 'open') look(entry);
    if (watch.every((entry) => entry.state !== 'open')) observer.disconnect();
  };
  const observer = new MutationObserver(check);
  observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  check();
  window.__tumblebyProbeBench = async (command, count) => {
    const transport = window.__TUMBLEBY_TRANSPORT__;
    for (let i = 0; i < 50; i++) await transport.invoke(command, {}).catch(() => undefined);
    send({ kind: 'bench-start' });
    await new Promise((done) => setTimeout(done, 50));
    const started = performance.now();
    for (let i = 0; i < count; i++) await transport.invoke(command, {}).catch(() => undefined);
    const total = performance.now() - started;
    send({ kind: 'bench-end' });
    send({ kind: 'mark', name: 'bench-page-total-ms=' + total.toFixed(0) });
  };
})();
)js";

gboolean start_round_trips(gpointer) {
    for (GtkWindow* window : windows) {
        const char* title = gtk_window_get_title(window);
        if (title == nullptr || std::strcmp(title, "Tumbleby Stage") != 0 || !gtk_widget_get_mapped(GTK_WIDGET(window))) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) continue;
        const char* count = std::getenv("TUMBLEBY_PROBE_ROUND_TRIPS");
        const std::string script = "window.__tumblebyProbeBench(" + std::string("'") + bench.command + "', " +
                                   std::to_string(count != nullptr ? std::atoi(count) : 1000) + ")";
        webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(child), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
        return G_SOURCE_CONTINUE;
    }
    note("round_trips", "no mapped stage window");
    return G_SOURCE_CONTINUE;
}

void on_window_destroyed(GtkWidget* widget, gpointer) { std::erase(windows, GTK_WINDOW(widget)); }

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer) {
    const char* title = gtk_window_get_title(GTK_WINDOW(widget));
    note("map", title != nullptr ? title : "");
    return FALSE;
}

// The schemes' handlers, each behind one that times it.
struct SchemeHandler {
    WebKitURISchemeRequestCallback callback;
    gpointer data;
};

void timed_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* handler = static_cast<SchemeHandler*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const auto began = std::chrono::steady_clock::now();
    handler->callback(request, handler->data);
    char took[32];
    std::snprintf(took, sizeof took, " %.0f", std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began).count());
    note("request", uri + took);
}

}  // namespace

extern "C" {

void webkit_web_context_register_uri_scheme(WebKitWebContext* context, const gchar* scheme, WebKitURISchemeRequestCallback callback,
                                            gpointer data, GDestroyNotify destroy) {
    using Register = void (*)(WebKitWebContext*, const gchar*, WebKitURISchemeRequestCallback, gpointer, GDestroyNotify);
    // Kept for the program's life, as the program keeps its context.
    auto* handler = new SchemeHandler{callback, data};
    (void)destroy;
    next_symbol<Register>("webkit_web_context_register_uri_scheme")(context, scheme, timed_request, handler, nullptr);
}

using StartMain = int (*)(int (*)(int, char**, char**), int, char**, void (*)(), void (*)(), void (*)(), void*);
int (*program_main)(int, char**, char**) = nullptr;

int probed_main(int argc, char** argv, char** env) {
    note("main");
    return program_main(argc, argv, env);
}

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
    note("start");
    program_main = main;
    return next_symbol<StartMain>("__libc_start_main")(probed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

gboolean gtk_init_check(int* argc, char*** argv) {
    static bool once = false;
    if (std::exchange(once, true)) return next_symbol<gboolean (*)(int*, char***)>("gtk_init_check")(argc, argv);
    note("gtk_init_begin");
    const gboolean ok = next_symbol<gboolean (*)(int*, char***)>("gtk_init_check")(argc, argv);
    note("gtk_init_end");
    const char* command = std::getenv("TUMBLEBY_PROBE_COMMAND");
    bench.command = command != nullptr ? command : "birthday_pending";
    g_unix_signal_add(SIGUSR2, start_round_trips, nullptr);
    return ok;
}

GtkWidget* gtk_window_new(GtkWindowType type) {
    GtkWidget* window = next_symbol<GtkWidget* (*)(GtkWindowType)>("gtk_window_new")(type);
    if (windows.empty()) note("window");
    windows.push_back(GTK_WINDOW(window));
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), nullptr);
    return window;
}

WebKitUserContentManager* webkit_user_content_manager_new() {
    auto* manager = next_symbol<WebKitUserContentManager* (*)()>("webkit_user_content_manager_new")();
    g_signal_connect(manager, "script-message-with-reply-received::tumbleby", G_CALLBACK(on_command), nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, "tumblebyProbe");
    g_signal_connect(manager, "script-message-received::tumblebyProbe", G_CALLBACK(on_probe_message), nullptr);
    WebKitUserScript* script = webkit_user_script_new(kPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    return manager;
}

}  // extern "C"
