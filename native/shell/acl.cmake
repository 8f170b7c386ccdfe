# Access tables compiled from permission files: the build runs the resolver (tools/resolve_acl)
# over the manifests and capabilities and compiles the resulting table into a target. Nothing
# read at run time can move a grant.
#
#   shell_add_access_table(
#     TARGET <target>            # gets the generated source; it must link shell_core
#     FUNCTION <qualified name>  # the source defines `const shell::AccessTable& <name>()`
#     [APP_PERMISSIONS <file>]   # the application's commands file
#     [MANIFESTS <files...>]     # plugin manifests; default: every shell/permissions/*.json
#     CAPABILITIES <files...>    # all the enabled capabilities, whatever their platform
#     [PLATFORM <name>]          # linux, windows, macOS; default: the target system's
#     [DEV_BUILD <bool>]         # true sets the flag "dev_build"
#     [FLAGS <names...>]         # more flags for "$if" in capabilities
#     [WEB_ORIGIN <origin>]      # shorthand for VARIABLES web_origin=<origin>
#     [WEB_DEV_HOST <host>]      # shorthand for VARIABLES web_dev_host=<host>
#     [UPDATE_FETCH_ORIGINS <origins...>]  # shorthand for VARIABLES update_fetch_origins=...
#     [VARIABLES <name>=<value> [<value>...] ...]  # "${name}" in capabilities; the elements
#                                # after name=value without '=' add values to it, so a CMake
#                                # list passes unquoted; "name=" alone is an empty list
#     [SETTINGS_FILE <file>]     # a ready settings file instead of all the settings above
#     [JSON_OUTPUT <file>])      # also write the table's JSON form, for inspection
#
# The resolver knows no variable by name: the three shorthands spell the variables that a
# capability may use for the site it trusts and the update servers. An application calls it
# with its cache settings:
#
#   shell_add_access_table(TARGET app_config FUNCTION app::access_table
#     APP_PERMISSIONS ${PROJECT_SOURCE_DIR}/permissions/commands.json
#     CAPABILITIES ${PROJECT_SOURCE_DIR}/capabilities/main.json
#                  ${PROJECT_SOURCE_DIR}/capabilities/viewer.json
#     WEB_ORIGIN ${APP_WEB_ORIGIN}                     # scheme://host[:port], no slash at the end
#     WEB_DEV_HOST ${APP_WEB_DEV_HOST}                 # a host name
#     UPDATE_FETCH_ORIGINS "${APP_UPDATE_FETCH_ORIGINS}"  # a list of origins, quoted or not
#     DEV_BUILD ${APP_DEV_BUILD})
#
# and declares, where it reads the table:
#
#   namespace app { const shell::AccessTable& access_table(); }
#
# In a capability, ${web_origin} may be used whole and by its parts ${web_origin.scheme} and
# ${web_origin.authority}; a list variable such as ${update_fetch_origins} repeats the element
# that uses it once per value.

add_executable(resolve_acl ${CMAKE_CURRENT_LIST_DIR}/tools/resolve_acl.cpp)
target_link_libraries(resolve_acl PRIVATE shell_core project_warnings)

