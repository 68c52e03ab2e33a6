# Shows that the macOS check build's forced include does its work: each use of a Linux-only name
# fails to compile with the poison named as the reason, while the portable forms next to it compile.
#
#   cmake -DCOMPILER=c++ -DHEADER=LinuxOnlyNames.h -DWORK=dir -P check-poisoned.cmake

# name | a use of it: one expression, in a function with `fds` (int[2]), `info` (struct stat) and
# `byte` (char) at hand; the headers are the forced include's.
set(uses
  "pipe2|pipe2(fds, O_CLOEXEC)"
  "accept4|accept4(3, nullptr, nullptr, 0)"
  "dup3|dup3(3, 4, O_CLOEXEC)"
  "SOCK_CLOEXEC|socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)"
  "SOCK_NONBLOCK|socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0)"
  "MSG_NOSIGNAL|send(3, &byte, 1, MSG_NOSIGNAL)"
  "O_PATH|open(\"/\", O_PATH)"
  "eventfd|eventfd(0, 0)"
  "signalfd|signalfd(-1, nullptr, 0)"
  "timerfd_create|timerfd_create(CLOCK_MONOTONIC, 0)"
  "epoll_create1|epoll_create1(0)"
  "inotify_init1|inotify_init1(0)"
  "memfd_create|memfd_create(\"x\", 0)"
  "ppoll|ppoll(nullptr, 0, nullptr, nullptr)"
  "st_mtim|info.st_mtim.tv_nsec"
  "clock_nanosleep|clock_nanosleep(CLOCK_MONOTONIC, 0, nullptr, nullptr)"
  "sigtimedwait|sigtimedwait(nullptr, nullptr, nullptr)"
  "gettid|gettid()"
  "getrandom|getrandom(&byte, 1, 0)"
  "TEMP_FAILURE_RETRY|TEMP_FAILURE_RETRY(close(3))")

# What shared code writes instead; this must compile, or the checks above prove nothing.
set(portable [=[
(void)pipe(fds);
(void)fcntl(fds[0], F_SETFD, FD_CLOEXEC);
(void)fcntl(fds[0], F_SETFL, O_NONBLOCK);
(void)socket(AF_UNIX, SOCK_STREAM, 0);
(void)send(3, "x", 1, 0);
(void)accept(3, nullptr, nullptr);
(void)dup2(3, 4);
(void)poll(nullptr, 0, 0);
(void)info.st_mtime;
(void)info.st_mtimespec.tv_nsec;
struct timespec pause {0, 1};
(void)nanosleep(&pause, nullptr);
(void)getentropy(&byte, 1);
]=])

# Compiles the function whose body is in the variable named `body_variable`.
function(compile_use name body_variable result_out output_out)
  file(WRITE ${WORK}/${name}.cpp
       "void use(int (&fds)[2], struct stat& info, char byte) {\n${${body_variable}}\n}\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -Wall -Werror -fsyntax-only -include ${HEADER}
            ${WORK}/${name}.cpp
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(${result_out} ${result} PARENT_SCOPE)
  set(${output_out} "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
set(failures "")
compile_use(portable portable result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the portable forms do not compile:\n${output}")
endif()
foreach(entry IN LISTS uses)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  math(EXPR start "${bar} + 1")
  string(SUBSTRING "${entry}" ${start} -1 expression)
  set(body "(void)(${expression});")
  compile_use(${name} body result output)
  if(result EQUAL 0)
    list(APPEND failures "${name}: the use compiled")
  elseif(NOT output MATCHES "poisoned \"${name}\"")
    list(APPEND failures "${name}: it failed, but not for the poison:\n${output}")
  else()
    message(STATUS "ok ${name}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" failures)
  message(FATAL_ERROR "${failures}")
endif()
