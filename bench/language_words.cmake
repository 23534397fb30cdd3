# The first sentences of a machine whose shortest sentence is long and whose
# prefixes fill a wide part of it, against building its run table.
vostrel_add_bench(language_words_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/language_words_bench.cpp LIBS vostrel_model)
