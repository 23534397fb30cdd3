# Minimisation, equivalence and grading: scaling from n/10 to n states, and
# "vostrel-cli grade" on one thread against two, each measured in one run.
vostrel_add_bench(compare_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/compare_bench.cpp LIBS vostrel_model)
target_compile_definitions(compare_bench PRIVATE VOSTREL_CLI="$<TARGET_FILE:vostrel-cli>")
add_dependencies(compare_bench vostrel-cli)
