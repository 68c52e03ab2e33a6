# The address of the version document is fixed at configure time: an https URL of a host (a
# name, an IPv4 address or a bracketed IPv6 address) with an optional port, whose path is
# exactly /version.json, without user name, query or fragment. The pattern also keeps quotes
# and backslashes out of the generated C++ string literal.
#
# Run as a script (cmake -DVELMORA_UPDATE_URL=... -P UpdateURL.cmake) it checks one value.

function(velmora_check_update_url url out_error)
  set(host "([A-Za-z0-9]([-A-Za-z0-9.]*[A-Za-z0-9])?|\\[[0-9A-Fa-f:.]+\\])")
  if(NOT url MATCHES "^https://${host}(:([0-9]+))?/version\\.json$")
    set(${out_error}
        "must be an https URL of a host whose path is exactly /version.json, not \"${url}\""
        PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${CMAKE_MATCH_4}" port_length)
  if(CMAKE_MATCH_3 AND (port_length GREATER 5 OR CMAKE_MATCH_4 LESS 1 OR CMAKE_MATCH_4 GREATER 65535))
    set(${out_error} "has the port ${CMAKE_MATCH_4}, outside 1 to 65535" PARENT_SCOPE)
    return()
  endif()
  set(${out_error} "" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  velmora_check_update_url("${VELMORA_UPDATE_URL}" error)
  if(error)
    message(FATAL_ERROR "VELMORA_UPDATE_URL ${error}")
  endif()
endif()
