# vostrel-cli as a whole process against a plain C program running a dense
# transition table over the same input.
add_executable(dense_baseline ${CMAKE_CURRENT_LIST_DIR}/dense_baseline.c)
set_target_properties(dense_baseline PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

vostrel_add_bench(cli_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_bench.cpp LIBS vostrel_model)
target_compile_definitions(cli_bench PRIVATE
  VOSTREL_CLI="$<TARGET_FILE:vostrel-cli>"
  DENSE_BASELINE="$<TARGET_FILE:dense_baseline>")
add_dependencies(cli_bench vostrel-cli dense_baseline)
