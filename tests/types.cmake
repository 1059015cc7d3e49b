tumbleby_test(types_test SOURCES types_test.cpp DEPS tumbleby_types)
