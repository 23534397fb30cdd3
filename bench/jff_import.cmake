# Reading automaton XML files: the subset construction on its worst chain
# against reading a deterministic file of the same size.
vostrel_add_bench(jff_import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/jff_import_bench.cpp LIBS vostrel_interop)
