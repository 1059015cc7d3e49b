// The placed characters of overlays.json: `OverlaysFile`, `OverlayInstance`, `OverlaySource`,
// `Countdown` and `WornAccessories`. Texts the reader takes unchecked (mode, countdown
// vocabulary) are kept as texts; the operations that change characters keep their values in
// range.
#pragma once

#include "base/json/error.h"
#include "base/json/record.h"
#include "base/json/value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby {

// What a placed character is.
struct OverlaySource {
    std::string asset_id;  // "seed:<slug>", "local:<id>", or as the pages give it
    std::string slug;
    std::string name;
    std::string asset_type;
    std::string origin;  // "builtin" is the one the native side recognises
    json::Value character;  // the character definition, opaque here; may be null
    std::optional<std::string> motion_preset;
    std::optional<std::string> thumbnail_url;
    double width = 0;  // 0: none
    double height = 0;
    bool operator==(const OverlaySource&) const = default;
};

struct Countdown {
    std::string preset;
    std::optional<std::string> title;
    std::string date;  // "YYYY-MM-DD"
    std::string time;  // "HH:MM"
    std::string repeat;
    std::string display;
    bool progress = false;
    bool remind = false;
    std::optional<std::string> since;
    bool operator==(const Countdown&) const = default;
};

struct WornAccessories {
    std::optional<std::string> head;  // a hat id, or none
    bool operator==(const WornAccessories&) const = default;
};

// One placed character.
struct OverlayInstance {
    std::string id;
    OverlaySource source;
    std::string display_id;
    double x = 0;
    double y = 0;
    double size = 0;
    double opacity = 0;
    double speed = 0;
    bool mirror = false;
    bool paused = false;
    bool click_through = false;
    bool locked = false;
    bool always_on_top = false;
    bool pet_mode = false;
    WornAccessories accessories;
    std::optional<Countdown> countdown;
    std::string created_at;  // RFC 3339, local time with milliseconds and offset
    bool operator==(const OverlayInstance&) const = default;
};

struct OverlaysFile {
    std::string mode = "edit";  // "edit" or "play" as stored; read unchecked
    bool all_paused = false;
    std::vector<OverlayInstance> overlays;
    bool operator==(const OverlaysFile&) const = default;
};

OverlaysFile default_overlays_file();

// The text of overlays.json (without a byte-order mark), or the reader's error.
json::Decoded<OverlaysFile> parse_overlays_file(std::string_view text);

// The pretty form of overlays.json.
std::string overlays_text(const OverlaysFile& file);

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<OverlaySource> = record("OverlaySource",
    required("assetId", &OverlaySource::asset_id),
    required("slug", &OverlaySource::slug),
    required("name", &OverlaySource::name),
    required("assetType", &OverlaySource::asset_type),
    required("origin", &OverlaySource::origin),
    required("character", &OverlaySource::character),
    key("motionPreset", &OverlaySource::motion_preset),
    key("thumbnailUrl", &OverlaySource::thumbnail_url),
    key("width", &OverlaySource::width),
    key("height", &OverlaySource::height));

template <>
inline constexpr auto record_of<Countdown> = record("Countdown",
    key("preset", &Countdown::preset),
    key("title", &Countdown::title),
    key("date", &Countdown::date),
    key("time", &Countdown::time),
    key("repeat", &Countdown::repeat),
    key("display", &Countdown::display),
    key("progress", &Countdown::progress),
    key("remind", &Countdown::remind),
    key("since", &Countdown::since));

template <>
inline constexpr auto record_of<WornAccessories> = record("WornAccessories",
    key("head", &WornAccessories::head));

template <>
inline constexpr auto record_of<OverlayInstance> = record("OverlayInstance",
    required("id", &OverlayInstance::id),
    required("source", &OverlayInstance::source),
    required("displayId", &OverlayInstance::display_id),
    required("x", &OverlayInstance::x),
    required("y", &OverlayInstance::y),
    required("size", &OverlayInstance::size),
    required("opacity", &OverlayInstance::opacity),
    required("speed", &OverlayInstance::speed),
    required("mirror", &OverlayInstance::mirror),
    required("paused", &OverlayInstance::paused),
    required("clickThrough", &OverlayInstance::click_through),
    required("locked", &OverlayInstance::locked),
    required("alwaysOnTop", &OverlayInstance::always_on_top),
    required("petMode", &OverlayInstance::pet_mode),
    key("accessories", &OverlayInstance::accessories),
    key("countdown", &OverlayInstance::countdown, omit_empty),
    required("createdAt", &OverlayInstance::created_at));

template <>
inline constexpr auto record_of<OverlaysFile> = record("OverlaysFile",
    key("mode", &OverlaysFile::mode),
    key("allPaused", &OverlaysFile::all_paused),
    key("overlays", &OverlaysFile::overlays));

}  // namespace tumbleby::json
