tumbleby_test(analytics_test
  SOURCES analytics_test.cpp support/fake_service.cpp
  DEPS tumbleby_analytics tumbleby_app tumbleby_platform_fake nlohmann_json::nlohmann_json
  LABELS fake-service)
