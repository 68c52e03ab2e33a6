#pragma once

#include <algorithm>
#include <chrono>

namespace velmora::kerneltest {

// The point past which a wait gives up. Waits end as soon as what they wait for is there; the
// deadline only turns a missing event into a failure instead of a hung VM.
class Deadline {
public:
    static Deadline after(std::chrono::milliseconds span) {
        return Deadline(std::chrono::steady_clock::now() + span);
    }

    bool passed() const { return std::chrono::steady_clock::now() >= m_end; }

    // What is left, in the milliseconds poll() takes; 0 once passed.
    int remainingMilliseconds() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            m_end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

private:
    explicit Deadline(std::chrono::steady_clock::time_point end)
        : m_end(end) {}

    std::chrono::steady_clock::time_point m_end;
};

// Long enough for a loaded machine running the VM under TCG; a wait that ends well reads nothing
// into it.
inline Deadline patiently() {
    return Deadline::after(std::chrono::seconds(10));
}

} // namespace velmora::kerneltest
