# Loading and saving machine files of growing size (linear cost).
vostrel_add_bench(machine_file_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_file_bench.cpp LIBS vostrel_model)
