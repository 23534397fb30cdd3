# The test file reader on arbitrary bytes, with a write and reread of what it
# accepts and a run of the tests on a small machine.
vostrel_add_fuzzer(test_suite_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_suite_fuzz.cpp LIBS vostrel_model)
