// The records of the smaller store files: install.json (`InstallFile`), account.json
// (`AccountState`) with the credential-store secret `Stored`, library.json (`LocalAsset`) with
// `LocalAssetPatch`, announcements.json (`AnnouncementsFile`) with the service's
// `Announcement`, birthday.json (`BirthdayFile`), flags.json (`FeatureFlags`) and
// analytics-queue.json (generic events). Every key is written every time, in table order.
#pragma once

#include "base/json/json.h"
#include "base/json/record.h"
#include "base/json/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tumbleby {

struct InstallFile {
    std::string install_id;    // UUID v4, names the credential-store entry
    std::string first_run_at;  // RFC 3339 UTC with milliseconds and Z
    bool tips_shown = false;
    std::uint64_t launches = 0;
    bool operator==(const InstallFile&) const = default;
};

// The signed-in account; every text absent when nobody is signed in. The token lives in the
// credential store; account.json holds it only while no credential store answers.
struct AccountState {
    std::optional<std::string> token;
    std::optional<std::string> user_id;
    std::optional<std::string> email;
    std::optional<std::string> username;
    bool is_anonymous = true;
    bool operator==(const AccountState&) const = default;
};

// The password text of the account token's credential-store entry (compact JSON).
struct Stored {
    std::optional<std::string> user_id;
    std::string token;
    bool operator==(const Stored&) const = default;
};

struct LocalAsset {
    std::string id;
    std::string name;
    std::string path;  // inside the data directory's library folder
    std::string asset_type;
    std::uint64_t file_size = 0;
    double width = 0;
    double height = 0;
    std::optional<std::string> motion_preset;
    std::optional<std::vector<std::string>> frames;
    std::optional<double> fps;
    std::string created_at;
    bool operator==(const LocalAsset&) const = default;
};

struct LocalAssetPatch {
    std::optional<std::string> name;                         // null: unchanged
    std::optional<std::optional<std::string>> motion_preset;  // null: remove it
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> fps;
};

struct AnnouncementsFile {
    std::vector<std::string> seen;
    std::vector<std::string> bubbled;
    std::optional<std::string> last_shown_at;
    std::uint32_t v = 0;  // 2 after every load
    bool operator==(const AnnouncementsFile&) const = default;
};

// A value whose null reads as its default (the service sends null for "nothing").
template <typename T>
struct NullAsDefault {
    T value{};
    bool operator==(const NullAsDefault&) const = default;
};

// One announcement as the web service sends it; never stored in a file.
struct Announcement {
    std::string id;
    std::string title;
    NullAsDefault<std::string> body;
    std::optional<std::string> emoji;
    std::optional<std::string> cta_label;
    std::optional<std::string> cta_target;
    std::optional<std::string> image_url;
    NullAsDefault<std::string> starts_at;
    std::optional<std::string> ends_at;
    NullAsDefault<std::uint32_t> priority;
    bool operator==(const Announcement&) const = default;
};

struct BirthdayFile {
    std::string celebrated_on;
    std::string reminded_on;
    std::vector<std::string> reminded;  // friends already wished
    bool operator==(const BirthdayFile&) const = default;
};

// Flag name to value, ascending by name.
using FeatureFlags = std::map<std::string, bool>;
// The queued analytics events, oldest first, each kept as it was made.
using AnalyticsEvents = std::vector<json::Value>;

}  // namespace tumbleby

namespace tumbleby::json {

template <typename T>
struct Codec<NullAsDefault<T>> {
    static std::string expected() { return Codec<T>::expected(); }
    static void read(detail::Cursor& cursor, NullAsDefault<T>& out) {
        if (cursor.peek().kind == detail::Kind::null) {
            cursor.next();
            out.value = T{};
            return;
        }
        Codec<T>::read(cursor, out.value);
    }
    template <typename W>
    static void write(W& writer, const NullAsDefault<T>& value) {
        Codec<T>::write(writer, value.value);
    }
};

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
inline constexpr auto record_of<Stored> = record("Stored",
    key("userId", &Stored::user_id),
    required("token", &Stored::token));

template <>
inline constexpr auto record_of<LocalAsset> = record("LocalAsset",
    required("id", &LocalAsset::id),
    required("name", &LocalAsset::name),
    required("path", &LocalAsset::path),
    required("assetType", &LocalAsset::asset_type),
    required("fileSize", &LocalAsset::file_size),
    required("width", &LocalAsset::width),
    required("height", &LocalAsset::height),
    key("motionPreset", &LocalAsset::motion_preset),
    key("frames", &LocalAsset::frames),
    key("fps", &LocalAsset::fps),
    required("createdAt", &LocalAsset::created_at));

template <>
inline constexpr auto record_of<LocalAssetPatch> = record("LocalAssetPatch",
    key("name", &LocalAssetPatch::name),
    key("motionPreset", &LocalAssetPatch::motion_preset),
    key("width", &LocalAssetPatch::width),
    key("height", &LocalAssetPatch::height),
    key("fps", &LocalAssetPatch::fps));

template <>
inline constexpr auto record_of<AnnouncementsFile> = record("AnnouncementsFile",
    key("seen", &AnnouncementsFile::seen),
    key("bubbled", &AnnouncementsFile::bubbled),
    key("lastShownAt", &AnnouncementsFile::last_shown_at),
    key("v", &AnnouncementsFile::v));

template <>
inline constexpr auto record_of<Announcement> = record("Announcement",
    required("id", &Announcement::id),
    required("title", &Announcement::title),
    key("body", &Announcement::body),
    key("emoji", &Announcement::emoji),
    key("ctaLabel", &Announcement::cta_label),
    key("ctaTarget", &Announcement::cta_target),
    key("imageUrl", &Announcement::image_url),
    key("startsAt", &Announcement::starts_at),
    key("endsAt", &Announcement::ends_at),
    key("priority", &Announcement::priority));

template <>
inline constexpr auto record_of<BirthdayFile> = record("BirthdayFile",
    key("celebratedOn", &BirthdayFile::celebrated_on),
    key("remindedOn", &BirthdayFile::reminded_on),
    key("reminded", &BirthdayFile::reminded));

}  // namespace tumbleby::json

namespace tumbleby {

// The built-in feature flags, under the flags of flags.json and of the web service.
inline FeatureFlags feature_flag_defaults() {
    return {
        {"seasonal_events_enabled", true}, {"public_uploads_enabled", true},
        {"scenes_enabled", true},          {"pet_behaviors_enabled", true},
        {"creator_profiles_enabled", true}, {"analytics_enabled", true},
        {"ai_generation_enabled", false},  {"weather_enabled", true},
        {"wallpapers_enabled", true},
    };
}

}  // namespace tumbleby
