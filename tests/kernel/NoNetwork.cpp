// The VM has no network, and the one caller of the resolver in a kernel test program is
// GoogleTest's result streaming, which nothing turns on. glibc's resolver cannot work in a static
// program anyway (it loads shared libraries at run time) and makes the linker warn about it, so
// the programs carry these instead: a machine without a resolver.

#include <netdb.h>

extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** result) {
    *result = nullptr;
    return EAI_FAIL;
}

extern "C" void freeaddrinfo(addrinfo*) noexcept {}
