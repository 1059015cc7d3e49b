/*
 * Works out which stage windows should exist and keeps the runtime record of those that do. The
 * keys from wanted_stages pass to desired_stages, which drops absent displays and labels the rest
 * through the caller's StageIndex; rebuild_runtime then brings the records in line with the
 * windows that exist. Both the wanted keys and the contents of a stage rest on layer_of, so a
 * character is shown on the stage it asked for. Nothing here takes a lock: the state, the index
 * and the table must be guarded by the caller.
 */
#include "stage/stage_table.h"

#include <algorithm>
#include <charconv>

#include "base/json/json.h"
#include "types/app_settings.h"

namespace tumbleby::stage {

namespace {

// Both views point at string literals, so a kind handed out by decor_kind stays valid for the life
// of the process.
struct DecorEntry {
    std::string_view slug;
    std::string_view kind;
};

constexpr DecorEntry kDecorKinds[] = {
    {"kiraz-agaci", "tree"},        {"yilbasi-agaci-buyuk", "tree"}, {"bonsai", "plant"},
    {"kardan-adam-buyuk", "snowman"}, {"kis-feneri", "lantern"},      {"tas-fener", "lantern"},
    {"hediye-kutulari", "gifts"},   {"torii", "gate"},               {"koinobori", "streamer"},
};

// One matching entry is enough. Entries that are no objects, or whose type is missing or no
// string, are passed over rather than treated as errors.
bool walks(const OverlaySource& source) {
    const json::Value* behaviors = behaviors_of(source);
    if (behaviors == nullptr) return false;
    return std::ranges::any_of(*behaviors, [](const json::Value& behavior) {
        if (!behavior.is_object()) return false;
        auto type = behavior.find("type");
        return type != behavior.end() && type->is_string() &&
               (*type == "gravity" || *type == "random_walk");
    });
}

}  // namespace

// The pointer leads into the source's own JSON, so it holds only while that source lives
// unchanged, and callers must test it for null.
const json::Value* behaviors_of(const OverlaySource& source) {
    const json::Value& character = source.character;
    if (!character.is_object()) return nullptr;
    auto behaviors = character.find("behaviors");
    if (behaviors == character.end() || !behaviors->is_array()) return nullptr;
    return &*behaviors;
}

std::string_view layer_of(const OverlayInstance& overlay) { return overlay.always_on_top ? kTopLayer : kNormalLayer; }

std::string_view decor_kind(std::string_view slug) {
    for (const auto& entry : kDecorKinds) {
        if (entry.slug == slug) return entry.kind;
    }
    // The empty view is what is_decor_slug takes as "no decoration", so an entry in the table must
    // never have an empty kind.
    return {};
}

bool is_decor_slug(const OverlaySource& source) { return !decor_kind(source.slug).empty(); }

// The counter moves only when the display is new, which keeps indexes unique. With a fresh index,
// display A on "normal" gives "stage-0-normal", B on "top" gives "stage-1-top", and A on "top"
// then gives "stage-0-top".
std::string StageIndex::label(const std::string& display_id, std::string_view layer) {
    auto [entry, added] = index.try_emplace(display_id, next);
    if (added) ++next;
    return "stage-" + std::to_string(entry->second) + "-" + std::string(layer);
}

std::optional<std::pair<std::string, std::string>> StageIndex::parse(std::string_view label) const {
    constexpr std::string_view prefix = "stage-";
    if (!label.starts_with(prefix)) return std::nullopt;
    label.remove_prefix(prefix.size());
    const auto dash = label.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::uint32_t number = 0;
    const auto digits = label.substr(0, dash);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Signs, trailing characters, overflow and an empty number are all refused; leading zeros are
    // not, so "01" is read as 1.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    // The map is keyed by display, so the number is searched for; being unique, it matches one
    // display at most.
    for (const auto& [display, value] : index) {
        if (value == number) return std::pair{display, std::string(label.substr(dash + 1))};
    }
    return std::nullopt;
}

// The set merges duplicates, so ten characters on one display and layer ask for one stage.
std::vector<StageKey> wanted_stages(const std::vector<OverlayInstance>& overlays, bool weather_season,
                                    const std::optional<std::string>& celebration_display) {
    std::set<StageKey> wanted;
    for (const auto& overlay : overlays) wanted.insert({overlay.display_id, std::string(layer_of(overlay))});
    if (weather_season) {
        // Displays are gathered first so the set is not extended while it is being walked. Weather
        // adds a top stage only where a character already wants some stage; without characters it
        // opens none.
        std::set<std::string> displays;
        for (const auto& key : wanted) displays.insert(key.display_id);
        for (const auto& display : displays) wanted.insert({display, std::string(kTopLayer)});
    }
    if (celebration_display) {
        // A stage on either layer will do for the celebration; only a display with none gets a top
        // stage.
        const bool has_stage = std::ranges::any_of(wanted, [&](const StageKey& key) {
            return key.display_id == *celebration_display;
        });
        if (!has_stage) wanted.insert({*celebration_display, std::string(kTopLayer)});
    }
    // std::string compares by char_traits<char>, which orders as unsigned bytes.
    return {wanted.begin(), wanted.end()};
}

std::vector<DesiredStage> desired_stages(const std::vector<StageKey>& wanted, const std::vector<DisplayInfo>& displays,
                                         StageIndex& index) {
    std::vector<DesiredStage> desired;
    for (const auto& key : wanted) {
        auto display = std::ranges::find(displays, key.display_id, &DisplayInfo::id);
        // Skipped before label() is called, so an absent display uses up no index.
        if (display == displays.end()) continue;
        desired.push_back({index.label(key.display_id, key.layer), key.display_id, key.layer,
                           work_area_rect(*display), display->scale_factor});
    }
    return desired;
}

std::vector<OverlayInstance> overlays_on_stage(const std::vector<OverlayInstance>& overlays,
                                               std::string_view display_id, std::string_view layer) {
    std::vector<OverlayInstance> on_stage;
    for (const auto& overlay : overlays) {
        if (overlay.display_id == display_id && layer_of(overlay) == layer) on_stage.push_back(overlay);
    }
    return on_stage;
}

// Records of surviving stages are updated in place: the last cursor report, the last sent JSON
// texts, ui_shown and ignoring_mouse carry over, while a new stage starts with the defaults of
// StageRuntime.
void rebuild_runtime(StageRuntimeTable& table, const std::map<std::string, StageWindow>& stages,
                     const std::vector<OverlayInstance>& overlays, const std::vector<DisplayInfo>& displays,
                     bool weather_season) {
    std::erase_if(table, [&](const auto& entry) { return !stages.contains(entry.first); });
    for (const auto& [label, stage] : stages) {
        auto display = std::ranges::find(displays, stage.display_id, &DisplayInfo::id);
        const auto chars = overlays_on_stage(overlays, stage.display_id, stage.layer);
        StageRuntime& runtime = table[label];
        runtime.rect = stage.rect;
        // A window can briefly outlast its display's entry in the list; its scale is then 1.0.
        runtime.scale = display == displays.end() ? 1.0 : display->scale_factor;
        runtime.is_top = stage.layer == kTopLayer;
        runtime.weather_top = runtime.is_top && weather_season;
        // Decorations never count as pets but do count as walkers: a "torii" in pet mode sets
        // has_walker alone, whereas an ordinary character in pet mode with "gravity" sets both
        // flags.
        runtime.has_pet = std::ranges::any_of(chars, [](const OverlayInstance& o) {
            return o.pet_mode && !is_decor_slug(o.source);
        });
        runtime.has_walker = std::ranges::any_of(chars, [](const OverlayInstance& o) {
            return o.pet_mode && (is_decor_slug(o.source) || walks(o.source));
        });
        runtime.click_through_ids.clear();
        for (const auto& o : chars) {
            if (o.click_through) runtime.click_through_ids.insert(o.id);
        }
        // A character's region carries its overlay id, so a character moved to the other layer
        // loses its region on this stage.
        std::erase_if(runtime.hit_rects, [&](const HitRect& rect) {
            if (rect.id.starts_with("ui:")) return false;
            return std::ranges::find(chars, rect.id, &OverlayInstance::id) == chars.end();
        });
    }
}

// Edits a copy, so the state keeps the saved weather and the wallpaper paths. A saved "winter"
// reaches the page as "off" when that is the kind passed in.
AppSettings stage_settings(const CoreState& state, std::string_view weather_kind) {
    AppSettings settings = state.settings;
    settings.weather = std::string(weather_kind);
    settings.wallpaper_original.reset();
    settings.wallpaper_restore.reset();
    return settings;
}

// The five keys are written just as StageHost::stage_info writes them, so a change to one belongs
// in the other too.
std::string build_stage_payload(const CoreState& state, std::string_view display_id, std::string_view layer,
                                std::string_view weather_kind) {
    const AppSettings settings = stage_settings(state, weather_kind);
    std::string out;
    json::CompactWriter writer(out);
    writer.begin_object();
    writer.key("overlays");
    json::Codec<std::vector<OverlayInstance>>::write(writer, overlays_on_stage(state.overlays.overlays, display_id, layer));
    writer.key("mode");
    writer.string(state.overlays.mode);
    writer.key("hidden");
    writer.boolean(state.manual_hidden || state.auto_hidden);
    writer.key("allPaused");
    writer.boolean(state.overlays.all_paused);
    writer.key("settings");
    json::Codec<AppSettings>::write(writer, settings);
    writer.end_object();
    return out;
}

}  // namespace tumbleby::stage
