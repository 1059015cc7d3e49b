# Build settings the program is compiled with. The defaults are the shipped values; a test or
# development build may point them elsewhere (-DTUMBLEBY_API_BASE_URL=...).
set(TUMBLEBY_API_BASE_URL "https://api.tumbleby.app" CACHE STRING "Built-in web-service origin (https, no port, path or trailing /)")
set(TUMBLEBY_WEB_BASE_URL "https://tumbleby.app" CACHE STRING "Built-in web-site origin (https, no port, path or trailing /)")
set(TUMBLEBY_GIF_DOMAIN "giphy.com" CACHE STRING "Domain of the GIF service whose files may be cached")
foreach(base API WEB)
  if(NOT TUMBLEBY_${base}_BASE_URL MATCHES "^https://([a-z0-9.-]+)$")
    message(FATAL_ERROR "TUMBLEBY_${base}_BASE_URL must be https://host without port, path or trailing /")
  endif()
  set(TUMBLEBY_${base}_HOST ${CMAKE_MATCH_1})
endforeach()
# The minisign public key that verifies update archives, as base64 of its two-line key file.
# The default stands in until the release key pair exists; whoever signs releases sets theirs.
set(TUMBLEBY_UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMTNFQzZDM0YxMThEOTlFNApSV1RrbVkwUlAyenNFME56ZHlkWWh5WmU3U2Z6Tk9jQ2Q1ejBQWnpEY0RqOXFBS1JpVDlPNDdHNgo=" CACHE STRING "Update signing public key (base64 of a minisign public key file)")
if(NOT TUMBLEBY_UPDATER_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "TUMBLEBY_UPDATER_PUBKEY must be base64 of a minisign public key file")
endif()

# A development build serves the development content policy and lets the library page fall back
# to a service on loopback over plain http; a release build has neither.
option(TUMBLEBY_DEVELOPMENT_BUILD "Build for development against a local service" OFF)
if(TUMBLEBY_DEVELOPMENT_BUILD)
  add_compile_definitions(TUMBLEBY_DEVELOPMENT_BUILD)
  set(TUMBLEBY_WEB_BUILD_KIND --development)
else()
  set(TUMBLEBY_WEB_BUILD_KIND --release)
endif()
