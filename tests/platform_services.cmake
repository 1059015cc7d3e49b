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

# Under Xvfb: small programs on the services, each check in its own session (tests/e2e/session.sh).
add_executable(desktop_probe e2e/desktop_probe.cpp)
target_compile_options(desktop_probe PRIVATE ${TUMBLEBY_WARNINGS})
target_link_libraries(desktop_probe PRIVATE tumbleby_platform_linux)
add_executable(status_notifier_watcher e2e/status_notifier_watcher.cpp)
target_compile_options(status_notifier_watcher PRIVATE ${TUMBLEBY_WARNINGS})
target_link_libraries(status_notifier_watcher PRIVATE tumbleby_platform_linux)

# Each check starts its own session with tests/e2e/session.sh.
foreach(check tray_xembed tray_icon context_menu notification shortcut instance secret file_dialog file_drop)
  add_test(NAME e2e.services_${check} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${check}.sh $<TARGET_FILE:desktop_probe>)
endforeach()
add_test(NAME e2e.services_tray_status_notifier
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tray_status_notifier.sh
    $<TARGET_FILE:desktop_probe> $<TARGET_FILE:status_notifier_watcher>)
add_test(NAME e2e.services_deep_link_entry
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/deep_link_entry.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:url_recorder>)
add_test(NAME e2e.services_icon_install COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/icon_install.sh ${PROJECT_SOURCE_DIR})
get_property(services_e2e DIRECTORY PROPERTY TESTS)
list(FILTER services_e2e INCLUDE REGEX "^e2e[.]services_")
# GTK and WebKit keep caches for the process's life: their leak reports are noise here.
set_tests_properties(${services_e2e} PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The desktop picture through GSettings (in-memory backend, the installed GNOME schema) with
# scenes from the fake web service.
tumbleby_test(platform_linux_picture_test
  SOURCES platform_linux_picture_test.cpp support/fake_service.cpp
  DEPS tumbleby_platform_linux tumbleby_wallpaper tumbleby_platform_fake nlohmann_json::nlohmann_json
    PkgConfig::TEST_ASSETS_JPEG
  LABELS fake-service
  ENV GSETTINGS_BACKEND=memory)

# XFCE's desktop picture against a real xfconfd on a private session bus with its own settings
# folder; the bus and the service it started end with the run.
add_executable(platform_linux_xfce_picture_test platform_linux_xfce_picture_test.cpp)
target_include_directories(platform_linux_xfce_picture_test PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_compile_options(platform_linux_xfce_picture_test PRIVATE ${TUMBLEBY_WARNINGS})
target_link_libraries(platform_linux_xfce_picture_test PRIVATE tumbleby_platform_linux tumbleby_wallpaper
  GTest::gtest GTest::gtest_main)
add_test(NAME platform.xfce_picture
  COMMAND sh -c "home=$(mktemp -d) && XDG_CONFIG_HOME=$home XDG_CONFIG_DIRS=$home dbus-run-session -- \"$0\"; rc=$?; rm -rf \"$home\"; exit $rc"
    $<TARGET_FILE:platform_linux_xfce_picture_test>)
set_tests_properties(platform.xfce_picture PROPERTIES LABELS unit TIMEOUT 60)
