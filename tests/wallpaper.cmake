tumbleby_test(wallpaper_test
  SOURCES wallpaper_test.cpp support/fake_service.cpp
  DEPS tumbleby_wallpaper tumbleby_platform_fake nlohmann_json::nlohmann_json PkgConfig::TEST_ASSETS_JPEG
  LABELS fake-service)

# The real program under Xvfb on a session that says it is XFCE.
add_test(NAME app.desktop_picture_prune
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/desktop_picture_prune.sh $<TARGET_FILE:tumbleby>)
set_tests_properties(app.desktop_picture_prune PROPERTIES LABELS e2e TIMEOUT 150 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
