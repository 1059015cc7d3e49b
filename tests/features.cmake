tumbleby_test(features_test
  SOURCES features_test.cpp support/fake_service.cpp
  DEPS tumbleby_features tumbleby_platform_fake nlohmann_json::nlohmann_json
  LABELS fake-service)
