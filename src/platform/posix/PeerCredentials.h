#pragma once

#include <optional>
#include <sys/types.h>

namespace velmora::platform {

// The user on the other end of a connected local socket, as the kernel recorded it when that
// end connected (or listened); none when the kernel cannot tell.
std::optional<uid_t> peerUserId(int socketDescriptor);

} // namespace velmora::platform
