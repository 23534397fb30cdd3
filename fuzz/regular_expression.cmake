vostrel_add_fuzzer(regular_expression_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/regular_expression_fuzz.cpp
  LIBS vostrel_model)
