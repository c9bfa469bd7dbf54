# The LV2 run against the CLAP process: both built modules, loaded as hosts load them.
kestrel_bench(bench_lv2 kestrel_host ${CMAKE_DL_LIBS})
target_compile_definitions(bench_lv2 PRIVATE KESTREL_LV2_MODULE_PATH="$<TARGET_FILE:kestrel_lv2_module>")
add_dependencies(bench_lv2 kestrel_module kestrel_lv2)
