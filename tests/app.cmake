tumbleby_test(app_test SOURCES app_test.cpp DEPS tumbleby_app)
add_dependencies(app_test harness)

# The real program under Xvfb with a private desktop session.
add_test(NAME app.desktop
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/shell_desktop.sh $<TARGET_FILE:tumbleby> $<TARGET_FILE:status_notifier_watcher>)
set_tests_properties(app.desktop PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

tumbleby_test(app_dispatch_test SOURCES app_dispatch_test.cpp DEPS tumbleby_app tumbleby_platform_fake)

# The real program started before the StatusNotifier watcher: its icon follows the watcher.
add_test(NAME e2e.tray_watcher_later
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tray_watcher_later.sh $<TARGET_FILE:tumbleby> $<TARGET_FILE:status_notifier_watcher>)
set_tests_properties(e2e.tray_watcher_later PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# Importing the person's own pictures in the real library window: the file dialog and drops.
add_test(NAME app.library_import
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/library_import.sh $<TARGET_FILE:tumbleby> $<TARGET_FILE:desktop_probe>)
set_tests_properties(app.library_import PROPERTIES LABELS e2e TIMEOUT 240 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# A SIGTERM at each moment of the real program's start-up ends it within a second, stores written.
add_library(stop_probe MODULE e2e/stop_probe.cpp)
target_compile_options(stop_probe PRIVATE ${TUMBLEBY_WARNINGS})
target_link_libraries(stop_probe PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(stop_probe PROPERTIES PREFIX "")
# A sanitizer build's exit waits longer for the start-up work in flight; 3 s still tells a
# caller left waiting out its 5 s for the main thread.
if(TUMBLEBY_SANITIZE)
  set(startup_stop_limit_ms 3000)
else()
  set(startup_stop_limit_ms 1000)
endif()
add_test(NAME app.startup_stop
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/startup_stop.sh $<TARGET_FILE:tumbleby> $<TARGET_FILE:stop_probe>
    ${PROJECT_SOURCE_DIR}/web/seed/catalog.json ${startup_stop_limit_ms})
set_tests_properties(app.startup_stop PROPERTIES LABELS e2e TIMEOUT 240 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The lists of drop-down fields in the real library window follow its theme, also when it changes.
add_test(NAME app.library_theme COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/library_theme.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(app.library_theme PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
