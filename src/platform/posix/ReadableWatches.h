#pragma once

#include "platform/ChangeSignal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::platform {

// Descriptors watched for something to read, each with the work that reads it: what a
// dispatcher without an event loop of its own polls before it runs its main queue.
class ReadableWatches {
public:
    using Work = std::function<void()>;

    // The watch ends with the subscription; the subscription may outlive this object.
    [[nodiscard]] Subscription add(int fd, Work onReadable);
    // Runs the work of every descriptor that has something to read now (never waits) and
    // returns how many ran. A watch ended by an earlier one's work does not run.
    std::size_t runReady() const { return run(0); }
    // The same, after waiting until a watched descriptor has something to read: a main loop's
    // one wait.
    std::size_t waitAndRunReady() const { return run(-1); }
    // The same, waiting at most that long (a main loop with work due then).
    std::size_t waitAndRunReady(int timeoutMilliseconds) const { return run(timeoutMilliseconds); }

private:
    std::size_t run(int timeoutMilliseconds) const;

    struct Watch {
        std::uint64_t id;
        int fd;
        std::shared_ptr<Work> work;
    };
    bool isWatched(std::uint64_t id) const;
    struct State {
        std::mutex mutex;
        std::vector<Watch> watches;
        std::uint64_t nextId = 0;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace velmora::platform
