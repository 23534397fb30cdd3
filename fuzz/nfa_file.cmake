# The machine file's second form (nondeterministic and named machines) on
# arbitrary bytes: runs over sets of states against the subset machine, and a
# save and reload of whatever the reader accepts.
vostrel_add_fuzzer(nfa_file_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/nfa_file_fuzz.cpp LIBS vostrel_model)
