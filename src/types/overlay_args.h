// The character arguments of the commands: `OverlayPatch` (update_overlay), `AddOverlayInput`
// with its `PositionInput` (add_overlay) and `HitRect` (stage_set_hit_rects). They arrive as
// already parsed values, so a repeated key has kept its last value; the commands check ranges.
#pragma once

#include "base/json/record.h"
#include "types/overlays.h"

#include <optional>
#include <string>
#include <variant>

namespace tumbleby {

// A partial change of a placed character. Missing and null both mean "unchanged", except for
// "countdown", where null removes the countdown.
struct OverlayPatch {
    std::optional<std::string> display_id;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> size;
    std::optional<double> opacity;
    std::optional<double> speed;
    std::optional<bool> mirror;
    std::optional<bool> paused;
    std::optional<bool> click_through;
    std::optional<bool> locked;
    std::optional<bool> always_on_top;
    std::optional<bool> pet_mode;
    std::optional<WornAccessories> accessories;
    std::optional<std::optional<Countdown>> countdown;
};

// The top-left corner of a new character's box, in points from the display's top-left corner.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A named placement ("center", "top-left", "top-right", "bottom-left"; any other name means
// bottom right) or a point.
using PositionInput = std::variant<std::string, Point>;

struct AddOverlayInput {
    OverlaySource source;
    std::optional<std::string> display_id;
    std::optional<PositionInput> position;
    std::optional<double> size;
    std::optional<bool> pet_mode;
    std::optional<std::string> via;  // where in the interface the add started, for analytics
};

// One clickable region of a stage page, in points from the stage window's top-left corner.
struct HitRect {
    std::string id;  // a placed character's id, or "ui:…" for the page's own interface
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const HitRect&) const = default;
};

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<OverlayPatch> = record("OverlayPatch",
    key("displayId", &OverlayPatch::display_id),
    key("x", &OverlayPatch::x),
    key("y", &OverlayPatch::y),
    key("size", &OverlayPatch::size),
    key("opacity", &OverlayPatch::opacity),
    key("speed", &OverlayPatch::speed),
    key("mirror", &OverlayPatch::mirror),
    key("paused", &OverlayPatch::paused),
    key("clickThrough", &OverlayPatch::click_through),
    key("locked", &OverlayPatch::locked),
    key("alwaysOnTop", &OverlayPatch::always_on_top),
    key("petMode", &OverlayPatch::pet_mode),
    key("accessories", &OverlayPatch::accessories),
    key("countdown", &OverlayPatch::countdown));

template <>
inline constexpr auto record_of<Point> = record("Point",
    required("x", &Point::x),
    required("y", &Point::y));

// Tried in order: a text, then a point; anything else fails with one message of its own (the
// point's own complaint is dropped).
template <>
struct Codec<PositionInput> {
    static std::string expected() { return "untagged enum PositionInput"; }
    static void read(detail::Cursor& cursor, PositionInput& out) {
        if (cursor.peek().kind == detail::Kind::string) {
            std::string name;
            Codec<std::string>::read(cursor, name);
            out = std::move(name);
            return;
        }
        detail::Cursor attempt = cursor;
        try {
            Point point;
            Codec<Point>::read(attempt, point);
            out = point;
            cursor = attempt;
            return;
        } catch (detail::Failure&) {
        }
        detail::fail("data did not match any variant of untagged enum PositionInput");
    }
    template <typename W>
    static void write(W& writer, const PositionInput& value) {
        if (const auto* name = std::get_if<std::string>(&value)) {
            writer.string(*name);
        } else {
            Codec<Point>::write(writer, std::get<Point>(value));
        }
    }
};

template <>
inline constexpr auto record_of<AddOverlayInput> = record("AddOverlayInput",
    required("source", &AddOverlayInput::source),
    key("displayId", &AddOverlayInput::display_id),
    key("position", &AddOverlayInput::position),
    key("size", &AddOverlayInput::size),
    key("petMode", &AddOverlayInput::pet_mode),
    key("via", &AddOverlayInput::via));

template <>
inline constexpr auto record_of<HitRect> = record("HitRect",
    required("id", &HitRect::id),
    required("x", &HitRect::x),
    required("y", &HitRect::y),
    required("width", &HitRect::width),
    required("height", &HitRect::height));

}  // namespace tumbleby::json
