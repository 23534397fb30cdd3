# The editing history on a 100 000-state machine: one undo or redo step of
# each kind of edit against the same move made straight on the model, and
# the memory of 10 000 steps, in one run.
vostrel_add_bench(undo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/undo_bench.cpp LIBS vostrel_app)
target_include_directories(undo_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(undo_bench PRIVATE VOSTREL_PROGRAM_DIR="${VOSTREL_RUNTIME_DIR}")
add_dependencies(undo_bench vostrel_data)
