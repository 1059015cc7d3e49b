tumbleby_test(config_test SOURCES config_test.cpp DEPS tumbleby_config)
