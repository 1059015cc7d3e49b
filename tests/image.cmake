pkg_check_modules(TEST_JPEG REQUIRED IMPORTED_TARGET libjpeg libpng)
tumbleby_test(image_test SOURCES image_test.cpp DEPS tumbleby_image PkgConfig::TEST_JPEG)
