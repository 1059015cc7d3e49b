tumbleby_benchmark(net_bench
  SOURCES net_bench.cpp ${PROJECT_SOURCE_DIR}/tests/support/fake_service.cpp
  DEPS tumbleby_net nlohmann_json::nlohmann_json)
target_include_directories(net_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
