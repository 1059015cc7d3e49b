// The web service the program ships with. Build settings (CMake cache variables
// TUMBLEBY_API_BASE_URL, TUMBLEBY_WEB_BASE_URL, TUMBLEBY_GIF_DOMAIN); the defaults are the
// production values. Tests never change these: they point requests at the fake service
// themselves and reach it through the client's test access.
#pragma once

#include <string_view>

namespace tumbleby::net {

std::string_view built_in_api_base();    // "https://api.tumbleby.app", no trailing "/"
std::string_view built_in_web_base();    // "https://tumbleby.app"
std::string_view built_in_api_host();    // the API base's host
std::string_view built_in_web_domain();  // the web base's host
std::string_view built_in_gif_domain();  // the GIF service's domain

}  // namespace tumbleby::net
