# Common settings for every Velmora target: warnings, sanitizers, the include root.
function(velmora_configure target)
  # Designated initializers rely on default member values; GCC 12 still warns about the
  # members they leave out.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(VELMORA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# velmora_include_root(target BASE dir)
#
# Gives `target` an include root of its own that holds exactly the headers listed among its
# sources, at the paths they are included by (relative to BASE: "store/MappingStore.h"). A file
# then sees only the headers of its own target and of the targets it links, so an include that
# points up a layer (or at a target it does not link) fails to compile. The root holds links to
# the headers, so an edit needs no new configure.
function(velmora_include_root target)
  cmake_parse_arguments(ARG "" "BASE" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(type ${target} TYPE)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|def)$")
      continue()
    endif()
    get_filename_component(header ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH relative ${ARG_BASE} ${header})
    if(relative MATCHES "^\\.\\.")
      message(FATAL_ERROR "${target}: ${source} lies outside ${ARG_BASE}")
    endif()
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
  endforeach()
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# velmora_library(name [INTERFACE] [QT] [BASE dir] SOURCES ... [PUBLIC ...] [PRIVATE ...])
#
# A library with its own include root (see velmora_include_root; BASE defaults to src/). QT runs
# moc over it; the plain C++ layers leave it out.
function(velmora_library name)
  cmake_parse_arguments(ARG "INTERFACE;QT" "BASE" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_BASE)
    set(ARG_BASE ${PROJECT_SOURCE_DIR}/src)
  endif()
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE ${ARG_SOURCES})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    set_target_properties(${name} PROPERTIES AUTOMOC ${ARG_QT})
    velmora_configure(${name})
  endif()
  velmora_include_root(${name} BASE ${ARG_BASE})
endfunction()

if(VELMORA_SANITIZERS)
  add_compile_options(-fsanitize=${VELMORA_SANITIZERS} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VELMORA_SANITIZERS})
endif()
