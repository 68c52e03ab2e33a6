#pragma once

#include <functional>
#include <memory>

namespace velmora::platform::mac {

// Runs `onWake` on the main queue each time the system wakes from sleep, while it lives.
class WakeObserver {
public:
    explicit WakeObserver(std::function<void()> onWake);
    ~WakeObserver();
    WakeObserver(const WakeObserver&) = delete;
    WakeObserver& operator=(const WakeObserver&) = delete;

private:
    struct Registration;
    std::unique_ptr<Registration> m_registration;
};

} // namespace velmora::platform::mac
