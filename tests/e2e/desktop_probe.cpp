// A small program on the desktop services, for the end-to-end checks under Xvfb: each mode
// uses one facility and prints, one line each, what the facility reported.
//
//   desktop_probe tray                    tray icon with a menu; clicks and choices (PROBE_SCHEME=dark:
//                                         the program's own colour scheme dark first)
//   desktop_probe context-menu            a context menu at the pointer; the choice
//   desktop_probe file-dialog single|multiple   the open-file dialog; the answer
//   desktop_probe drop-target             a web view taking file drops
//   desktop_probe drag-source PATH        a window that drags one file
//   desktop_probe notify TITLE BODY       one notification
//   desktop_probe shortcut ACCEL [NEXT]   a global shortcut; presses and releases; then NEXT
//   desktop_probe instance ARGS...        single instance; forwarded second launches
//   desktop_probe secret SERVICE USER     credential store round trip
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/credentials.h"
#include "platform/linux/desktop_services.h"
#include "platform/linux/event_loop.h"
#include "platform/linux/file_drop.h"
#include "platform/linux/menus.h"
#include "platform/linux/notifications.h"
#include "platform/linux/shortcuts.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/tray.h"

// GtkPlug comes with Xlib, whose macro would hide the program's Status type.
#include <gtk/gtkx.h>
#undef Status

using namespace tumbleby::platform;
using namespace tumbleby::platform::linux_desktop;

namespace {

// Text and newline go out in one call, so lines from the worker and the main thread do not mix.
// The flush matters when the output is a pipe, which stdio buffers in blocks: without it a waiting
// script would see a line late or not until the end.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The menu that replaces the placeholder in tray mode. It has one of each kind of entry: plain,
// separator, ticked check item and submenu. The ids are what the event hook prints, and
// "tray|quit" is the one that ends the program.
Menu probe_menu() {
    return Menu{{
        menu_item("tray|open", "Open Tumbleby"),
        separator(),
        check_item("tray|edit", "Edit Mode", true),
        submenu("More", {menu_item("tray|quit", "Quit Tumbleby")}),
    }};
}

const char* button_name(MouseButton button) {
    switch (button) {
        case MouseButton::left: return "left";
        case MouseButton::middle: return "middle";
        case MouseButton::right: return "right";
    }
    // Reached only by a value outside the three named buttons.
    return "?";
}

// The XEmbed icon is GTK's own object; find it to tell where the tray put it.
void watch_embedding() {
    // The plug appears some time after the icon is made, so this looks again every 50 ms until a
    // mapped one is found. Returning G_SOURCE_CONTINUE keeps the timer and G_SOURCE_REMOVE ends
    // it.
    g_timeout_add(50, [](gpointer) -> gboolean {
        static bool told = false;
        if (told) return G_SOURCE_REMOVE;
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* node = toplevels; node != nullptr; node = node->next) {
            GtkWidget* plug = GTK_WIDGET(node->data);
            // An unmapped plug is not on the screen yet, so its position would mean nothing. It is
            // passed over and looked at again on the next tick.
            if (!GTK_IS_PLUG(plug) || !gtk_widget_get_mapped(plug)) continue;
            GdkWindow* window = gtk_widget_get_window(plug);
            gint x = 0, y = 0;
            gdk_window_get_origin(window, &x, &y);
            // Prints the centre in screen coordinates, the place to click. An origin of 100 and a
            // width of 24 give 112.
            say("embedded " + std::to_string(x + gtk_widget_get_allocated_width(plug) / 2) + " " +
                std::to_string(y + gtk_widget_get_allocated_height(plug) / 2));
            told = true;
        }
        // The list belongs to the caller but the windows in it do not, so the list alone is freed.
        g_list_free(toplevels);
        return told ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
    }, nullptr);
}

