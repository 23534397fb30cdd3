# The assignment reader on arbitrary bytes, with a write and reread of what
# it accepts and a grading of the reference against itself.
vostrel_add_fuzzer(task_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/task_file_fuzz.cpp LIBS vostrel_model)
