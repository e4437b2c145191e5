# The library's floor plan: every folder of app/ stands on one floor, and a file may include only
# its own folder and folders on lower floors, never one beside or above it, nor reach out with
# "../". A new folder must be given its floor here before the build accepts it.
#   cmake -DAPP_DIR=<app folder> [-DSTAMP=<file written on success>] -P CheckLayering.cmake
#   cmake -DSELF_TEST_DIR=<scratch folder> -P CheckLayering.cmake   checks the check itself
cmake_minimum_required(VERSION 3.25)

# Lowest first. Folders on one floor ("a|b") stand beside each other and include neither. A deeper
# folder may be an area of its own; a file belongs to the deepest area it lies in.
set(YORB_FLOORS
  core
  records # the shared plain values and their readers
  store # the per-user database, persisting the records
  media # the image and media caches every screen's content draws from
  auth
  richtext
  "diagrams|cards" # reach richtext's renderer; richtext reaches them only through its hooks
  im # the chat service: its parts meet over one state, through its dispatcher and facade
  "agentrun|agents|contacts|calls|connector" # the services beside the chat service
  "chat|settings"
  conversations
  startup # the composition root: the one place that knows every area
)

# An include that must point up is listed here as "<file> includes <path>" followed by its
# reason. None does.
set(YORB_LAYERING_EXCEPTIONS)

