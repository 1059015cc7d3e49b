tumbleby_benchmark(app_state_bench SOURCES app_state_bench.cpp DEPS tumbleby_app tumbleby_platform_fake tumbleby_store
  nlohmann_json::nlohmann_json)
target_include_directories(app_state_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
