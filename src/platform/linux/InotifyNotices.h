#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace velmora::devices {

// Reads every notice waiting on an inotify descriptor (without waiting) and answers whether one
// of them concerns a name `matters` accepts. An overflowed queue concerns every name.
bool takeInotifyNotices(int fd, const std::function<bool(std::string_view name)>& matters);

} // namespace velmora::devices
