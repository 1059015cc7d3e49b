tumbleby_test(stage_test SOURCES stage_test.cpp stage_host_test.cpp DEPS tumbleby_stage tumbleby_platform_fake tumbleby_store)

# End-to-end checks of the stage windows under Xvfb (tests/e2e/stage_*.sh on the shared session).
add_executable(stage_probe e2e/stage_probe.cpp)
target_compile_options(stage_probe PRIVATE ${TUMBLEBY_WARNINGS})
target_include_directories(stage_probe PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(stage_probe PRIVATE tumbleby_app tumbleby_stage tumbleby_platform_linux tumbleby_config)
foreach(check platforms window clickthrough autohide meeting displays no_compositor rendering)
  add_test(NAME e2e.stage_${check} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/stage_${check}.sh $<TARGET_FILE:stage_probe>)
  set_tests_properties(e2e.stage_${check} PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# The real program's window tracker with the library window over another window.
add_test(NAME e2e.covered_edges COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/covered_edges.sh $<TARGET_FILE:tumbleby-test-build>)
set_tests_properties(e2e.covered_edges PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The real program on the desktop: what a person meets with the stage windows.
foreach(check clicks workspaces monitors drag adds)
  add_test(NAME e2e.desktop_${check}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_${check}.sh $<TARGET_FILE:tumbleby> ${PROJECT_SOURCE_DIR}/web/seed/catalog.json)
  set_tests_properties(e2e.desktop_${check} PROPERTIES LABELS e2e TIMEOUT 240 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# The real program: a stage whose web process is killed comes back, a few times a minute.
add_test(NAME e2e.stage_web_process
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/stage_web_process.sh $<TARGET_FILE:tumbleby>
          $<TARGET_FILE:status_notifier_watcher> ${PROJECT_SOURCE_DIR}/web/seed/catalog.json)
set_tests_properties(e2e.stage_web_process PROPERTIES LABELS e2e TIMEOUT 180 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
