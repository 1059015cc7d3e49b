/*
 * Hands out the service addresses that the build passes in as macros; they are fixed when the
 * program is compiled.
 */
#include "net/service_config.h"

namespace tumbleby::net {

std::string_view built_in_api_base() { return TUMBLEBY_API_BASE_URL; }
std::string_view built_in_web_base() { return TUMBLEBY_WEB_BASE_URL; }
std::string_view built_in_api_host() { return TUMBLEBY_API_HOST; }
std::string_view built_in_web_domain() { return TUMBLEBY_WEB_DOMAIN; }
std::string_view built_in_gif_domain() { return TUMBLEBY_GIF_DOMAIN; }

}  // namespace tumbleby::net