function(_shell_acl_json_text out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# Writes the settings file from PLATFORM, flags and VARIABLES; touches it only when it changes,
# so that a reconfigure without changes does not regenerate the table.
function(_shell_acl_write_settings path platform flags variables)
  _shell_acl_json_text(platform_text "${platform}")
  set(json "{}")
  string(JSON json SET "${json}" platform "${platform_text}")
  set(flag_texts "")
  foreach(flag IN LISTS flags)
    _shell_acl_json_text(text "${flag}")
    list(APPEND flag_texts "${text}")
  endforeach()
  list(JOIN flag_texts ", " flag_texts)
  string(JSON json SET "${json}" flags "[${flag_texts}]")

  set(names "")
  set(current "")
  foreach(item IN LISTS variables)
    if(item MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
      set(current "${CMAKE_MATCH_1}")
      if(current IN_LIST names)
        message(FATAL_ERROR "shell_add_access_table: variable ${current} is given twice")
      endif()
      list(APPEND names "${current}")
      set(values_${current} "")
      if(NOT CMAKE_MATCH_2 STREQUAL "")
        _shell_acl_json_text(text "${CMAKE_MATCH_2}")
        list(APPEND values_${current} "${text}")
      endif()
    elseif(current STREQUAL "")
      message(FATAL_ERROR "shell_add_access_table: VARIABLES must start with name=value, not '${item}'")
    else()
      _shell_acl_json_text(text "${item}")
      list(APPEND values_${current} "${text}")
    endif()
  endforeach()
  set(vars "{}")
  foreach(name IN LISTS names)
    list(JOIN values_${name} ", " joined)
    string(JSON vars SET "${vars}" "${name}" "[${joined}]")
  endforeach()
  string(JSON json SET "${json}" variables "${vars}")

  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL "${json}\n")
    file(WRITE "${path}" "${json}\n")
  endif()
endfunction()

function(shell_add_access_table)
  cmake_parse_arguments(PARSE_ARGV 0 ARG ""
    "TARGET;FUNCTION;APP_PERMISSIONS;PLATFORM;DEV_BUILD;SETTINGS_FILE;JSON_OUTPUT;WEB_ORIGIN;WEB_DEV_HOST"
    "MANIFESTS;CAPABILITIES;FLAGS;VARIABLES;UPDATE_FETCH_ORIGINS")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "shell_add_access_table: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_TARGET OR NOT ARG_FUNCTION OR NOT ARG_CAPABILITIES)
    message(FATAL_ERROR "shell_add_access_table: TARGET, FUNCTION and CAPABILITIES are required")
  endif()
  if(NOT DEFINED ARG_MANIFESTS)
    file(GLOB ARG_MANIFESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/permissions/*.json)
  endif()
  foreach(file IN LISTS ARG_APP_PERMISSIONS ARG_MANIFESTS ARG_CAPABILITIES ARG_SETTINGS_FILE)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "shell_add_access_table: no such permission file: ${file}")
    endif()
  endforeach()

  # The shorthands become variables; a quoted list arrives with its ';' escaped.
  set(shorthands "")
  if(DEFINED ARG_WEB_ORIGIN)
    list(APPEND shorthands "web_origin=${ARG_WEB_ORIGIN}")
  endif()
  if(DEFINED ARG_WEB_DEV_HOST)
    list(APPEND shorthands "web_dev_host=${ARG_WEB_DEV_HOST}")
  endif()
  if(DEFINED ARG_UPDATE_FETCH_ORIGINS OR "UPDATE_FETCH_ORIGINS" IN_LIST ARG_KEYWORDS_MISSING_VALUES)
    string(REPLACE "\\;" ";" origins "${ARG_UPDATE_FETCH_ORIGINS}")
    list(APPEND shorthands "update_fetch_origins=" ${origins})
  endif()
  set(ARG_VARIABLES ${shorthands} ${ARG_VARIABLES})

  string(REGEX REPLACE "[^A-Za-z0-9_]+" "_" name "${ARG_FUNCTION}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/access_tables)
  file(MAKE_DIRECTORY ${dir})
  set(output ${dir}/${name}.cpp)

  if(ARG_SETTINGS_FILE)
    if(DEFINED ARG_PLATFORM OR DEFINED ARG_DEV_BUILD OR ARG_FLAGS OR ARG_VARIABLES)
      message(FATAL_ERROR "shell_add_access_table: SETTINGS_FILE excludes the other settings")
    endif()
    set(settings ${ARG_SETTINGS_FILE})
  else()
    if(NOT ARG_PLATFORM)
      if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
        set(ARG_PLATFORM windows)
      elseif(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
        set(ARG_PLATFORM macOS)
      else()
        string(TOLOWER "${CMAKE_SYSTEM_NAME}" ARG_PLATFORM)
      endif()
    endif()
    set(flags ${ARG_FLAGS})
    if(ARG_DEV_BUILD)
      list(APPEND flags dev_build)
    endif()
    set(settings ${dir}/${name}.settings.json)
    _shell_acl_write_settings(${settings} "${ARG_PLATFORM}" "${flags}" "${ARG_VARIABLES}")
  endif()

  set(args --function ${ARG_FUNCTION} --output ${output} --settings ${settings})
  set(inputs ${settings} ${ARG_MANIFESTS} ${ARG_CAPABILITIES})
  set(outputs ${output})
  if(ARG_APP_PERMISSIONS)
    list(APPEND args --app-permissions ${ARG_APP_PERMISSIONS})
    list(APPEND inputs ${ARG_APP_PERMISSIONS})
  endif()
  foreach(file IN LISTS ARG_MANIFESTS)
    list(APPEND args --manifest ${file})
  endforeach()
  foreach(file IN LISTS ARG_CAPABILITIES)
    list(APPEND args --capability ${file})
  endforeach()
  if(ARG_JSON_OUTPUT)
    list(APPEND args --json ${ARG_JSON_OUTPUT})
    list(APPEND outputs ${ARG_JSON_OUTPUT})
  endif()

  add_custom_command(OUTPUT ${outputs}
    COMMAND resolve_acl ${args}
    DEPENDS resolve_acl ${inputs}
    COMMENT "Resolving the access table ${ARG_FUNCTION}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${output})
endfunction()

# The shell's own tests compile the small fixture's table with the tool and compare it with the
# resolver's answer at test time.
set(_SHELL_ACL_DIR ${CMAKE_CURRENT_LIST_DIR})
function(_shell_acl_tests)
  if(NOT TARGET shell_tests)
    return()
  endif()
  set(data ${_SHELL_ACL_DIR}/tests/data/acl)
  file(GLOB fixture_manifests CONFIGURE_DEPENDS ${data}/fixture/manifests/*.json)
  file(GLOB fixture_capabilities CONFIGURE_DEPENDS ${data}/fixture/capabilities/*.json)
  shell_add_access_table(TARGET shell_tests FUNCTION acl_test::compiled_fixture_table
    APP_PERMISSIONS ${data}/fixture/commands.json
    MANIFESTS ${fixture_manifests}
    CAPABILITIES ${fixture_capabilities}
    SETTINGS_FILE ${data}/fixture/settings.json)
endfunction()
cmake_language(DEFER CALL _shell_acl_tests)
