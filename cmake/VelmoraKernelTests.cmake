# Tests that run on a real Linux kernel: a static test program, booted with Debian's kernel in
# qemu (TCG) from an initramfs of its own. Each is one CTest test labelled `kernel`.
#
#   velmora_add_kernel_test(name SOURCES file... [LIBS target...]
#                           [DATA file[=dest]...] [PROGRAMS target=dest...] [MODULES module...]
#                           [ARGS argument...] [KERNEL_ARGS argument...] [TIMEOUT seconds]
#                           [NO_TEST])
#
# SOURCES build the program (linked statically with LIBS and GoogleTest's main); DATA files land
# next to it in the VM (at dest, relative, when given), and so do the PROGRAMS the test runs
# (static executables of the build, at dest); MODULES load first, in the order given,
# from those listed in VELMORA_VM_MODULES; ARGS go to the program, KERNEL_ARGS to the kernel's
# command line. TIMEOUT is how long the VM may take before it is stopped and the test fails.
# NO_TEST builds the program (with a main of its own) and its initramfs only, for a script to
# boot: a measurement.
#
# The tools come from scripts/install-deps.sh. Under CI=true a missing one fails the configure;
# elsewhere the kernel tests are left out with a note, and the function adds nothing.
include_guard(GLOBAL)

# The modules the VM tests may load, fetched from the kernel package once for all of them.
# (Internal cache entries, set anew by every configure, so that every folder sees them.)
set(VELMORA_VM_MODULES evdev uinput CACHE INTERNAL "")
set(VELMORA_VM_DIR ${CMAKE_BINARY_DIR}/vm CACHE INTERNAL "")
set(VELMORA_VM_SCRIPTS ${PROJECT_SOURCE_DIR}/scripts/vm CACHE INTERNAL "")

function(_velmora_vm_find_tools missing_out)
  set(missing "")
  # Each tool with the Debian package it comes from.
  foreach(entry qemu-system-x86_64:qemu-system-x86 busybox:busybox-static cpio:cpio gzip:gzip
                xz:xz-utils apt-get:apt apt-cache:apt dpkg-deb:dpkg modinfo:kmod readelf:binutils
                strip:binutils timeout:coreutils)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 tool)
    list(GET entry 1 package)
    string(MAKE_C_IDENTIFIER "VELMORA_VM_TOOL_${tool}" variable)
    find_program(${variable} ${tool} PATHS /usr/sbin /sbin)
    if(NOT ${variable})
      list(APPEND missing "${tool} (${package})")
    endif()
  endforeach()
  if(VELMORA_VM_TOOL_busybox AND VELMORA_VM_TOOL_readelf)
    execute_process(COMMAND ${VELMORA_VM_TOOL_readelf} -l ${VELMORA_VM_TOOL_busybox}
                    OUTPUT_VARIABLE headers ERROR_QUIET)
    if(headers MATCHES "program interpreter")
      list(APPEND missing "a static busybox (busybox-static)")
    endif()
  endif()
  find_library(VELMORA_VM_LIBEVDEV NAMES libevdev.a)
  find_path(VELMORA_VM_LIBEVDEV_INCLUDE libevdev/libevdev.h PATH_SUFFIXES libevdev-1.0)
  if(NOT VELMORA_VM_LIBEVDEV OR NOT VELMORA_VM_LIBEVDEV_INCLUDE)
    list(APPEND missing "static libevdev (libevdev-dev)")
  endif()
  get_target_property(gtest_library GTest::gtest LOCATION)
  if(NOT gtest_library MATCHES "\\.a$")
    list(APPEND missing "static GoogleTest (libgtest-dev)")
  endif()
  set(${missing_out} "${missing}" PARENT_SCOPE)
endfunction()

# Why the kernel tests cannot be built here, or nothing when they can.
function(_velmora_vm_reason_to_leave_out reason_out)
  set(reason "")
  if(NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    set(reason "they need an x86-64 Linux build machine")
  elseif(VELMORA_SANITIZERS)
    # Sanitizer runtimes do not link statically; the plain build runs these tests.
    set(reason "sanitizer builds do not link static programs")
  else()
    _velmora_vm_find_tools(missing)
    if(missing)
      list(JOIN missing ", " missing)
      set(reason "missing ${missing}: run scripts/install-deps.sh")
      if("$ENV{CI}" MATCHES "^([Tt][Rr][Uu][Ee]|1|[Yy][Ee][Ss])$")
        message(FATAL_ERROR "Kernel tests: ${reason}")
      endif()
    endif()
  endif()
  set(${reason_out} "${reason}" PARENT_SCOPE)
endfunction()

_velmora_vm_reason_to_leave_out(_velmora_vm_reason)
if(_velmora_vm_reason)
  set(VELMORA_KERNEL_TESTS OFF)
  message(NOTICE "Kernel tests (ctest -L kernel) are left out: ${_velmora_vm_reason}")
else()
  set(VELMORA_KERNEL_TESTS ON)
  message(STATUS "Kernel tests (ctest -L kernel): on, in qemu with Debian's kernel")
endif()
# A global property, since the first folder that includes this file decides for all of them.
set_property(GLOBAL PROPERTY VELMORA_KERNEL_TESTS ${VELMORA_KERNEL_TESTS})

if(VELMORA_KERNEL_TESTS)
  set(_velmora_vm_module_files "")
  foreach(module ${VELMORA_VM_MODULES})
    list(APPEND _velmora_vm_module_files ${VELMORA_VM_DIR}/modules/${module}.ko)
  endforeach()
  # Runs on every build, and does next to nothing while the package lists and the cache agree.
  add_custom_target(velmora_vm_kernel
    COMMAND ${VELMORA_VM_SCRIPTS}/fetch-kernel.sh ${VELMORA_VM_DIR} ${VELMORA_VM_MODULES}
    BYPRODUCTS ${VELMORA_VM_DIR}/kernel ${_velmora_vm_module_files}
    COMMENT "The kernel of the VM tests"
    VERBATIM)

  # The static libevdev the kernel tests' programs read and write devices with.
  add_library(velmora_vm_libevdev STATIC IMPORTED GLOBAL)
  set_target_properties(velmora_vm_libevdev PROPERTIES
    IMPORTED_LOCATION ${VELMORA_VM_LIBEVDEV}
    INTERFACE_INCLUDE_DIRECTORIES ${VELMORA_VM_LIBEVDEV_INCLUDE})
endif()

# DATA entries as "source;dest" pairs of make-initramfs options, relative sources from the
# calling folder.
function(_velmora_vm_data_options entries options_out depends_out)
  set(options "")
  set(depends "")
  foreach(entry ${entries})
    if(entry MATCHES "^([^=]+)=(.+)$")
      set(source ${CMAKE_MATCH_1})
      set(dest ${CMAKE_MATCH_2})
    else()
      set(source ${entry})
      get_filename_component(dest ${entry} NAME)
    endif()
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND options --data ${source} ${dest})
    list(APPEND depends ${source})
  endforeach()
  set(${options_out} "${options}" PARENT_SCOPE)
  set(${depends_out} "${depends}" PARENT_SCOPE)
