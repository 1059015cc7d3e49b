#include "platform/rendering.h"

#include <fmt/format.h>

#include <algorithm>

namespace tumbleby::platform {

namespace {

// The release lines whose non-accelerated mode was seen to draw a transparent page right: still
// and moving content whole, no trails. 2.50 blends partial updates over the previous frame
// (trails); 2.54 loses still content outside what moved in a frame. A line not seen yet,
// newer ones included, gets damage tracking, which every line tried draws right.
constexpr EngineVersion kSoundNonAcceleratedLines[] = {{2, 52, 0}};

std::optional<ViewDrawing> requested_drawing(const std::string& value) {
    if (value == "accelerated") return ViewDrawing::accelerated;
    if (value == "cpu-painting") return ViewDrawing::accelerated_cpu_painting;
    if (value == "damage") return ViewDrawing::accelerated_damage;
    if (value == "non-accelerated" || value == "cheap") return ViewDrawing::non_accelerated;
    return std::nullopt;
}

RenderingChoice machine_default(const RenderingFacts& facts) {
    if (!facts.software_gl) return {ViewDrawing::accelerated, ViewDrawing::accelerated, {}, {}};
    const ViewDrawing stages =
        non_accelerated_is_sound_on_transparent(facts.webkit) ? ViewDrawing::non_accelerated : ViewDrawing::accelerated_damage;
    return {stages, ViewDrawing::non_accelerated, {}, {}};
}

}  // namespace

bool non_accelerated_is_sound_on_transparent(EngineVersion webkit) {
    return std::ranges::any_of(kSoundNonAcceleratedLines, [&](const EngineVersion& line) {
        return webkit.major == line.major && webkit.minor == line.minor;
    });
}

const char* drawing_name(ViewDrawing drawing) {
    switch (drawing) {
        case ViewDrawing::accelerated: return "accelerated";
        case ViewDrawing::accelerated_cpu_painting: return "accelerated+cpu-painting";
        case ViewDrawing::accelerated_damage: return "accelerated+damage";
        case ViewDrawing::non_accelerated: return "non-accelerated";
    }
    return "accelerated";
}

RenderingChoice choose_rendering(const RenderingFacts& facts) {
    RenderingChoice choice = machine_default(facts);
    std::string reason;
    if (facts.requested && !facts.requested->empty() && *facts.requested != "auto") {
        if (const auto drawing = requested_drawing(*facts.requested)) {
            choice.stages = choice.library = *drawing;
            reason = fmt::format("TUMBLEBY_RENDERING={}; ", *facts.requested);
        } else {
            choice.warning = fmt::format(
                "rendering: unknown TUMBLEBY_RENDERING value \"{}\" (auto, accelerated, cpu-painting, damage or "
                "non-accelerated): the machine's default is used",
                *facts.requested);
        }
    }
    choice.log_line = fmt::format("rendering: stages {}, library {} ({}{} GL, WebKit {}.{}.{})", drawing_name(choice.stages),
                                  drawing_name(choice.library), reason, facts.software_gl ? "software" : "hardware",
                                  facts.webkit.major, facts.webkit.minor, facts.webkit.micro);
    return choice;
}

}  // namespace tumbleby::platform
