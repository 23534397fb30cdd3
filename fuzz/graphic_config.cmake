# The graphics configuration reader on arbitrary bytes: parsing, the item
# table and the error message placeholders.
vostrel_add_fuzzer(graphic_config_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/graphic_config_fuzz.cpp LIBS vostrel_render)