endfunction()

# PROGRAMS entries ("target=dest") as make-initramfs options and the targets they depend on.
function(_velmora_vm_program_options entries options_out depends_out)
  set(options "")
  set(depends "")
  foreach(entry ${entries})
    if(NOT entry MATCHES "^([^=]+)=(.+)$")
      message(FATAL_ERROR "Kernel tests: PROGRAMS takes target=dest, not ${entry}")
    endif()
    list(APPEND options --data $<TARGET_FILE:${CMAKE_MATCH_1}> ${CMAKE_MATCH_2})
    list(APPEND depends ${CMAKE_MATCH_1})
  endforeach()
  set(${options_out} "${options}" PARENT_SCOPE)
  set(${depends_out} "${depends}" PARENT_SCOPE)
endfunction()

function(_velmora_vm_module_options modules options_out depends_out)
  set(options "")
  set(depends "")
  foreach(module ${modules})
    if(NOT module IN_LIST VELMORA_VM_MODULES)
      message(FATAL_ERROR "Kernel tests: the module ${module} is not fetched: "
                          "add it to VELMORA_VM_MODULES in cmake/VelmoraKernelTests.cmake")
    endif()
    list(APPEND options --module ${VELMORA_VM_DIR}/modules/${module}.ko)
    list(APPEND depends ${VELMORA_VM_DIR}/modules/${module}.ko)
  endforeach()
  set(${options_out} "${options}" PARENT_SCOPE)
  set(${depends_out} "${depends}" PARENT_SCOPE)
endfunction()

function(velmora_add_kernel_test name)
  cmake_parse_arguments(ARG "NO_TEST" "TIMEOUT"
                        "SOURCES;LIBS;DATA;PROGRAMS;MODULES;ARGS;KERNEL_ARGS" ${ARGN})
  get_property(enabled GLOBAL PROPERTY VELMORA_KERNEL_TESTS)
  if(NOT enabled)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 180)
  endif()

  # NoNetwork.cpp keeps glibc's resolver, and the linker's warning about it, out of the program.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/kernel/NoNetwork.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(NOT ARG_NO_TEST)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_options(${name} PRIVATE -static)
  velmora_configure(${name})

  _velmora_vm_data_options("${ARG_DATA}" data_options data_depends)
  _velmora_vm_program_options("${ARG_PROGRAMS}" program_data_options program_depends)
  list(APPEND data_options ${program_data_options})
  list(APPEND data_depends ${program_depends})
  _velmora_vm_module_options("${ARG_MODULES}" module_options module_depends)
  set(program_options "")
  foreach(argument ${ARG_ARGS})
    list(APPEND program_options --arg ${argument})
  endforeach()
  set(initramfs ${VELMORA_VM_DIR}/${name}.cpio.gz)
  add_custom_command(OUTPUT ${initramfs}
    COMMAND ${VELMORA_VM_SCRIPTS}/make-initramfs.sh --output ${initramfs}
            --busybox ${VELMORA_VM_TOOL_busybox} --init ${VELMORA_VM_SCRIPTS}/init.sh
            --program $<TARGET_FILE:${name}> ${module_options} ${data_options} ${program_options}
    DEPENDS ${name} ${data_depends} ${module_depends} ${VELMORA_VM_SCRIPTS}/make-initramfs.sh
            ${VELMORA_VM_SCRIPTS}/init.sh
    COMMENT "The initramfs of the kernel test ${name}"
    VERBATIM)
  add_custom_target(${name}_initramfs ALL DEPENDS ${initramfs})
  add_dependencies(${name}_initramfs velmora_vm_kernel)

  if(ARG_NO_TEST)
    return()
  endif()
  list(JOIN ARG_KERNEL_ARGS " " kernel_arguments)
  add_test(NAME ${name}
    COMMAND ${VELMORA_VM_SCRIPTS}/run-vm-test.sh --kernel ${VELMORA_VM_DIR}/kernel
            --initramfs ${initramfs} --timeout ${ARG_TIMEOUT} --append "${kernel_arguments}")
  # CTest's own limit only backs up the script's, which stops the VM and says so.
  math(EXPR ctest_timeout "${ARG_TIMEOUT} + 60")
  set_tests_properties(${name} PROPERTIES LABELS kernel TIMEOUT ${ctest_timeout})
endfunction()
