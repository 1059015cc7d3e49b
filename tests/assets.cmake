pkg_check_modules(TEST_ASSETS_JPEG REQUIRED IMPORTED_TARGET libjpeg)
tumbleby_test(assets_test SOURCES assets_test.cpp DEPS tumbleby_assets tumbleby_platform_fake PkgConfig::TEST_ASSETS_JPEG)
tumbleby_test(assets_sources_test
  SOURCES assets_sources_test.cpp support/fake_service.cpp
  DEPS tumbleby_app tumbleby_platform_fake nlohmann_json::nlohmann_json PkgConfig::TEST_ASSETS_JPEG
  LABELS fake-service)
