# The editor benchmarks open Kestrel's real editor on the headless Cairo context with the
# embedded skin.
kestrel_bench(bench_editor kestrel_plugin kestrel_adapter kestrel_embedded_resources)
target_include_directories(bench_editor PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/editor)
