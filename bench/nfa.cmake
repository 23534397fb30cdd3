# Nondeterministic machines: a long sentence over sets of states against the
# same sentence on the determinised machine's compiled table; the subset
# construction on the n-th-from-the-end family and on random machines; and
# opening a large nondeterministic automaton XML file against a deterministic
# one of the same size.
vostrel_add_bench(nfa_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/nfa_bench.cpp LIBS vostrel_interop)
