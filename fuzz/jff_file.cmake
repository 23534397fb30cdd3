# The automaton XML reader on arbitrary bytes: a refusal always has a reason,
# and an accepted automaton, once written, reads back as the same language.
vostrel_add_fuzzer(jff_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/jff_file_fuzz.cpp LIBS vostrel_interop)
