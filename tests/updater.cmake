find_package(ZLIB REQUIRED)
tumbleby_test(updater_test
  SOURCES updater_test.cpp
  DEPS tumbleby_updater tumbleby_update_signer tumbleby_stage tumbleby_platform_fake ZLIB::ZLIB)
tumbleby_test(updater_install_test
  SOURCES updater_install_test.cpp support/fake_service.cpp
  DEPS tumbleby_updater tumbleby_update_signer tumbleby_platform_fake nlohmann_json::nlohmann_json ZLIB::ZLIB
  LABELS fake-service)

# The program replaces itself for real under Xvfb: installed as 0.3.16, updated to 0.3.17.
add_test(NAME e2e.update_restart
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/update_restart.sh
    $<TARGET_FILE:tumbleby-test-build> $<TARGET_FILE:update-sign> ${PROJECT_BINARY_DIR})
set_tests_properties(e2e.update_restart PROPERTIES
  LABELS "e2e;fake-service" TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
