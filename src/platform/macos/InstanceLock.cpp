#include "platform/macos/InstanceLock.h"

#include "platform/posix/PrivateFolder.h"

namespace velmora::platform::mac {

InstanceLock::InstanceLock(std::filesystem::path file)
    : m_lock(std::move(file)) {}

InstanceLock::State InstanceLock::acquire() {
    if (m_lock.isHeld()) {
        return State::held;
    }
    // Another launch may be making the folder at this very moment: one that exists and is
    // private to the user will do.
    if (!makePrivateFolder(m_lock.file().parent_path()).empty()) {
        return State::unavailable;
    }
    std::string error;
    switch (m_lock.tryTake(error)) {
    case FileLock::Result::taken:
        return State::held;
    case FileLock::Result::heldElsewhere:
        return State::heldElsewhere;
    case FileLock::Result::failed:
        break;
    }
    return State::unavailable;
}

} // namespace velmora::platform::mac
