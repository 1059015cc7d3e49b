// The power source from UPower on the system bus: `OnBattery`, then the display device's
// percentage. No system bus or no UPower reads as mains power.
#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/linux/power.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// Applies to each property call. read_power makes up to three in a row, so a slow service can hold
// its caller, and the mutex, for about three seconds.
constexpr int kCallTimeoutMs = 1000;

// Returns a reference the caller must release, or null on any failure: no service, an unknown
// property or a timeout. NO_AUTO_START keeps the call from launching UPower just to be asked.
GVariant* get_property(GDBusConnection* bus, const char* path, const char* interface, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.UPower", path, "org.freedesktop.DBus.Properties",
                                                  "Get", g_variant_new("(ss)", interface, name),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  kCallTimeoutMs, nullptr, nullptr);
    if (reply == nullptr) return nullptr;
    GVariant* value = nullptr;
    // Unpacking "v" gives a new reference to the inner value, so the reply can go first.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

}  // namespace

UPowerSource::UPowerSource() = default;

UPowerSource::~UPowerSource() {
    if (bus != nullptr) g_object_unref(bus);
}

PowerReading UPowerSource::read_power() {
    std::lock_guard lock(mutex);
    if (bus == nullptr) {
        // A failed connection leaves `bus` null, and the next reading tries again.
        bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
        if (bus == nullptr) return {};
    }
    PowerReading reading;
    GVariant* on_battery = get_property(bus, "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery");
    if (on_battery == nullptr) return reading;
    // The type is checked first, since g_variant_get_boolean accepts nothing but a boolean;
    // another type counts as not on battery.
    reading.on_battery = g_variant_is_of_type(on_battery, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(on_battery);
    g_variant_unref(on_battery);
    // On mains the level is not asked for and keeps its default, as it does below when no battery
    // is present.
    if (!reading.on_battery) return reading;
    const char* device = "/org/freedesktop/UPower/devices/DisplayDevice";
    GVariant* present = get_property(bus, device, "org.freedesktop.UPower.Device", "IsPresent");
    const bool is_present = present != nullptr && g_variant_is_of_type(present, G_VARIANT_TYPE_BOOLEAN) &&
                            g_variant_get_boolean(present);
    if (present != nullptr) g_variant_unref(present);
    if (!is_present) return reading;
    GVariant* percentage = get_property(bus, device, "org.freedesktop.UPower.Device", "Percentage");
    if (percentage != nullptr && g_variant_is_of_type(percentage, G_VARIANT_TYPE_DOUBLE)) {
        const double level = g_variant_get_double(percentage);
        // NaN would pass through clamp unchanged, hence the check. 56.6 becomes 57, and 100.4
        // becomes 100.
        if (std::isfinite(level)) reading.level = std::round(std::clamp(level, 0.0, 100.0));
    }
    if (percentage != nullptr) g_variant_unref(percentage);
    return reading;
}

}  // namespace tumbleby::platform::linux_desktop
