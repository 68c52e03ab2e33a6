#pragma once

namespace velmora::platform {

// Opens a pipe whose ends close on exec and, with `nonBlocking`, never block. pipe2 is not on
// every POSIX system (Apple's lack it), so the flags are set one by one.
bool openPipe(int (&fds)[2], bool nonBlocking);

} // namespace velmora::platform
