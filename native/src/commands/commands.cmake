# The command table and the argument records: the dispatcher's data and mechanism, without
# the command bodies, which the application fills into the table's slots.
#
# The permission file native/permissions/commands.json lists the same names in the same
# order (its group "app-commands"); its list is written into a header here, and the table
# checks itself against it when it is compiled, so neither can change alone.
set(ZAREVO_COMMANDS_JSON ${PROJECT_SOURCE_DIR}/native/permissions/commands.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZAREVO_COMMANDS_JSON})
file(READ ${ZAREVO_COMMANDS_JSON} zarevo_commands_text)
string(JSON zarevo_command_count LENGTH "${zarevo_commands_text}" commands)
math(EXPR zarevo_command_last "${zarevo_command_count} - 1")
set(zarevo_permitted_names "")
foreach(i RANGE ${zarevo_command_last})
  string(JSON name GET "${zarevo_commands_text}" commands ${i})
  string(APPEND zarevo_permitted_names "    \"${name}\",\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/commands/permitted_commands.h CONTENT [[
#pragma once
// Generated from native/permissions/commands.json when the build is configured; do not edit.
#include <array>
#include <string_view>
namespace zarevo {
inline constexpr std::array<std::string_view, @zarevo_command_count@> kPermittedCommands = {
@zarevo_permitted_names@};
}  // namespace zarevo
]] @ONLY)

add_library(zarevo_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp)
target_include_directories(zarevo_commands PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(zarevo_commands PUBLIC shell_core PRIVATE project_warnings)
