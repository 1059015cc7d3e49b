tumbleby_test(announcements_test
  SOURCES announcements_test.cpp support/fake_service.cpp
  DEPS tumbleby_announcements tumbleby_analytics tumbleby_platform_fake nlohmann_json::nlohmann_json
  LABELS fake-service)
