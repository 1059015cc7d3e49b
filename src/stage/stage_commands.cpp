// What the stage commands need of the host: a restarted page's `StageInfo`, a page's
// clickable regions and the pointer position for placing characters.
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "base/json/writer.h"
#include "base/log.h"
#include "stage/geometry.h"
#include "stage/host.h"
#include "stage/weather.h"

namespace tumbleby::stage {

namespace {

struct StageName {
    std::uint32_t index = 0;
    std::string layer;
};

// "stage-" + a 32-bit decimal index (a leading "+" allowed) + "-" + layer.
std::optional<StageName> parse_stage_name(std::string_view label) {
    constexpr std::string_view prefix = "stage-";
    if (label.size() < prefix.size() || !label.starts_with(prefix)) return std::nullopt;
    label.remove_prefix(prefix.size());
    const auto dash = label.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view digits = label.substr(0, dash);
    // std::from_chars accepts no plus sign, so a single one is dropped first: "+3" is read as 3,
    // while "++3" still starts with a plus and is refused below.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    StageName name;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), name.index);
    // Parsing stops at the first character that is no digit, so the end pointer must have reached
    // the end of the text: "3x" is refused, and so is 4294967296, which overflows 32 bits.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // The layer is everything after the first dash and is not checked against the known layers
    // here.
    name.layer = std::string(label.substr(dash + 1));
    return name;
}

// One NaN or infinite member disqualifies the whole rectangle.
bool finite_rect(const HitRect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

bool is_ui_region(const HitRect& rect) { return rect.id.size() >= 3 && rect.id.starts_with("ui:"); }

}  // namespace

// Answers a restarted page from one view of the state: the state stays locked until the JSON is
// written, and the index lock is taken inside it for the lookup alone. Code that needs both must
// take them in this order.
Result<std::string> StageHost::stage_info(std::string_view label) {
    const auto name = parse_stage_name(label);
    if (!name) return make_error("not a stage window");
    stage_ready(label);
    auto state = core_state(app).lock_state();
    std::optional<std::string> display_id;
    {
        std::lock_guard lock(tables);
        // The label is rebuilt from the parsed number because StageIndex::parse takes no plus
        // sign: "stage-+1-top" is looked up as "stage-1-top".
        if (auto found = index.parse("stage-" + std::to_string(name->index) + "-" + name->layer)) display_id = found->first;
    }
    if (!display_id) return make_error("unknown stage");
    // An index outlives its display, so a known label can still name a display that is no longer
    // in the list.
    const auto display = std::ranges::find(state->displays, *display_id, &DisplayInfo::id);
    if (display == state->displays.end()) return make_error("display gone");
    const std::string kind = weather_kind(*state);
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_object();
    writer.key("label");
    writer.string(label);
    writer.key("displayId");
    writer.string(*display_id);
    writer.key("bounds");
    writer.begin_object();
    writer.key("width");
    writer.integer(floor_to_i32(display->work_width));
    writer.key("height");
    writer.integer(floor_to_i32(display->work_height));
    writer.key("scaleFactor");
    writer.floating(display->scale_factor);
    writer.end_object();
    writer.key("layer");
    writer.string(name->layer);
    writer.key("mode");
    writer.string(state->overlays.mode);
    writer.key("hidden");
    writer.boolean(state->manual_hidden || state->auto_hidden);
    writer.key("allPaused");
    writer.boolean(state->overlays.all_paused);
    writer.key("settings");
    json::Codec<AppSettings>::write(writer, stage_settings(*state, kind));
    writer.key("overlays");
    // A layer other than the two known ones matches no character and gives an empty list.
    json::Codec<std::vector<OverlayInstance>>::write(writer,
                                                     overlays_on_stage(state->overlays.overlays, *display_id, name->layer));
    writer.end_object();
    return out;
}

// Swaps in a page's regions and works out the window's mouse handling from them under the runtime
// lock, then logs and applies the result once that lock is released.
void StageHost::receive_hit_rects(std::string_view label, std::vector<HitRect> rects) {
    std::erase_if(rects, [](const HitRect& rect) { return !finite_rect(rect); });
    // Taken before the list is moved into the runtime entry.
    const bool ui_shown = std::ranges::any_of(rects, is_ui_region);
    if (debug_log) {
        std::string listed;
        for (const auto& rect : rects) {
            listed += fmt::format(" {} {},{} {}x{};", rect.id, round_to_i64(rect.x), round_to_i64(rect.y),
                                  round_to_i64(rect.width), round_to_i64(rect.height));
        }
        log("{}: hit rects{}", label, listed);
    }
    Core& core = core_state(app);
    PointerInput input;
    input.edit = core.edit.load();
    input.hidden = core.hidden.load();
    input.held = core.dragging.load();
    if (desktop.pointer != nullptr) {
        // A drag in progress counts as held even when the pointer reads no pressed button; a
        // failed reading leaves the drag flag as the only answer.
        if (auto pointer = desktop.pointer->read_pointer()) input.held = input.held || pointer->left_button;
    }
    std::optional<bool> changed_to;
    std::optional<platform::InputShape> shape;
    {
        std::lock_guard lock(runtime_mutex);
        // A label without a runtime entry stores nothing and leaves both results empty, but the
        // cursor loop is still woken.
        if (auto entry = runtime.find(std::string(label)); entry != runtime.end()) {
            // Compared before the stored flag is overwritten, so only a real change is logged.
            if (entry->second.ui_shown != ui_shown) changed_to = ui_shown;
            entry->second.hit_rects = std::move(rects);
            entry->second.ui_shown = ui_shown;
            // Must follow the two assignments above, as the shape is worked out from the entry's
            // new regions.
            shape = input_shape_for(entry->second, input, entry->second.ignoring_mouse);
        }
    }
    if (changed_to) log("{}: stage UI {}", label, *changed_to ? "shown (clickable in all modes)" : "hidden");
    // The new regions take the mouse now rather than at the cursor loop's next pass: a bubble
    // takes a click from the moment it shows.
    if (shape) apply_input(std::string(label), *shape);
    wake_cursor_loop();
}

std::optional<Point> StageHost::read_cursor() {
    if (desktop.pointer == nullptr) return std::nullopt;
    const auto pointer = desktop.pointer->read_pointer();
    if (!pointer) return std::nullopt;
    return Point{pointer->x, pointer->y};
}

}  // namespace tumbleby::stage
