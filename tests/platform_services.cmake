# The platform's desktop services: portable parts and the fake, then the Linux parts that
# need no display (desktop entries, launch at login, single instance without a bus, opener).
tumbleby_test(platform_services_test
  SOURCES platform_services_test.cpp
  DEPS tumbleby_platform_fake)

add_executable(url_recorder helpers/url_recorder.cpp)
tumbleby_test(platform_linux_services_test
  SOURCES platform_linux_services_test.cpp
  DEPS tumbleby_platform_linux)
target_compile_definitions(platform_linux_services_test PRIVATE URL_RECORDER="$<TARGET_FILE:url_recorder>")
add_dependencies(platform_linux_services_test url_recorder)
