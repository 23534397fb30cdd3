# Arranging a machine: 50 states (dot) and 10 000 states over two symbols
# (sfdp), the whole layout against Graphviz's placement alone in one run.
vostrel_add_bench(layout_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout_bench.cpp LIBS vostrel_layout)
target_include_directories(layout_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
