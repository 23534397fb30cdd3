# Assignments: the window's check with the hint search on 50 states x 26
# symbols, and "vostrel-cli grade --task" on 10 000 submissions with one
# thread against two, each measured in one run.
vostrel_add_bench(task_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_bench.cpp LIBS vostrel_model)
target_compile_definitions(task_bench PRIVATE VOSTREL_CLI="$<TARGET_FILE:vostrel-cli>")
add_dependencies(task_bench vostrel-cli)
