// Records of install.json and account.json and the update state, as the shell needs them
// until the records module provides its own; the keys and their order are those of the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json/record.h"

namespace tumbleby {

struct InstallFile {
    std::string install_id;
    std::string first_run_at;
    bool tips_shown = false;
    std::uint64_t launches = 0;
};

struct AccountState {
    std::optional<std::string> token;
    std::optional<std::string> user_id;
    std::optional<std::string> email;
    std::optional<std::string> username;
    bool is_anonymous = true;
    bool operator==(const AccountState&) const = default;
};

struct UpdateState {
    bool available = false;
    std::optional<std::string> version;
    std::optional<std::string> notes;
    std::optional<double> progress;
    std::optional<std::string> error;
    bool store = false;
};

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<InstallFile> = record("InstallFile",
    key("installId", &InstallFile::install_id),
    key("firstRunAt", &InstallFile::first_run_at),
    key("tipsShown", &InstallFile::tips_shown),
    key("launches", &InstallFile::launches));

template <>
inline constexpr auto record_of<AccountState> = record("AccountState",
    key("token", &AccountState::token),
    key("userId", &AccountState::user_id),
    key("email", &AccountState::email),
    key("username", &AccountState::username),
    key("isAnonymous", &AccountState::is_anonymous));

template <>
inline constexpr auto record_of<UpdateState> = record("UpdateState",
    key("available", &UpdateState::available),
    key("version", &UpdateState::version),
    key("notes", &UpdateState::notes),
    key("progress", &UpdateState::progress),
    key("error", &UpdateState::error),
    key("store", &UpdateState::store));

}  // namespace tumbleby::json
