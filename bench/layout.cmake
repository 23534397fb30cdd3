# Arranging a machine: 50 states (dot) and 10 000 states over two symbols
# (sfdp), the whole layout against Graphviz's placement alone; dense and
# scattered machines and 1 000 layouts in a row against the placement as it
# was (Graphviz handed every line), all in one run.
vostrel_add_bench(layout_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_bench.cpp LIBS vostrel_layout)
target_include_directories(layout_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
pkg_check_modules(VOSTREL_BENCH_GRAPHVIZ REQUIRED IMPORTED_TARGET libgvc libcgraph)
target_link_libraries(layout_bench PRIVATE PkgConfig::VOSTREL_BENCH_GRAPHVIZ)
