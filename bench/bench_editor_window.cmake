# The editor of the built module in a window of a private Xvfb; a plain program (it measures
# CPU time over seconds of a host's main loop, which Google Benchmark does not model).
find_package(X11 REQUIRED)
add_executable(bench_editor_window bench_editor_window.cpp ${PROJECT_SOURCE_DIR}/tests/support/XvfbServer.cpp)
target_include_directories(bench_editor_window PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_editor_window PRIVATE kestrel_host X11::X11 X11::Xdamage Threads::Threads)
target_compile_definitions(bench_editor_window PRIVATE KESTREL_MODULE_PATH="$<TARGET_FILE:kestrel_module>")
add_dependencies(bench_editor_window kestrel_module)