# The floor index of `area` (-1 for none).
function(_yorb_floor_of floors area out_var)
  set(_index 0)
  foreach(_floor IN LISTS floors)
    string(REPLACE "|" ";" _members "${_floor}")
    if(area IN_LIST _members)
      set(${out_var} ${_index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR _index "${_index} + 1")
  endforeach()
  set(${out_var} -1 PARENT_SCOPE)
endfunction()

# The deepest declared area that holds `path` (relative to app/), or "" for none.
function(_yorb_area_of areas path out_var)
  set(_best "")
  foreach(_area IN LISTS areas)
    string(LENGTH "${_area}" _length)
    string(LENGTH "${_best}" _best_length)
    string(FIND "${path}" "${_area}/" _at)
    if(_at EQUAL 0 AND _length GREATER _best_length)
      set(_best "${_area}")
    endif()
  endforeach()
  set(${out_var} "${_best}" PARENT_SCOPE)
endfunction()

function(yorb_layering_violations app_dir floors exceptions report_lines out_var)
  get_filename_component(app_dir "${app_dir}" ABSOLUTE)
  set(_areas "")
  foreach(_floor IN LISTS floors)
    string(REPLACE "|" ";" _members "${_floor}")
    list(APPEND _areas ${_members})
  endforeach()
  set(_allowed "")
  set(_index 0)
  list(LENGTH exceptions _count)
  while(_index LESS _count)
    list(GET exceptions ${_index} _entry)
    list(APPEND _allowed "${_entry}")
    math(EXPR _index "${_index} + 2")
  endwhile()

  file(GLOB_RECURSE _files "${app_dir}/*.h" "${app_dir}/*.cpp")
  list(SORT _files)
  set(_found "")
  set(_unplaced "")
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _relative "${app_dir}" "${_file}")
    if(NOT _relative MATCHES "/")
      continue()
    endif()
    _yorb_area_of("${_areas}" "${_relative}" _own)
    if(_own STREQUAL "")
      string(REGEX MATCH "^[^/]*" _folder "${_relative}")
      list(APPEND _unplaced "${_folder}")
      continue()
    endif()
    _yorb_floor_of("${floors}" "${_own}" _own_floor)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(_line IN LISTS _lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" _path "${_line}")
      set(_violation "")
      if(_path MATCHES "^\\.\\./")
        set(_violation "${_relative} includes ${_path}")
      elseif(_path MATCHES "/")
        _yorb_area_of("${_areas}" "${_path}" _target)
        if(NOT _target STREQUAL "" AND NOT _target STREQUAL _own)
          _yorb_floor_of("${floors}" "${_target}" _target_floor)
          if(NOT _target_floor LESS _own_floor)
            set(_violation "${_relative} includes ${_path}")
          endif()
        endif()
      endif()
      if(_violation AND NOT _violation IN_LIST _allowed)
        if(report_lines)
          # The line number, counted only for what is reported.
          file(READ "${_file}" _text)
          string(FIND "${_text}" "${_line}" _at)
          string(SUBSTRING "${_text}" 0 ${_at} _before)
          string(REGEX MATCHALL "\n" _breaks "${_before}")
          list(LENGTH _breaks _number)
          math(EXPR _number "${_number} + 1")
          string(REPLACE " includes " ":${_number} includes " _violation "${_violation}")
        endif()
        list(APPEND _found "${_violation}")
      endif()
    endforeach()
  endforeach()
  if(_unplaced)
    list(REMOVE_DUPLICATES _unplaced)
    foreach(_folder IN LISTS _unplaced)
      list(APPEND _found "app/${_folder} has no floor")
    endforeach()
  endif()
  set(${out_var} "${_found}" PARENT_SCOPE)
endfunction()

if(SELF_TEST_DIR)
  set(_app "${SELF_TEST_DIR}/app")
  file(REMOVE_RECURSE "${_app}")
  file(WRITE "${_app}/core/Clean.h"
       "#include \"core/log/Log.h\"\n#include <QtCore/QObject>\n#include <nlohmann/json.hpp>\n")
  file(WRITE "${_app}/core/http/Above.cpp" "#include \"core/Clean.h\"\n#include \"auth/AuthStorage.h\"\n")
  file(WRITE "${_app}/core/ui/Indented.h" "  #  include <im/ImService.h>\n")
  file(WRITE "${_app}/core/Relative.h" "#include \"../store/LocalDb.h\"\n")
  file(WRITE "${_app}/auth/AuthStorage.h" "#include \"core/Clean.h\"\n#include \"store/LocalDb.h\"\n")
  file(WRITE "${_app}/store/LocalDb.h" "#include \"records/Row.h\"\n#include \"store/Other.h\"\n")
  file(WRITE "${_app}/records/Row.h" "#include \"store/LocalDb.h\"\n")
  file(WRITE "${_app}/im/ImService.h" "#include \"im/connection/Link.h\"\n#include \"calls/Call.h\"\n")
  file(WRITE "${_app}/im/connection/Link.h" "#include \"im/ImService.h\"\n#include \"auth/AuthStorage.h\"\n")
  file(WRITE "${_app}/calls/Call.h" "#include \"im/ImService.h\"\n#include \"agents/Agent.h\"\n")
  file(WRITE "${_app}/agents/Agent.h" "#include \"calls/Call.h\"\n")
  file(WRITE "${_app}/chat/Known.h" "#include \"startup/Root.h\"\n")
  file(WRITE "${_app}/startup/Root.h" "#include \"chat/Known.h\"\n")
  file(WRITE "${_app}/extra/Loose.h" "#include \"core/Clean.h\"\n")
  set(_floors core records store auth im/connection im "agents|calls" chat startup)
  set(_exceptions "chat/Known.h includes startup/Root.h" "the self test's allowed exception")
  yorb_layering_violations("${_app}" "${_floors}" "${_exceptions}" OFF _found)
  set(_expected "agents/Agent.h includes calls/Call.h"
                "app/extra has no floor"
                "calls/Call.h includes agents/Agent.h"
                "core/Relative.h includes ../store/LocalDb.h"
                "core/http/Above.cpp includes auth/AuthStorage.h"
                "core/ui/Indented.h includes im/ImService.h"
                "im/ImService.h includes calls/Call.h"
                "im/connection/Link.h includes im/ImService.h"
                "records/Row.h includes store/LocalDb.h")
  list(SORT _found)
  if(NOT _found STREQUAL _expected)
    message(FATAL_ERROR "layering check found [${_found}], expected [${_expected}]")
  endif()
  yorb_layering_violations("${_app}" "${_floors}" "${_exceptions}" ON _found)
  if(NOT "core/ui/Indented.h:1 includes im/ImService.h" IN_LIST _found OR
     NOT "im/ImService.h:2 includes calls/Call.h" IN_LIST _found)
    message(FATAL_ERROR "layering check reported [${_found}] without the right line numbers")
  endif()
  return()
endif()

if(NOT APP_DIR)
  message(FATAL_ERROR "APP_DIR or SELF_TEST_DIR is required")
endif()
yorb_layering_violations("${APP_DIR}" "${YORB_FLOORS}" "${YORB_LAYERING_EXCEPTIONS}" ON _found)
if(_found)
  list(JOIN _found "\n  " _text)
  message(FATAL_ERROR "includes against the floor plan (cmake/CheckLayering.cmake):\n  ${_text}\n"
                      "What a lower floor needs from above is an interface it owns, implemented or "
                      "registered from above (the start-up wiring knows every area).")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
