# The command table and the argument records: the dispatcher's data and mechanism, without
# the command bodies, which the application fills into the table's slots.
add_library(zarevo_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp)
target_include_directories(zarevo_commands PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(zarevo_commands PUBLIC shell_core PRIVATE project_warnings)
