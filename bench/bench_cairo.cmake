# The Cairo backend's drawing benchmarks run a headless editor with the skin compiled in.
kestrel_bench(bench_cairo kestrel_graphics_cairo kestrel_embedded_resources)
target_include_directories(bench_cairo PRIVATE ${PROJECT_SOURCE_DIR}/resources)
