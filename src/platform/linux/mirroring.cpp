// Outputs that show the same picture: several outputs on one CRTC, or CRTCs, and monitors,
// with the very same geometry.

#include "platform/linux/x11_desktop.h"

#include <X11/extensions/Xrandr.h>
#include <X11/Xlib.h>

namespace tumbleby::platform::linux_desktop {

namespace {

// Each value keeps only its low 16 bits, in the order x, y, width, height from the top, so equal
// results mean equal geometry as long as all four fit in 16 bits. A 1920x1080 picture at (1920, 0)
// gives 0x0780000007800438; a negative x such as -1920 wraps to 0xF880 and stays distinct.
std::uint64_t picture_of(long x, long y, unsigned long width, unsigned long height) {
    return (std::uint64_t(std::uint16_t(x)) << 48) | (std::uint64_t(std::uint16_t(y)) << 32) |
           (std::uint64_t(std::uint16_t(width)) << 16) | std::uint64_t(std::uint16_t(height));
}

}  // namespace

std::vector<ActiveOutput> X11Desktop::outputs() {
    // read_pointer takes the same mutex, as both use the one display connection.
    std::lock_guard lock(mutex);
    std::vector<ActiveOutput> outputs;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources != nullptr) {
        for (int i = 0; i < resources->noutput; ++i) {
            XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
            if (output == nullptr) continue;
            // An output that is unplugged or has no CRTC shows no picture, so it gets no entry.
            if (output->connection == RR_Connected && output->crtc != None) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
                if (crtc != nullptr) {
                    // The name is copied by its length here, before XRRFreeOutputInfo releases it.
                    outputs.push_back({std::string(output->name, std::size_t(output->nameLen)),
                                       picture_of(crtc->x, crtc->y, crtc->width, crtc->height)});
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(output);
        }
        XRRFreeScreenResources(resources);
    }
    // Monitors laid over one another (virtual monitors of one output) mirror as well.
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors != nullptr) {
        // A single monitor has no other to lie over.
        if (count > 1) {
            for (int i = 0; i < count; ++i) {
                char* name = monitors[i].name != None ? XGetAtomName(display, monitors[i].name) : nullptr;
                std::string key = std::string("monitor:") + (name != nullptr ? name : std::to_string(i));
                if (name != nullptr) XFree(name);
                // The flipped top bit keeps a monitor from matching the CRTC it covers: x = 0
                // gives 0x8000 in the top field instead of 0. Two monitors with equal geometry
                // still match.
                outputs.push_back({std::move(key), picture_of(monitors[i].x, monitors[i].y, unsigned(monitors[i].width),
                                                               unsigned(monitors[i].height)) ^ (1ull << 63)});
            }
        }
        XRRFreeMonitors(monitors);
    }
    return outputs;
}

}  // namespace tumbleby::platform::linux_desktop
