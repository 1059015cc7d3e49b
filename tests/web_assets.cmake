tumbleby_test(web_assets_test SOURCES web_assets_test.cpp DEPS tumbleby_web_assets)
target_compile_definitions(web_assets_test PRIVATE TUMBLEBY_WEB_DIST="${TUMBLEBY_WEB_DIST}")