// Through the desktop services, as the program uses them: the icon is made, given its menu
// and tooltip from a worker thread, and the services hand that to the main loop.
int run_tray() {
    // Declared first so that it is destroyed last: the services are built on it, and the hook and
    // the worker hold references to it.
    GtkEventLoop loop;
    auto services = make_desktop_services(loop);
    services->menus().set_event_hook([&loop](const std::string& id) {
        say("menu " + id);
        if (id == "tray|quit") loop.request_exit(0);
    });
    if (const char* scheme = std::getenv("PROBE_SCHEME"); scheme != nullptr && std::string(scheme) == "dark") {
        services->appearance().set_color_scheme(ColorScheme::dark);
    }
    // The tray lives out here and not in the worker, so the icon stays after the worker has
    // finished. Being declared after the services, it is also destroyed before them.
    std::unique_ptr<Tray> tray;
    std::thread worker([&] {
        TrayOptions options;
        options.id = "tumbleby-tray";
        options.tooltip = "Tumbleby";
        options.icon_path = std::getenv("PROBE_ICON") != nullptr ? std::getenv("PROBE_ICON") : "";
        // A first menu that must be gone once set_menu has run. If "Placeholder" still shows, the
        // update did not reach the icon.
        options.menu = Menu{{menu_item("tray|placeholder", "Placeholder")}};
        options.on_click = [](const TrayClick& click) {
            say(std::string("click ") + button_name(click.button) + (click.state == ButtonState::down ? " down" : " up"));
        };
        auto made = services->trays().create_tray(std::move(options));
        if (!made) {
            say("tray failed: " + made.error());
            // Without a tray there is nothing to wait for. The main loop is asked to end with code
            // 1, which run() hands back as the program's result.
            loop.request_exit(1);
            return;
        }
        tray = std::move(*made);
        auto menu_set = tray->set_menu(probe_menu());
        auto tooltip_set = tray->set_tooltip("Tumbleby · Hidden during fullscreen");
        if (!menu_set || !tooltip_set) say("tray update failed");
        const TrayCapabilities caps = tray->capabilities();
        say("tray host=" + caps.host + " click=" + (caps.click ? "yes" : "no") +
            " tooltip=" + (caps.tooltip ? "yes" : "no"));
        // The search for the plug calls GTK, which belongs to the main thread, so the worker posts
        // it there. Other hosts draw the icon themselves and have no plug to find.
        if (caps.host == "XEmbed") loop.post_main(watch_embedding);
    });
    const int code = loop.run();
    // The worker uses this function's variables by reference, so it has to end before they go.
    // Destroying a thread that was not joined would also end the program.
    worker.join();
    return code;
}

// Runs when the window is mapped, because a popup needs a window on the screen to belong to. The
// menus object comes in as the signal's data.
gboolean pop_up_on_map(GtkWidget* mapped, GdkEvent*, gpointer data) {
    auto* menus = static_cast<GtkMenus*>(data);
    // The title entry is disabled: it shows a name and cannot be chosen. The face-the-other-way
    // item starts unticked.
    Menu menu{{menu_item("ov|7|title", "Pal", false), separator(),
               submenu("Appearance", {check_item("ov|7|toggle|mirror", "Face the Other Way", false)}),
               menu_item("ov|7|remove", "Remove From Screen")}};
    auto shown = menus->popup_context_menu_on(menu, mapped);
    say(shown ? "context menu shown" : "context menu failed: " + shown.error());
    // FALSE lets the other handlers of the event run as well.
    return FALSE;
}

