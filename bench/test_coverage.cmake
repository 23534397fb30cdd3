# Test suites with coverage and suggestions against evaluation alone, and the
# suggestion pass on a 100 000-state machine.
vostrel_add_bench(test_coverage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_coverage_bench.cpp LIBS vostrel_model)
