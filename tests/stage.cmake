tumbleby_test(stage_test SOURCES stage_test.cpp DEPS tumbleby_stage)
