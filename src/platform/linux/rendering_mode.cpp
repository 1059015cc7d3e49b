#include "platform/linux/rendering_mode.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace tumbleby::platform::linux_desktop {

namespace {

// Mesa reads the variable as a boolean: 1, true, yes, y.
bool mesa_forced_software() {
    const char* value = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (value == nullptr) return false;
    std::string text(value);
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "1" || text == "true" || text == "yes" || text == "y";
}

bool has_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().native().starts_with("renderD")) return true;
    }
    return false;
}

bool has_extension(const char* extensions, std::string_view name) {
    if (extensions == nullptr) return false;
    std::string_view all(extensions);
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find(' ', start);
        if (end == std::string_view::npos) end = all.size();
        if (all.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool gl_is_software() {
    if (mesa_forced_software()) return true;
    // EGL lists its GL devices without making a display or context; Mesa marks its software
    // renderer with an extension of its own.
    auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    std::array<EGLDeviceEXT, 16> devices{};
    EGLint count = 0;
    if (query_devices == nullptr || query_string == nullptr ||
        query_devices(static_cast<EGLint>(devices.size()), devices.data(), &count) != EGL_TRUE) {
        // No device enumeration: without a render node there is no GPU driver to reach.
        return !has_render_node();
    }
    for (EGLint i = 0; i < count; ++i) {
        if (!has_extension(query_string(devices[static_cast<size_t>(i)], EGL_EXTENSIONS), "EGL_MESA_device_software")) return false;
    }
    return true;
}

RenderingFacts machine_rendering_facts() {
    RenderingFacts facts;
    facts.software_gl = gl_is_software();
    facts.webkit = {webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version()};
    if (const char* requested = std::getenv("TUMBLEBY_RENDERING")) facts.requested = requested;
    return facts;
}

namespace {

// Calls `use` with the running WebKit's feature of that name; false when it has none.
template <typename Use>
bool with_feature(const char* name, Use use) {
    bool found = false;
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features) && !found; ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::strcmp(webkit_feature_get_identifier(feature), name) != 0) continue;
        use(feature);
        found = true;
    }
    webkit_feature_list_unref(features);
    return found;
}

}  // namespace

bool has_feature(const char* name) {
    return with_feature(name, [](WebKitFeature*) {});
}

std::vector<FeatureValue> drawing_features(ViewDrawing drawing) {
    switch (drawing) {
        case ViewDrawing::accelerated_damage:
            // The damage drawing is chosen where GL is software. There a GL-drawn canvas (the
            // weather's snow, full screen) costs half as much again as one painted on the CPU
            // and uploaded, and WebKit 2.50's web process now and then aborts (an assertion in
            // Skia's GPU resource cache) while one animates: 3 of 7 winter runs of 30 s, none
            // of 11 with the canvas on the CPU.
            return {{kDamageFeature, true}, {kGpuCanvasFeature, false}};
        case ViewDrawing::accelerated_cpu_painting:
            return {{kGpuPaintingFeature, false}};
        case ViewDrawing::accelerated:
        case ViewDrawing::non_accelerated:
            break;
    }
    return {};
}

bool apply_view_drawing(WebKitSettings* settings, ViewDrawing drawing) {
    // The accelerated drawings keep WebKit's own policy, as every view had before the choice.
    if (drawing == ViewDrawing::non_accelerated) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    bool all_found = true;
    for (const FeatureValue& wanted : drawing_features(drawing)) {
        all_found &= with_feature(wanted.name, [&](WebKitFeature* feature) {
            webkit_settings_set_feature_enabled(settings, feature, wanted.on ? TRUE : FALSE);
        });
    }
    return all_found;
}

}  // namespace tumbleby::platform::linux_desktop
