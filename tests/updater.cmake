find_package(ZLIB REQUIRED)
tumbleby_test(updater_test
  SOURCES updater_test.cpp
  DEPS tumbleby_updater tumbleby_update_signer tumbleby_platform_fake ZLIB::ZLIB)
tumbleby_test(updater_install_test
  SOURCES updater_install_test.cpp support/fake_service.cpp
  DEPS tumbleby_updater tumbleby_update_signer tumbleby_platform_fake nlohmann_json::nlohmann_json ZLIB::ZLIB
  LABELS fake-service)
