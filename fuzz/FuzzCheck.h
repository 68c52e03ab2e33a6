#pragma once

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

// A property of the code under test that an input broke: libFuzzer keeps the input as a crash.
inline void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

} // namespace velmora::fuzz
