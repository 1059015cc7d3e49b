// What the program knows of an available update; the state snapshot and the update event
// carry it in compact form.
#pragma once

#include "base/json/record.h"

#include <optional>
#include <string>

namespace tumbleby {

struct UpdateState {
    bool available = false;
    std::optional<std::string> version;
    std::optional<std::string> notes;
    std::optional<double> progress;  // percent
    std::optional<std::string> error;
    bool store = false;
    bool operator==(const UpdateState&) const = default;
};

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<UpdateState> = record("UpdateState",
    key("available", &UpdateState::available),
    key("version", &UpdateState::version),
    key("notes", &UpdateState::notes),
    key("progress", &UpdateState::progress),
    key("error", &UpdateState::error),
    key("store", &UpdateState::store));

}  // namespace tumbleby::json