int run_context_menu() {
    GtkMenus menus;
    // The hook prints the choice and ends the main loop, so one choice ends the run with code 0.
    menus.set_event_hook([](const std::string& id) {
        say("menu " + id);
        gtk_main_quit();
    });
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    // The handler gets a pointer to a local variable. That holds because this function stays
    // inside gtk_main for as long as the window can send events.
    g_signal_connect(window, "map-event", G_CALLBACK(pop_up_on_map), &menus);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

int run_notify(const std::string& title, const std::string& body) {
    // The result is tested like a flag and holds an error text when it is false. The exit code
    // follows it: 0 when the notification was accepted, 1 when not.
    auto shown = make_notifier("Tumbleby")->notify(title, body);
    say(shown ? "notified" : "notify failed: " + shown.error());
    return shown ? 0 : 1;
}

// Registers FIRST; after its first release, removes every registration and registers NEXT
// instead (as a settings change does).
int run_shortcut(const std::string& first, const std::string& next) {
    auto made = make_global_shortcuts();
    if (!made) {
        say("shortcuts failed: " + made.error());
        return 1;
    }
    // GLib takes a plain function pointer for the idle callback, so that lambda cannot capture. It
    // reaches the shortcuts and the replacement through these statics. The object itself is owned
    // by made, which lives until gtk_main returns.
    static GlobalShortcuts* shortcuts = made->get();
    static std::string replacement = next;
    auto registered = shortcuts->register_shortcut(first, [first](ShortcutState state) {
        say((state == ShortcutState::pressed ? "pressed " : "released ") + first);
        // A press changes nothing, and with no NEXT given the first shortcut simply goes on
        // printing. The handler of the replacement only prints, so its releases start no further
        // switch.
        if (state != ShortcutState::released || replacement.empty()) return;
        // Registrations never change inside a handler (keybinder walks its bindings then).
        g_idle_add([](gpointer) -> gboolean {
            shortcuts->unregister_all();
            auto again = shortcuts->register_shortcut(replacement, [](ShortcutState s) {
                say((s == ShortcutState::pressed ? "pressed " : "released ") + replacement);
            });
            say(again ? "switched " + replacement : "register failed: " + again.error());
            return G_SOURCE_REMOVE;
        }, nullptr);
    });
    if (!registered) {
        say("register failed: " + registered.error());
        // A code of its own, so that a refused shortcut can be told from shortcuts that are not
        // available at all, which gives 1.
        return 3;
    }
    say("registered " + first);
    gtk_main();
    return 0;
}

// Builds the launch as the real program would see it: the program's name first, then the arguments
// that follow the mode word.
int run_instance(const char* program, int argc, char** argv) {
    SecondLaunch launch;
    launch.args.emplace_back(program);
    for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
    // GLib returns a newly allocated string. It is copied into the launch and then freed here.
    gchar* cwd = g_get_current_dir();
    launch.cwd = cwd;
    g_free(cwd);
    // A test can set its own id in the environment, so that its runs meet each other and not
    // another instance under the default id.
    const char* id = std::getenv("PROBE_APP_ID");
    auto instance = make_single_instance(id != nullptr ? id : "app.tumbleby.desktop");
    auto role = instance->claim(launch, [](const SecondLaunch& second) {
        std::string line = "second-launch";
        for (const std::string& arg : second.args) line += " [" + arg + "]";
        say(line + " cwd=" + second.cwd);
    });
    if (!role) {
        say("claim failed: " + role.error());
        return 1;
    }
    // Another instance holds the id and has been given these arguments, so this process is done
    // and reports success.
    if (*role == InstanceRole::forwarded) {
        say("forwarded");
        return 0;
    }
    say("primary");
    // The primary has to stay in a main loop to hear of later launches. Nothing here quits that
    // loop, so the process runs until it is ended from outside.
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}

// Through the desktop services: asked from a worker thread, answered on the main thread.
int run_file_dialog(bool multiple) {
    GtkEventLoop loop;
    auto services = make_desktop_services(loop);
    std::thread worker([&] {
        OpenFileOptions options{"Add Media", "Media", {"png", "gif"}, multiple, ""};
        // The call does not wait for the answer, so the callback must not rely on the worker's
        // variables: it captures the loop alone, which outlives the worker. An empty list of paths
        // would print "picked 0".
        services->file_dialog().open_files(options, [&loop](std::vector<std::string> paths) {
            std::string line = "picked " + std::to_string(paths.size());
            for (const std::string& path : paths) line += " [" + path + "]";
            say(line);
            loop.request_exit(0);
        });
        say("dialog asked");
    });
    const int code = loop.run();
    worker.join();
    return code;
}

// Needs a widget that already has its window, so callers wait for the map event or a finished
// load. The centre is given in screen coordinates, ready for a simulated pointer.
void say_centre(const char* what, GtkWidget* widget) {
    gint x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    say(std::string(what) + " " + std::to_string(x + gtk_widget_get_allocated_width(widget) / 2) + " " +
        std::to_string(y + gtk_widget_get_allocated_height(widget) / 2));
}

// A web view with drop handling attached: prints each drop event, any navigation the view
// attempts, and after a drop the page's own location as the page sees it.
int run_drop_target() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drop Target");
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    // Drag source and target are placed apart so that neither covers the other: the source is
    // asked for at x 100 with a width of 200, this window at x 700.
    gtk_window_move(GTK_WINDOW(window), 700, 300);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    // Static because the two signal handlers below are plain functions without captures and both
    // need it.
    static bool loaded = false;
    attach_file_drop(view, [view](const FileDropEvent& event) {
        // The names are picked by the number of the event's kind, so their order must match the
        // order of the enumeration.
        static const char* kNames[] = {"enter", "over", "leave", "drop"};
        std::string line = std::string("drop-event ") + kNames[static_cast<int>(event.kind)];
        for (const std::string& path : event.paths) line += " [" + path + "]";
        say(line);
        if (event.kind != FileDropEvent::Kind::drop) return;
        // The answer arrives later in the callback. Asking the page itself shows whether the drop
        // made it leave about:blank.
        webkit_web_view_evaluate_javascript(
            WEBKIT_WEB_VIEW(view), "location.href", -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer) {
                // Finishing gives null when the script failed, and "?" is printed then. The text
                // and the value are both ours to release.
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                char* text = value != nullptr ? jsc_value_to_string(value) : g_strdup("?");
                say(std::string("location ") + text);
                g_free(text);
                if (value != nullptr) g_object_unref(value);
            },
            nullptr);
    });
    // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                          WebKitPolicyDecisionType type, gpointer) -> gboolean {
        // The view's own first load also asks for a policy decision. Waiting for loaded keeps that
        // out of the output, so a navigation line stands for something that came later.
        if (loaded && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            say(std::string("navigation ") + webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        }
        // FALSE leaves the decision to WebKit's default handling, so the handler reports a
        // navigation without stopping it.
        return FALSE;
    }), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* loaded_view, WebKitLoadEvent event, gpointer) {
        // Only the first finished load counts. Later ones would print the target's position again.
        if (event != WEBKIT_LOAD_FINISHED || loaded) return;
        loaded = true;
        say(std::string("loaded ") + webkit_web_view_get_uri(loaded_view));
        say_centre("target", GTK_WIDGET(loaded_view));
    }), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The page is loaded after the handlers are connected, so the signals of its first load are
    // not missed.
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<html><body><p>Drop files here</p></body></html>",
                              "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// Another program's window that drags one file, as a file manager would.
