tumbleby_test(net_test
  SOURCES net_test.cpp support/fake_service.cpp
  DEPS tumbleby_net nlohmann_json::nlohmann_json
  LABELS fake-service)
