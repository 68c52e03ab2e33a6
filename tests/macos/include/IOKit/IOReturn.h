#pragma once

// I/O Kit return codes used by Velmora's macOS adapters (see ../README.md).

extern "C" {

typedef int kern_return_t;
typedef kern_return_t IOReturn;

enum : IOReturn {
    kIOReturnSuccess = 0,
};

} // extern "C"
