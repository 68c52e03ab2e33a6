// Forced into every C and C++ file of the macOS check build (-include): the POSIX names that
// glibc offers and Apple's SDK lacks become unusable, so shared code that reaches for one fails
// to compile on Linux as it would on a Mac.
//
// `#pragma GCC poison` is lexical: every later mention of a poisoned name is an error, a system
// header's own included. So the headers that declare these names come first, and each name is
// poisoned once they are read; a Linux-only header included later (sys/epoll.h, sys/prctl.h, ...)
// then fails on its own declarations. A macro is undefined before it is poisoned, since GCC warns
// about poisoning a macro (and the build treats warnings as errors); a macro defined earlier that
// expands to a poisoned name (glibc's st_mtime, to st_mtim.tv_sec) still works, as it should:
// Apple has st_mtime too.
//
// Not poisoned: names that Apple also has with another signature (pthread_setname_np, qsort_r,
// strerror_r, sendfile), and names that shared code tests with `defined()` to choose between the
// two systems (SO_PEERCRED): `defined()` of a poisoned name is an error of its own.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Apple's name for the modification time of struct stat; glibc keeps it as st_mtim. Defined
// before st_mtim is poisoned, so code written for Apple's SDK compiles here (see FileTimes.h).
#define st_mtimespec st_mtim

// File descriptors: flags at creation, duplication, pipes.
#pragma GCC poison pipe2 dup3 accept4 close_range closefrom
#undef SOCK_CLOEXEC
#undef SOCK_NONBLOCK
#undef MSG_NOSIGNAL
#undef MSG_CMSG_CLOEXEC
#pragma GCC poison SOCK_CLOEXEC SOCK_NONBLOCK MSG_NOSIGNAL MSG_CMSG_CLOEXEC
#undef O_PATH
#undef O_TMPFILE
#undef O_DIRECT
#undef O_NOATIME
#undef AT_EMPTY_PATH
#pragma GCC poison O_PATH O_TMPFILE O_DIRECT O_NOATIME AT_EMPTY_PATH
#pragma GCC poison posix_fadvise posix_fallocate fallocate vmsplice

// Linux's descriptor kinds: events, signals, timers, polling, file watching, memory files.
#pragma GCC poison eventfd eventfd_read eventfd_write signalfd
#pragma GCC poison timerfd_create timerfd_settime timerfd_gettime
#pragma GCC poison epoll_create epoll_create1 epoll_ctl epoll_wait epoll_pwait
#pragma GCC poison inotify_init inotify_init1 inotify_add_watch inotify_rm_watch
#undef MFD_CLOEXEC
#pragma GCC poison memfd_create MFD_CLOEXEC mremap
#pragma GCC poison ppoll

// Files: the POSIX 2008 time fields (Apple keeps st_mtimespec and its twins), statx, renameat2.
#pragma GCC poison st_mtim st_atim st_ctim statx renameat2
#undef RENAME_NOREPLACE
#undef RENAME_EXCHANGE
#pragma GCC poison RENAME_NOREPLACE RENAME_EXCHANGE

// Signals, clocks and threads.
#pragma GCC poison sigtimedwait sigwaitinfo clock_nanosleep
#undef SIGRTMIN
#undef SIGRTMAX
#undef SIGPOLL
#undef SIGPWR
#pragma GCC poison SIGRTMIN SIGRTMAX SIGPOLL SIGPWR
#undef CLOCK_BOOTTIME
#undef CLOCK_REALTIME_COARSE
#undef CLOCK_MONOTONIC_COARSE
#pragma GCC poison CLOCK_BOOTTIME CLOCK_REALTIME_COARSE CLOCK_MONOTONIC_COARSE
#pragma GCC poison gettid sched_getaffinity sched_setaffinity sched_getcpu
#pragma GCC poison pthread_getattr_np pthread_timedjoin_np pthread_tryjoin_np

// The process and the C library's GNU extensions.
#pragma GCC poison prctl getauxval getrandom secure_getenv
#pragma GCC poison program_invocation_name program_invocation_short_name
#pragma GCC poison get_current_dir_name canonicalize_file_name mempcpy strchrnul
#undef TEMP_FAILURE_RETRY
#pragma GCC poison TEMP_FAILURE_RETRY
