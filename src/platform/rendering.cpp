#include "platform/rendering.h"

#include <fmt/format.h>

#include <tuple>

namespace tumbleby::platform {

namespace {

// The first release line after the fault was fixed upstream; check this again when newer
// releases reach the distributions.
constexpr EngineVersion kFirstSoundNonAccelerated{2, 52, 0};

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
    return std::tie(webkit.major, webkit.minor, webkit.micro) >=
           std::tie(kFirstSoundNonAccelerated.major, kFirstSoundNonAccelerated.minor, kFirstSoundNonAccelerated.micro);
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
