// Which stage windows must exist: one per display and layer in use, with its label, and the
// per-stage runtime record that the cursor loop, the window tracker and the tick loop read.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "core/core.h"
#include "stage/geometry.h"
#include "types/overlay_args.h"
#include "types/overlays.h"

namespace tumbleby::stage {

inline constexpr std::string_view kNormalLayer = "normal";
inline constexpr std::string_view kTopLayer = "top";

// The layer a character belongs to.
std::string_view layer_of(const OverlayInstance& overlay);

// The character's list of behaviour entries; none when it has no such list.
const json::Value* behaviors_of(const OverlaySource& source);

// One of the nine built-in decorations.
bool is_decor_slug(const OverlaySource& source);
// The decor kind of a slug ("tree", "lantern", ...), or empty.
std::string_view decor_kind(std::string_view slug);

// Stage indexes: one per display, handed out in order and never taken back, so a display
// that is unplugged and plugged in again keeps its label for the life of the process.
class StageIndex {
public:
    // "stage-" + index + "-" + layer; may hand out a new index.
    std::string label(const std::string& display_id, std::string_view layer);
    // The display id and layer of a label made here; none for any other text.
    std::optional<std::pair<std::string, std::string>> parse(std::string_view label) const;

private:
    std::map<std::string, std::uint32_t> index;
    std::uint32_t next = 0;
};

struct StageKey {
    std::string display_id;
    std::string layer;
    auto operator<=>(const StageKey&) const = default;
};

// The stages the characters, the weather and a birthday celebration want, sorted by display
// id and layer as raw bytes.
std::vector<StageKey> wanted_stages(const std::vector<OverlayInstance>& overlays, bool weather_season,
                                    const std::optional<std::string>& celebration_display);

struct DesiredStage {
    std::string label;
    std::string display_id;
    std::string layer;
    PhysRect rect;  // the display's work area
    double scale = 1.0;
};

// The wanted stages whose display is in the list, labelled.
std::vector<DesiredStage> desired_stages(const std::vector<StageKey>& wanted, const std::vector<DisplayInfo>& displays,
                                         StageIndex& index);

// One stage window that exists.
struct StageWindow {
    std::string label;
    std::string display_id;
    std::string layer;
    PhysRect rect;
};

// What the cursor loop last sent a stage: nothing since the last reset, null, or a point.
struct CursorReport {
    enum class Kind { nothing_sent, null, point };
    Kind kind = Kind::nothing_sent;
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const CursorReport&) const = default;
};

struct StageRuntime {
    CursorReport last_cursor;
    std::vector<HitRect> hit_rects;  // page coordinates
    std::string last_platforms_json;
    std::string last_window_rects_json;
    std::optional<MonoTime> last_cursor_at;
    std::set<std::string> click_through_ids;
    PhysRect rect;
    double scale = 1.0;
    bool has_pet = false;
    bool has_walker = false;
    bool weather_top = false;
    bool ui_shown = false;
    bool is_top = false;
    bool ignoring_mouse = true;
};

using StageRuntimeTable = std::map<std::string, StageRuntime>;

// Brings the runtime table in line with the stage windows: entries of gone stages are
// dropped, new ones made, flags and click-through ids recomputed, and the hit rects of
// characters no longer on the stage pruned. The page's own interface regions ("ui:") stay:
// the page re-reports its regions only when they change, so dropping them would leave its
// buttons unclickable until then.
void rebuild_runtime(StageRuntimeTable& table, const std::map<std::string, StageWindow>& stages,
                     const std::vector<OverlayInstance>& overlays, const std::vector<DisplayInfo>& displays,
                     bool weather_season);

// The characters of one stage, in the state's order.
std::vector<OverlayInstance> overlays_on_stage(const std::vector<OverlayInstance>& overlays,
                                               std::string_view display_id, std::string_view layer);

// The "tumbleby://stage-update" payload of one stage (the state locked by the caller):
// {overlays, mode, hidden, allPaused, settings}; the settings carry the effective weather
// kind and no wallpaper paths.
// The settings as a stage page sees them: the weather in force, no wallpaper bookkeeping.
AppSettings stage_settings(const CoreState& state, std::string_view weather_kind);

std::string build_stage_payload(const CoreState& state, std::string_view display_id, std::string_view layer,
                                std::string_view weather_kind);

}  // namespace tumbleby::stage
