tumbleby_test(net_test
  SOURCES net_test.cpp support/fake_service.cpp
  DEPS tumbleby_net nlohmann_json::nlohmann_json
  LABELS fake-service)

# The real program behind the proxy its environment names, with the fake web service.
add_test(NAME e2e.proxy_environment
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/proxy_environment.sh $<TARGET_FILE:tumbleby-test-build>)
set_tests_properties(e2e.proxy_environment PROPERTIES
  LABELS "e2e;fake-service" TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
