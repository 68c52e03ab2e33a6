#pragma once

#include "platform/posix/FileLock.h"

#include <filesystem>

namespace velmora::platform::mac {

// An exclusive lock on a file in a folder private to the user, held for the life of the
// process: of two launches, however close, exactly one gets it, and the system lets it go when
// the process ends, however it ends.
class InstanceLock {
public:
    enum class State { held, heldElsewhere, unavailable };

    explicit InstanceLock(std::filesystem::path file);

    // Takes the lock unless this process holds it already. `unavailable` when the file cannot
    // be made: nobody can be told apart then.
    State acquire();
    bool isHeld() const { return m_lock.isHeld(); }

private:
    FileLock m_lock;
};

} // namespace velmora::platform::mac
