# The module benchmark loads the built Kestrel.clap through the host library.
kestrel_bench(bench_module kestrel_host)
add_dependencies(bench_module kestrel_module)
