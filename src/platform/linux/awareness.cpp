/*
 * Opens three X11 connections and the power and microphone sources at construction, then lends
 * them out as plain pointers.
 */
#include "platform/linux/awareness.h"

#include "platform/linux/microphone.h"
#include "platform/linux/power.h"
#include "platform/linux/x11_desktop.h"

namespace tumbleby::platform::linux_desktop {

LinuxAwareness::LinuxAwareness()
    : pointer_connection(X11Desktop::open()),
      windows_connection(X11Desktop::open()),
      queries_connection(X11Desktop::open()),
      power(std::make_unique<UPowerSource>()),
      microphone(std::make_unique<PulseMicrophone>()) {}

// Defined here because unique_ptr needs the complete reader types, which the header only declares.
LinuxAwareness::~LinuxAwareness() = default;

// The pointers are borrowed and end with this object. Five members share queries_connection.
Awareness LinuxAwareness::awareness() {
    Awareness out;
    out.pointer = pointer_connection.get();
    out.windows = windows_connection.get();
    out.displays = queries_connection.get();
    out.idle = queries_connection.get();
    out.fullscreen = queries_connection.get();
    out.mirroring = queries_connection.get();
    out.compositing = queries_connection.get();
    out.power = power.get();
    out.microphone = microphone.get();
    return out;
}

}  // namespace tumbleby::platform::linux_desktop
