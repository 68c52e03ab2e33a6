#pragma once

#include <functional>

namespace velmora::platform {

// Work due later on the main queue. The work never runs once its handle is gone (or cancel()
// was called), so an owner that keeps the handle beside itself never sees the work run after
// it went. The handle may outlive the dispatch that made it.
class DelayedWork {
public:
    DelayedWork() = default;
    explicit DelayedWork(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    DelayedWork(DelayedWork&& other) noexcept
        : m_cancel(std::move(other.m_cancel)) {
        other.m_cancel = nullptr;
    }
    DelayedWork& operator=(DelayedWork&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::move(other.m_cancel);
            other.m_cancel = nullptr;
        }
        return *this;
    }
    DelayedWork(const DelayedWork&) = delete;
    DelayedWork& operator=(const DelayedWork&) = delete;
    ~DelayedWork() { cancel(); }

    // Harmless once the work has run, and on an empty handle.
    void cancel() {
        if (m_cancel) {
            auto cancel = std::move(m_cancel);
            m_cancel = nullptr;
            cancel();
        }
    }

private:
    std::function<void()> m_cancel;
};

} // namespace velmora::platform
