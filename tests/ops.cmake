tumbleby_test(ops_test SOURCES ops_test.cpp DEPS tumbleby_ops tumbleby_app tumbleby_platform_fake tumbleby_store)
tumbleby_test(ops_harness_test SOURCES ops_harness_test.cpp DEPS tumbleby_base)
add_dependencies(ops_harness_test harness)

# The real program with built-in characters under Xvfb with a private desktop session.
add_test(NAME e2e.characters_desktop
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/characters_desktop.sh $<TARGET_FILE:tumbleby>
          $<TARGET_FILE:status_notifier_watcher> ${PROJECT_SOURCE_DIR}/web/seed/catalog.json)
set_tests_properties(e2e.characters_desktop PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The real program draws still and walking characters right in the mode it picks by itself.
add_test(NAME e2e.characters_drawing
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/characters_drawing.sh $<TARGET_FILE:tumbleby> ${PROJECT_SOURCE_DIR}/web/seed/catalog.json)
set_tests_properties(e2e.characters_drawing PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
