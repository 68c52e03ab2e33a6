#pragma once

#include "platform/EventServices.h"

#include <vector>

namespace velmora::fuzz {

// Event services that keep what is posted, for a fuzzer to inspect, and can refuse to create
// events. Taps exist only as handles: the fuzzer calls the callbacks itself.
class FuzzEventServices : public platform::EventServices {
public:
    std::optional<platform::TapPort> createTap(platform::TapOption option, std::uint64_t eventMask,
                                               platform::TapCallback callback,
                                               void* userInfo) override;
    std::optional<platform::RunLoopSource>
    createRunLoopSource(const platform::TapPort& tap) override;
    void addToMainRunLoop(const platform::RunLoopSource&) override {}
    void removeFromMainRunLoop(const platform::RunLoopSource&) override {}
    void enableTap(const platform::TapPort&, bool enabled) override;
    std::optional<platform::KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                                bool keyDown) override;
    void post(const platform::KeyEventRecord& event) override { m_posted.push_back(event); }

    void setEventCreationFails(bool fails) { m_creationFails = fails; }
    std::vector<platform::KeyEventRecord> takePosted() { return std::exchange(m_posted, {}); }
    int liveHandles() const { return m_liveHandles; }
    int enables() const { return m_enables; }

protected:
    void releaseTap(std::uint64_t) override { --m_liveHandles; }
    void releaseSource(std::uint64_t) override { --m_liveHandles; }

private:
    bool m_creationFails = false;
    std::uint64_t m_nextId = 1;
    int m_liveHandles = 0;
    int m_enables = 0;
    std::vector<platform::KeyEventRecord> m_posted;
};

} // namespace velmora::fuzz
