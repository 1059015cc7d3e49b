tumbleby_benchmark(base_bench SOURCES base_bench.cpp DEPS tumbleby_base)
