tumbleby_test(pals_test
  SOURCES pals_test.cpp support/fake_service.cpp
  DEPS tumbleby_pals tumbleby_app tumbleby_platform_fake nlohmann_json::nlohmann_json
  LABELS fake-service)