int run_drag_source(const std::string& path) {
    // Static because the handler that supplies the data has no captures; it also keeps the text
    // alive for the whole drag.
    static std::string uri;
    gchar* text = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    uri = text;
    g_free(text);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drag Source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 150);
    gtk_window_move(GTK_WINDOW(window), 100, 300);
    // A GTK label has no window of its own and gets no button events, so the event box around it
    // is what starts the drag.
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), box);
    // No data types are listed here; the next call adds the standard ones for URI lists.
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets(box);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data,
                                                         guint, guint, gpointer) {
        gchar* uris[2];
        uris[0] = uri.data();
        // GTK reads the list up to a null pointer, so the last slot has to be null.
        uris[1] = nullptr;
        gtk_selection_data_set_uris(data, uris);
    }), nullptr);
    g_signal_connect(box, "drag-begin", G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gpointer) {
        say("drag begin");
        // The target took the drag: a drop now reaches it.
        g_signal_connect(context, "action-changed", G_CALLBACK(+[](GdkDragContext*, GdkDragAction action, gpointer) {
            say(action != 0 ? "drag accepted" : "drag refused");
        }), nullptr);
    }), nullptr);
    g_signal_connect(box, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("drag end"); }), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* mapped, GdkEvent*, gpointer) -> gboolean {
        // The window's place is known once it is mapped. This line tells the script where to press
        // the button.
        say_centre("source", mapped);
        return FALSE;
    }), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}

// Walks one entry through its life: read, write, read back, delete, delete again, read. A failing
// step is printed and the walk goes on, so the lines tell the outcome; the exit code is 1 only
// when the entry cannot be opened.
int run_secret(const std::string& service, const std::string& user) {
    auto store = make_credential_store();
    auto entry = store->open(service, user);
    if (!entry) {
        say("open failed: " + entry.error());
        return 1;
    }
    auto before = (*entry)->get_password();
    // The result has two layers: the outer one says whether the store answered, the inner one
    // whether there was an entry. An empty inner value is a normal answer and prints "no-entry",
    // not a failure.
    say(!before ? "read failed: " + before.error() : *before ? "read found " + **before : "read no-entry");
    auto set = (*entry)->set_password(R"({"userId":"u1","token":"s3cr3t"})");
    say(set ? "set ok" : "set failed: " + set.error());
    auto after = (*entry)->get_password();
    say(!after ? "read failed: " + after.error() : *after ? "read found " + **after : "read no-entry");
    auto removed = (*entry)->delete_credential();
    say(!removed ? "delete failed: " + removed.error() : *removed ? "delete removed" : "delete no-entry");
    // The second delete meets an entry that should already be gone, which shows how the store
    // reports a missing one.
    auto again = (*entry)->delete_credential();
    say(!again ? "delete failed: " + again.error() : *again ? "delete removed" : "delete no-entry");
    auto gone = (*entry)->get_password();
    say(!gone ? "read failed: " + gone.error() : *gone ? "read found " + **gone : "read no-entry");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    // These three modes come before GTK is initialised, so they also run without a display.
    if (mode == "secret" && argc == 4) return run_secret(argv[2], argv[3]);
    if (mode == "notify" && argc == 4) return run_notify(argv[2], argv[3]);
    // The first two words are the program and the mode; what follows is passed on as the launch's
    // arguments.
    if (mode == "instance") return run_instance(argv[0], argc - 2, argv + 2);
    // The remaining modes all open windows, icons or key grabs, so without a display the program
    // stops here with code 1.
    if (!gtk_init_check(nullptr, nullptr)) {
        say("no display");
        return 1;
    }
    if (mode == "tray") return run_tray();
    if (mode == "context-menu") return run_context_menu();
    if (mode == "drop-target") return run_drop_target();
    if (mode == "drag-source" && argc == 3) return run_drag_source(argv[2]);
    // Any word other than "multiple" asks for a single file.
    if (mode == "file-dialog" && argc == 3) return run_file_dialog(std::string(argv[2]) == "multiple");
    // Without a fourth word NEXT is empty, which run_shortcut takes to mean that there is nothing
    // to switch to.
    if (mode == "shortcut" && (argc == 3 || argc == 4)) return run_shortcut(argv[2], argc == 4 ? argv[3] : "");
    // An unknown mode, or a known one with the wrong number of arguments, ends with 2, the same
    // code as no mode at all.
    return 2;
}
