# The render benchmark drives the built kestrel-render; it needs no benchmark library.
add_executable(bench_render bench_render.cpp)
target_compile_definitions(bench_render PRIVATE KESTREL_RENDER_PATH="$<TARGET_FILE:kestrel-render>")
add_dependencies(bench_render kestrel-render)
