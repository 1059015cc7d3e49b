tumbleby_test(url_test SOURCES url_test.cpp DEPS tumbleby_url nlohmann_json::nlohmann_json)
