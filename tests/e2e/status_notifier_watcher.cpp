// A minimal org.kde.StatusNotifierWatcher for the end-to-end checks (Debian ships no standalone
// StatusNotifier host). It accepts item registrations, prints "item SERVICE PATH", and when
// given a label, plays the host: finds the item's menu over com.canonical.dbusmenu and clicks
// the entry with that label, printing "clicked LABEL".
#include <gio/gio.h>

#include <cstdio>
#include <utility>
#include <string>
#include <vector>

namespace {

// Parsed once in main, which registers its single interface. Both methods take exactly one string,
// and on_method relies on that when it unpacks the argument before looking at the method's name.
const char* kIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Service and path joined into one string, in order of registration. Entries are not removed, and
// an item that registers twice is listed twice.
std::vector<std::string> items;
// While this is empty, items are just recorded and announced, and no menu is opened or clicked.
std::string label_to_click;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Depth-first search of a dbusmenu layout (ia{sv}av) for the entry with the label.
int find_entry(GVariant* layout, const std::string& label) {
    gint32 id = 0;
    GVariant* properties = nullptr;
    GVariant* children = nullptr;
    // The '@' forms hand out new references to the properties and the children, which is why both
    // are released at the end.
    g_variant_get(layout, "(i@a{sv}@av)", &id, &properties, &children);
    int found = -1;
    const gchar* text = nullptr;
    // The text is borrowed from the properties and valid only while they are held. An entry
    // without a label, such as a separator, fails the lookup and is passed over, though its
    // children are still searched.
    if (g_variant_lookup(properties, "label", "&s", &text) && label == text) found = id;
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    GVariant* child = nullptr;
    // The test on found comes first, so no further child is fetched after a match. With a root 0
    // holding 1 "Open" and 2 "Quit", a search for "Quit" gets -1 from entry 1 and then 2. Each
    // fetched child is a new reference and is released in the loop.
    while (found < 0 && g_variant_iter_next(&iter, "v", &child)) {
        found = find_entry(child, label);
        g_variant_unref(child);
    }
    g_variant_unref(properties);
    g_variant_unref(children);
    return found;
}

// What the signal callback needs. It lives on the heap because signals arrive after
// click_menu_entry has returned. A subscription of 0 means there is none: either not made yet, or
// ended after a successful click.
struct MenuTarget {
    std::string service;
    std::string object;
    guint subscription = 0;
};

// Clicks the entry when the layout holds it; false when it does not (yet).
bool click_in_layout(GDBusConnection* bus, const std::string& service, const std::string& object);

// Asks the item where its menu is, then tries to click and stays subscribed until a try succeeds.
// The calls block this thread for up to 5 seconds each. If the menu property cannot be read,
// nothing is subscribed and this registration leads to no click.
void click_menu_entry(GDBusConnection* bus, const std::string& service, const std::string& path) {
    GError* error = nullptr;
    GVariant* menu_path = g_dbus_connection_call_sync(bus, service.c_str(), path.c_str(),
                                                      "org.freedesktop.DBus.Properties", "Get",
                                                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"),
                                                      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (menu_path == nullptr) {
        say(std::string("menu property failed: ") + error->message);
        return;
    }
    GVariant* inner = nullptr;
    // Get answers with a variant inside a tuple, so it is unwrapped first. The path is copied into
    // a string before the references that own it are released.
    g_variant_get(menu_path, "(v)", &inner);
    const std::string object = g_variant_get_string(inner, nullptr);
    g_variant_unref(inner);
    g_variant_unref(menu_path);
    say("menu object " + object);
    // The item may still be filling its menu: try again whenever its layout changes. The
    // subscription comes before the first try, or a change between the two would be missed.
    auto* target = new MenuTarget{service, object, 0};
    target->subscription = g_dbus_connection_signal_subscribe(
        bus, service.c_str(), "com.canonical.dbusmenu", "LayoutUpdated", object.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           gpointer data) {
            auto* waiting = static_cast<MenuTarget*>(data);
            // The exchange sets the stored id to 0 as it unsubscribes, so a signal still on its
            // way after the click finds 0 and does not click again.
            if (waiting->subscription != 0 && click_in_layout(connection, waiting->service, waiting->object)) {
                g_dbus_connection_signal_unsubscribe(connection, std::exchange(waiting->subscription, 0));
            }
        },
        target, nullptr);
    // When the first try succeeds the subscription must go too, or the next change of the layout
    // would click the entry a second time.
    if (click_in_layout(bus, service, object)) g_dbus_connection_signal_unsubscribe(bus, std::exchange(target->subscription, 0));
}

// Fetches the whole layout anew at each try, since entry ids may differ after a change. True means
// that the item accepted the click; every other outcome is printed and gives false, which leaves
// the caller's subscription waiting for the next change.
bool click_in_layout(GDBusConnection* bus, const std::string& service, const std::string& object) {
    GError* error = nullptr;
    // In GetLayout, parent 0 is the root, depth -1 means all levels and an empty list asks for all
    // properties. The "^as" format needs the array to end in a null pointer, so this one is an
    // empty list.
    const gchar* no_properties[] = {nullptr};
    GVariant* layout = g_dbus_connection_call_sync(bus, service.c_str(), object.c_str(), "com.canonical.dbusmenu",
                                                   "GetLayout", g_variant_new("(ii^as)", 0, -1, no_properties),
                                                   nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (layout == nullptr) {
        say(std::string("layout failed: ") + error->message);
        g_error_free(error);
        return false;
    }
    // The reply holds a revision number and then the root entry, so the entry is child 1.
    GVariant* root = g_variant_get_child_value(layout, 1);
    const int id = find_entry(root, label_to_click);
    g_variant_unref(root);
    g_variant_unref(layout);
    // Ids from 0 upwards count as found; find_entry uses -1 for no match.
    if (id < 0) {
        say("no entry " + label_to_click + " yet");
        return false;
    }
    // The arguments are the entry's id, the event name, a variant with event data and a timestamp;
    // the last two are plain zeros here.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, service.c_str(), object.c_str(), "com.canonical.dbusmenu", "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, &error);
    if (reply == nullptr) {
        say(std::string("event failed: ") + error->message);
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    say("clicked " + label_to_click);
    return true;
}

// Each invocation has to be answered exactly once. Registering a host needs no work, so it just
// gets the empty reply at the end.
void on_method(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
    const gchar* argument = nullptr;
    g_variant_get(parameters, "(&s)", &argument);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        // An item names either its object path (on the sender's connection) or a bus name.
        const std::string service = argument[0] == '/' ? sender : argument;
        const std::string path = argument[0] == '/' ? argument : "/StatusNotifierItem";
        items.push_back(service + path);
        // Answered before any click is tried: click_menu_entry makes blocking calls back to the
        // item, and an item that is itself waiting for this reply could not serve them.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", items.back().c_str()), nullptr);
        say("item " + service + " " + path);
        if (!label_to_click.empty()) click_menu_entry(bus, service, path);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// The two fixed properties are answered by name, and what remains is the list of items. The
// builder is given the type "as", so it can also end with no entries and give a valid empty list.
GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**, gpointer) {
    if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const std::string& item : items) g_variant_builder_add(&builder, "s", item.c_str());
    return g_variant_builder_end(&builder);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) label_to_click = argv[1];
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Static, so the callback below can use it without capturing it; a lambda with a capture would
    // not convert to the plain function pointer that GLib takes.
    static const GDBusInterfaceVTable kVtable = {on_method, on_property, nullptr, {}};
    g_bus_own_name(
        G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection* bus, const gchar*, gpointer data) {
            // The object is registered once the bus is connected and before the name is requested,
            // so a client that sees the name appear also finds the object behind it.
            g_dbus_connection_register_object(bus, "/StatusNotifierWatcher",
                                              static_cast<GDBusNodeInfo*>(data)->interfaces[0], &kVtable, nullptr,
                                              nullptr, nullptr);
        },
        [](GDBusConnection*, const gchar*, gpointer) { say("watcher ready"); },
        [](GDBusConnection*, const gchar*, gpointer) {
            // GLib also calls this when the bus cannot be reached or another program already holds
            // the name, so a second watcher in the session ends here with code 1.
            say("watcher lost its name");
            std::exit(1);
        },
        info, nullptr);
    // Nothing quits this loop, so the program runs until it is stopped from outside or loses its
    // name.
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
