/*
 * Builds default settings and converts settings to and from JSON text, using the record tables in
 * the header.
 */
#include "types/app_settings.h"

#include "base/json/file.h"
#include "base/json/json.h"

namespace tumbleby {

std::string_view production_api_base_url() { return TUMBLEBY_API_BASE_URL; }
std::string_view production_web_base_url() { return TUMBLEBY_WEB_BASE_URL; }

// Empty braces run the member initialisers, so a default is changed in the struct, not here.
AppSettings default_settings() { return {}; }
Shortcuts default_shortcuts() { return {}; }
BreakBuddy default_break_buddy() { return {}; }
ActiveHours default_active_hours() { return {}; }

json::Decoded<AppSettings> parse_app_settings(std::string_view text) { return json::read_text<AppSettings>(text); }

std::string settings_text(const AppSettings& settings) { return json::write_pretty(settings); }

// Takes no lock, so the caller must keep two writes of one path apart.
Status write_settings(const std::filesystem::path& path, const AppSettings& settings) {
    return json::write_file_replacing(path, settings_text(settings));
}

}  // namespace tumbleby
