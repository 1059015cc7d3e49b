tumbleby_test(wallpaper_test
  SOURCES wallpaper_test.cpp support/fake_service.cpp
  DEPS tumbleby_wallpaper tumbleby_platform_fake nlohmann_json::nlohmann_json PkgConfig::TEST_ASSETS_JPEG
  LABELS fake-service)
