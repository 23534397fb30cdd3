vostrel_add_fuzzer(translation_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/translation_fuzz.cpp
  LIBS vostrel_base)
