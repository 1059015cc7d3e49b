tumbleby_test(json_test SOURCES json_test.cpp DEPS tumbleby_json)
