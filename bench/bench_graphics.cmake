# The graphics benchmarks run on the headless recording context of the graphics tests.
kestrel_bench(bench_graphics kestrel_graphics)
target_include_directories(bench_graphics PRIVATE ${PROJECT_SOURCE_DIR}/tests/graphics)
