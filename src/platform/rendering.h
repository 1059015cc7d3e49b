// How web views draw: chosen once at start from what the machine offers.
//
// On software GL (llvmpipe: Xvfb and every machine without a GPU driver) WebKit's accelerated
// mode redraws a whole view through GL on every animation frame, which costs cores. The
// non-accelerated mode costs about a tenth, but on a transparent page WebKitGTK 2.50 blends
// partial updates over the previous frame (trails behind what moves), and 2.54 draws only what
// changed in a frame (a character standing still beside one that walks is lost); opaque views
// (the library) are drawn correctly by every release. So on software GL the library always
// draws without GL, and the stages do on 2.52, the line seen to draw them right; every other
// line, and one not seen yet, keeps them accelerated with
// WebKit's damage tracking, which recomposites only the box around what changed in a frame
// and halves the cost. On its own it loses content on a transparent page (WebKit clears the
// whole buffer and repaints only that box, so a character standing still beside one that
// walks vanishes); the stage page keeps every frame's box around all it shows
// (web/src/stage/stage/extent_marks.ts), so only the stages use it. Where a GPU composites,
// WebKit's accelerated mode stays for every view.
//
// "cpu-painting" (layers painted on the CPU, composited with GL) is there to compare: it saved
// about a tenth on llvmpipe, and nothing more beside damage tracking.
#pragma once

#include <optional>
#include <string>

namespace tumbleby::platform {

enum class ViewDrawing {
    accelerated,               // WebKit's default
    accelerated_cpu_painting,  // layers painted on the CPU, composited with GL
    accelerated_damage,        // accelerated, recompositing only the damaged regions
    non_accelerated,           // painted on the CPU, no GL
};

struct EngineVersion {
    unsigned major = 0, minor = 0, micro = 0;
};

struct RenderingFacts {
    bool software_gl = true;
    EngineVersion webkit;
    // The TUMBLEBY_RENDERING environment variable (for tests and comparisons), when set.
    std::optional<std::string> requested;
};

struct RenderingChoice {
    ViewDrawing stages = ViewDrawing::accelerated;   // transparent views
    ViewDrawing library = ViewDrawing::accelerated;  // opaque views
    // The one line the program logs about it, e.g. "rendering: stages accelerated+damage,
    // library non-accelerated (software GL, WebKit 2.50.6)".
    std::string log_line;
    // Set when TUMBLEBY_RENDERING held a value we do not know (the default is used then).
    std::optional<std::string> warning;
};

// True for the WebKit release lines whose non-accelerated mode draws transparent pages right.
bool non_accelerated_is_sound_on_transparent(EngineVersion webkit);

// The values TUMBLEBY_RENDERING takes: "auto" (the default), "accelerated", "cpu-painting",
// "damage" or "non-accelerated" (alias "cheap"); all but "auto" set every view.
RenderingChoice choose_rendering(const RenderingFacts& facts);

// "accelerated", "accelerated+cpu-painting", "accelerated+damage", "non-accelerated".
const char* drawing_name(ViewDrawing drawing);

}  // namespace tumbleby::platform
