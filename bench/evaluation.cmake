# Sentence evaluation against a plain dense-table loop, measured in one run.
vostrel_add_bench(evaluation_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/evaluation_bench.cpp LIBS vostrel_model)
