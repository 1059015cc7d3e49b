tumbleby_benchmark(json_bench SOURCES json_bench.cpp DEPS tumbleby_types)
